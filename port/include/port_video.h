// Video start-up and frame submission.
#pragma once

// Reads the settings, opens the window and its GL context, starts the render
// thread when enabled and initialises input.
void videoInit(void);
