// PC input: devices, bindings and the pad tools.
#pragma once

// Pad tools chosen by environment switches at start-up; each ends the process.
[[noreturn]] void portInputListPadsAndExit(void);
[[noreturn]] void portInputCapturePadAndExit(const char *value);
[[noreturn]] void portInputCalibratePadAndExit(const char *value);
[[noreturn]] void portInputRumbleTestAndExit(const char *value);
