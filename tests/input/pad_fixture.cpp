/*
 * Gives each pad test its own temporary program folder and virtual SDL joysticks, and takes both
 * down again. SetUp points the port's root at the new folder before padTestUp runs. Tests name a
 * device by its SDL index, which can shift when another device goes, so joy and detach turn it
 * into an instance id and look that up in opened_, the list of handles the fixture owns. The set
 * helpers write virtual state through such a handle, then call SDL_JoystickUpdate, which makes the
 * new state readable.
 */
#include "pad_fixture.h"

#include "port_input.h"
#include "test_root.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

const VirtualPadDesc kXboxPad = {"Test Xbox Pad", SDL_JOYSTICK_TYPE_GAMECONTROLLER, 0x045e, 0x028e, 6, 15, 0};
const VirtualPadDesc kPsPad = {"Test PS Pad", SDL_JOYSTICK_TYPE_GAMECONTROLLER, 0x054c, 0x05c4, 6, 15, 0};
const VirtualPadDesc kFlightStick = {"Test Flight Stick", SDL_JOYSTICK_TYPE_UNKNOWN, 0x1234, 0x0001, 3, 8, 1};
const VirtualPadDesc kAdapterPad = {"Test Adapter Pad", SDL_JOYSTICK_TYPE_GAMECONTROLLER, 0x289b, 0x0001, 6, 15, 0};
const VirtualPadDesc kP64Pad = {"P64", SDL_JOYSTICK_TYPE_GAMECONTROLLER, 0x1234, 0x0064, 6, 15, 0};

void PadTest::SetUp() {
    char tmpl[] = "/tmp/qvpadXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = std::string(tmpl) + "/";
    portRootTestSet(dir_.c_str());
    padTestUp();
}

void PadTest::TearDown() {
    for (SDL_Joystick *j : opened_) SDL_JoystickClose(j);
    opened_.clear();
    padTestDown();
    testRootReset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

int PadTest::attach(const VirtualPadDesc &d) { return padTestAttach(d); }

int padTestAttach(const VirtualPadDesc &d) {
    int index = virtualPadAttach(d);
    EXPECT_GE(index, 0) << SDL_GetError();
    return index;
}

void PadTest::detach(int index) {
    // The instance id is read while the device is still attached, since the index no longer names
    // it afterwards. A device that joy never opened has no handle here and is just detached.
    SDL_JoystickID inst = SDL_JoystickGetDeviceInstanceID(index);
    for (auto it = opened_.begin(); it != opened_.end(); ++it)
        if (SDL_JoystickInstanceID(*it) == inst) {
            SDL_JoystickClose(*it);
            opened_.erase(it);
            break;
        }
    SDL_JoystickDetachVirtual(index);
}

SDL_Joystick *PadTest::joy(int index) {
    SDL_JoystickID inst = SDL_JoystickGetDeviceInstanceID(index);
    for (SDL_Joystick *j : opened_)
        if (SDL_JoystickInstanceID(j) == inst) return j;
    SDL_Joystick *j = SDL_JoystickOpen(index);
    opened_.push_back(j);
    return j;
}

void PadTest::setAxis(int index, int axis, Sint16 v) {
    SDL_JoystickSetVirtualAxis(joy(index), axis, v);
    SDL_JoystickUpdate();
}
void PadTest::setButton(int index, int button, bool down) {
    SDL_JoystickSetVirtualButton(joy(index), button, down ? 1 : 0);
    SDL_JoystickUpdate();
}
void PadTest::setHat(int index, int hat, Uint8 v) {
    SDL_JoystickSetVirtualHat(joy(index), hat, v);
    SDL_JoystickUpdate();
}

std::string PadTest::guid(int index) {
    // A GUID string is 32 hex digits plus the terminating NUL.
    char g[33];
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(index), g, sizeof g);
    return g;
}

void PadTest::writeFile(const std::string &name, const std::string &text) {
    std::ofstream(dir_ + name, std::ios::binary) << text;
}

OSContPad PadTest::merge(int slot) {
    OSContPad pad = {};
    portInputPadMerge(slot, &pad);
    return pad;
}
