// PC pads under test: SDL virtual joysticks as the devices, a temporary
// program folder for the pad files, the fake clock, and every pad record
// back at its start.
#pragma once

#include "input/virtual_pad.h"
#include "port_paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Controllers SDL types by their ids, an untyped stick, an adapter-class
// pad and a console-class name.
extern const VirtualPadDesc kXboxPad, kPsPad, kFlightStick, kAdapterPad, kP64Pad;

// Attaches a device (padTestUp and padTestDown, for fixtures that keep their
// own program folder, are in virtual_pad.h); returns its SDL device index.
int padTestAttach(const VirtualPadDesc &d);

class PadTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Attaches a device; returns its SDL device index.
    int attach(const VirtualPadDesc &d);
    void detach(int index);
    // The device's joystick for setting its state (opened by the test).
    SDL_Joystick *joy(int index);
    void setAxis(int index, int axis, Sint16 v);
    void setButton(int index, int button, bool down);
    void setHat(int index, int hat, Uint8 v);
    // The device's GUID string.
    std::string guid(int index);
    void writeFile(const std::string &name, const std::string &text);
    // One slot merged from zeroed sample.
    OSContPad merge(int slot);
    std::string dir_;
    std::vector<SDL_Joystick *> opened_;
};
