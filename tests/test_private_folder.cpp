// Each test program works in a folder of its own. The port's relative files
// (the settings file qvmp.ini above all, which every stage load reads and
// writes when it is missing) lie in the working folder when no test chose
// another; test programs started side by side in one build folder (the
// shards of a run, ctest's processes, other developers' runs) would share
// one qvmp.ini and its temporary file, and one program's save would remove
// the temporary file another is about to rename ("rename failed (No such
// file or directory)", "WRITE FAILED").
//
// The folder is made at start and removed at a normal exit (a process the
// watchdog or a signal ends leaves it behind). The processes a test starts
// (testChildStart's children, death tests' children) work in their parent's
// folder: QVTEST_PRIVATE_FOLDER names it to them.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace {

const char kFolderVar[] = "QVTEST_PRIVATE_FOLDER";
std::string sFolder;

void removeFolder(void) {
    if (sFolder.empty()) return;
    if (chdir("/") != 0) return;
    std::error_code ec;
    std::filesystem::remove_all(sFolder, ec);
}

[[maybe_unused]] const bool sInFolder = [] {
    // A child works in its parent's folder, also when it was started
    // elsewhere (gtest starts a death test's child in the folder the test
    // program was started in).
    const char *parent = getenv(kFolderVar);
    if (parent && parent[0]) return chdir(parent) == 0;
    char tmpl[] = "/tmp/qvmp-tests-XXXXXX";
    if (!mkdtemp(tmpl)) {
        fprintf(stderr, "tests: no private working folder (%s) - working in the current one\n", strerror(errno));
        return false;
    }
    if (chdir(tmpl) != 0) {
        rmdir(tmpl);
        return false;
    }
    sFolder = tmpl;
    setenv(kFolderVar, tmpl, 1);
    atexit(removeFolder);
    return true;
}();

} // namespace
