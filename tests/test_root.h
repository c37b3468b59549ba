// The program folder of a test process: a private one. The port's relative
// files (qvmp.ini above all, which every stage load reads and writes when it
// is missing, the profiles, Data/...) lie in the program folder, and with
// none chosen that is the current folder: test programs side by side in one
// build folder (the shards of a run, ctest's processes) would share one
// qvmp.ini and its temporary file, and one program's save would remove the
// temporary file another is about to rename.
//
// So each test program makes a folder of its own at start,
// <build>/testroots/<pid>-XXXXXX, and points the port's program folder at
// it. The current folder stays where the program was started: under the
// emulator a program started by a relative path cannot read its own path once
// it changes folder, which the test children and the crash reports need.
// The processes a test starts (testChildStart's children, death tests'
// children) take their parent's folder (QVTEST_ROOT names it to them);
// the process that made the folder removes it at a normal exit, and the
// next test program removes those whose process is gone.
#pragma once

// The process's private program folder, with its trailing separator.
const char *testRootDir(void);

// Puts the program folder and the settings file back to the process's own
// (testRootDir() and the qvmp.ini in it): what a fixture's TearDown calls
// after pointing either at a scratch folder.
void testRootReset(void);
