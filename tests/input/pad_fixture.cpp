#include "pad_fixture.h"

#include "port_input.h"
#include "port_input_settings.h"
#include "input/raphnet_internal.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

const VirtualPadDesc kXboxPad = {"Test Xbox Pad", SDL_JOYSTICK_TYPE_GAMECONTROLLER, 0x045e, 0x028e, 6, 15, 0};
const VirtualPadDesc kPsPad = {"Test PS Pad", SDL_JOYSTICK_TYPE_GAMECONTROLLER, 0x054c, 0x05c4, 6, 15, 0};
const VirtualPadDesc kFlightStick = {"Test Flight Stick", SDL_JOYSTICK_TYPE_UNKNOWN, 0x1234, 0x0001, 3, 8, 1};
const VirtualPadDesc kAdapterPad = {"Test Adapter Pad", SDL_JOYSTICK_TYPE_GAMECONTROLLER, 0x289b, 0x0001, 6, 15, 0};
const VirtualPadDesc kP64Pad = {"P64", SDL_JOYSTICK_TYPE_GAMECONTROLLER, 0x1234, 0x0064, 6, 15, 0};

void padTestUp(void) {
    fakeSdlReset();
    portInputTestSetSdl(fakeSdlTable());
    setenv("SDL_JOYSTICK_DISABLE_UDEV", "1", 1);
    SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");
    // Another suite may have opened the shared window, which never has the
    // focus here: pads must still report.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    portInputTestResetOptions();
    portInputPadTestReset();
    portInputPadMergeTestReset();
}

void padTestDown(void) {
    portInputPadTestReset();
    while (SDL_NumJoysticks() > 0) SDL_JoystickDetachVirtual(SDL_NumJoysticks() - 1);
    portInputTestResetOptions();
    portInputPadMergeTestReset();
    // The merge may have started the adapter's poller on the real transport.
    raphnetTestReset(nullptr);
    portInputTestSetSdl(nullptr);
}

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
    portRootTestSet(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

int PadTest::attach(const VirtualPadDesc &d) { return padTestAttach(d); }

int padTestAttach(const VirtualPadDesc &d) {
    if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    SDL_VirtualJoystickDesc v;
    SDL_zero(v);
    v.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    v.type = d.type;
    v.naxes = (Uint16)d.axes;
    v.nbuttons = (Uint16)d.buttons;
    v.nhats = (Uint16)d.hats;
    v.vendor_id = d.vendor;
    v.product_id = d.product;
    v.name = d.name;
    int index = SDL_JoystickAttachVirtualEx(&v);
    EXPECT_GE(index, 0) << SDL_GetError();
    return index;
}

void PadTest::detach(int index) {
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
