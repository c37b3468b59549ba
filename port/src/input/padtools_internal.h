// Inside the input folder: the pad tools without their process exit, so
// tests run them in-process on virtual pads and a fake adapter.
#pragma once

#include "console/os.h"

// Each prints its results to standard output and returns.
void inputListPads(void);
void inputCapturePad(const char *arg);
void inputCalibratePad(const char *arg);
void inputRumbleTest(const char *arg);
// Prints the default map of SDL device index (the list tool's map lines).
void inputPrintDefaultMap(int index);
// The tools' waits between polls and pulses (null: real sleeps).
void inputToolsTestSetWait(void (*wait)(u32 ms));
