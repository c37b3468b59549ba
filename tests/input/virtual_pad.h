// The pad layer on SDL's virtual joysticks and the fake SDL, for the pad
// tests and the input benchmarks alike (no test framework here: the
// benchmarks include it too).
#pragma once

#include "fake_sdl.h"
#include "input/input_internal.h"
#include "input/pad_internal.h"
#include "input/raphnet_internal.h"
#include "port_input_settings.h"

#include <stdlib.h>

#include <SDL.h>

// One virtual device: what SDL is told about it.
struct VirtualPadDesc {
    const char *name;
    Uint16 type;  // SDL_JoystickType
    Uint16 vendor, product;
    int axes, buttons, hats;
};

// Attaches a device, starting SDL's controller subsystem first if it is not
// yet; rumble, when given, receives the device's rumble calls. Returns its
// SDL device index, or -1 (SDL_GetError says why).
inline int virtualPadAttach(const VirtualPadDesc &d, int (*rumble)(void *, Uint16, Uint16) = nullptr) {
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
    v.Rumble = rumble;
    return SDL_JoystickAttachVirtualEx(&v);
}

// The pad layer on the virtual joysticks and the fake clock, every pad
// record at its start.
inline void padTestUp(void) {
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
    // A finished assignment starts the input cooldown, which the keyboard
    // module keeps: left on, it blanks every pad for the next merge.
    portKbmTestReset();
}

// Everything back down: pads closed, devices detached, options at their
// defaults, the real SDL again.
inline void padTestDown(void) {
    portInputPadTestReset();
    while (SDL_NumJoysticks() > 0) SDL_JoystickDetachVirtual(SDL_NumJoysticks() - 1);
    portInputTestResetOptions();
    portInputPadMergeTestReset();
    // The merge may have started the adapter's poller on the real transport.
    raphnetTestReset(nullptr);
    portInputTestSetSdl(nullptr);
}
