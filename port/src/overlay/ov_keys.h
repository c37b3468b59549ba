// Key numbers of the overlay: the named-key numbering of Dear ImGui 1.92.5
// (Tab = 512 .. NamedKey_END = 667) and its modifier bits. The installed
// library (1.86) numbers keys differently and has no gamepad keys, so the
// overlay speaks these numbers everywhere and only ov_imgui.cpp translates
// them into 1.86's KeysDown and NavInputs.
#pragma once

// Gives the overlay one set of key numbers that does not depend on how the installed library
// numbers its keys. Named keys form one unbroken run, so subtracting the start of the run yields
// an array index, which the adapter uses for key state and key names. Modifiers are separate bits
// above that run, so one integer can carry either a key or a modifier record. The typedef matches
// the one in imgui.h, and C++ allows the repetition, so the two headers can be included in either
// order.
typedef int ImGuiKey;

enum OvKey_ : int {
    OvKey_None = 0,
    OvKey_NamedKey_BEGIN = 512,
    // Tab shares 512 with the start marker, so its index is 0. Each later key counts up by one, so
    // inserting or moving an entry shifts every key after it, along with the name table in
    // ov_imgui.cpp.
    OvKey_Tab = 512, OvKey_LeftArrow, OvKey_RightArrow, OvKey_UpArrow, OvKey_DownArrow,
    OvKey_PageUp, OvKey_PageDown, OvKey_Home, OvKey_End, OvKey_Insert, OvKey_Delete,
    OvKey_Backspace, OvKey_Space, OvKey_Enter, OvKey_Escape,
    OvKey_LeftCtrl, OvKey_LeftShift, OvKey_LeftAlt, OvKey_LeftSuper,
    OvKey_RightCtrl, OvKey_RightShift, OvKey_RightAlt, OvKey_RightSuper, OvKey_Menu,
    OvKey_0, OvKey_1, OvKey_2, OvKey_3, OvKey_4, OvKey_5, OvKey_6, OvKey_7, OvKey_8, OvKey_9,
    OvKey_A, OvKey_B, OvKey_C, OvKey_D, OvKey_E, OvKey_F, OvKey_G, OvKey_H, OvKey_I, OvKey_J,
    OvKey_K, OvKey_L, OvKey_M, OvKey_N, OvKey_O, OvKey_P, OvKey_Q, OvKey_R, OvKey_S, OvKey_T,
    OvKey_U, OvKey_V, OvKey_W, OvKey_X, OvKey_Y, OvKey_Z,
    OvKey_F1, OvKey_F2, OvKey_F3, OvKey_F4, OvKey_F5, OvKey_F6, OvKey_F7, OvKey_F8, OvKey_F9,
    OvKey_F10, OvKey_F11, OvKey_F12, OvKey_F13, OvKey_F14, OvKey_F15, OvKey_F16, OvKey_F17,
    OvKey_F18, OvKey_F19, OvKey_F20, OvKey_F21, OvKey_F22, OvKey_F23, OvKey_F24,
    OvKey_Apostrophe, OvKey_Comma, OvKey_Minus, OvKey_Period, OvKey_Slash, OvKey_Semicolon,
    OvKey_Equal, OvKey_LeftBracket, OvKey_Backslash, OvKey_RightBracket, OvKey_GraveAccent,
    OvKey_CapsLock, OvKey_ScrollLock, OvKey_NumLock, OvKey_PrintScreen, OvKey_Pause,
    OvKey_Keypad0, OvKey_Keypad1, OvKey_Keypad2, OvKey_Keypad3, OvKey_Keypad4,
    OvKey_Keypad5, OvKey_Keypad6, OvKey_Keypad7, OvKey_Keypad8, OvKey_Keypad9,
    OvKey_KeypadDecimal, OvKey_KeypadDivide, OvKey_KeypadMultiply, OvKey_KeypadSubtract,
    OvKey_KeypadAdd, OvKey_KeypadEnter, OvKey_KeypadEqual,
    OvKey_AppBack, OvKey_AppForward, OvKey_Oem102,
    OvKey_GamepadStart, OvKey_GamepadBack,
    OvKey_GamepadFaceLeft, OvKey_GamepadFaceRight, OvKey_GamepadFaceUp, OvKey_GamepadFaceDown,
    OvKey_GamepadDpadLeft, OvKey_GamepadDpadRight, OvKey_GamepadDpadUp, OvKey_GamepadDpadDown,
    OvKey_GamepadL1, OvKey_GamepadR1, OvKey_GamepadL2, OvKey_GamepadR2, OvKey_GamepadL3, OvKey_GamepadR3,
    // Each stick direction is a key of its own, so it can be held and pressed like a button.
    OvKey_GamepadLStickLeft, OvKey_GamepadLStickRight, OvKey_GamepadLStickUp, OvKey_GamepadLStickDown,
    OvKey_GamepadRStickLeft, OvKey_GamepadRStickRight, OvKey_GamepadRStickUp, OvKey_GamepadRStickDown,
    OvKey_MouseLeft, OvKey_MouseRight, OvKey_MouseMiddle, OvKey_MouseX1, OvKey_MouseX2,
    OvKey_MouseWheelX, OvKey_MouseWheelY,
    // These four hold places in the run and have names, but modifier events travel with the OvMod_
    // values below.
    OvKey_ReservedForModCtrl, OvKey_ReservedForModShift, OvKey_ReservedForModAlt, OvKey_ReservedForModSuper,
    OvKey_NamedKey_END,  // 667
};
static_assert(OvKey_NamedKey_END == 667, "named keys follow 1.92.5");

// Modifier records travel as key events of these values.
enum OvMod_ : int {
    OvMod_None = 0,
    // 4096 lies above the last named key, so a modifier can never be mistaken for one.
    OvMod_Ctrl = 1 << 12,
    OvMod_Shift = 1 << 13,
    OvMod_Alt = 1 << 14,
    OvMod_Super = 1 << 15,
};
