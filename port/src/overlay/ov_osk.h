// The on-screen keyboard: text fields that a pad user fills. Each overlay text
// field is an ordinary InputText followed by ov::oskField; a pad user who
// activates the field gets a full-screen keyboard (letters, symbols, number
// pad), drawn by ov::oskDraw after the window that holds the field (the
// dossier window, or the HUD chat's SAY box), and the field gets the finished
// text back once. Only one field owns the keyboard at a time, and only while
// it is drawn: a keyboard whose field was not drawn in a frame is dropped.
// Render side only.
#pragma once

namespace ov {

enum OskFilter : unsigned { OSK_ANY = 0, OSK_NAME = 1, OSK_HOSTPORT = 2, OSK_NUMBER = 3 };

// Right after the field's own item: opens the keyboard for a pad user and
// returns true exactly once, on the frame after DONE, with buf rewritten.
// cap is buf's size in bytes, terminator included.
bool oskField(const char *label, char *buf, int cap, OskFilter filter);
// Draws and runs the keyboard (nothing while closed).
void oskDraw();
// Open or about to open: other parts of the overlay stand back.
bool oskOpen();
// Drops the keyboard when its field was not drawn this frame; the overlay
// core calls it at the end of every frame it draws (oskDraw does too).
void oskSweep();
// The next field drawn opens the keyboard at once.
void oskOpenNext();
// The next oskField call's item was activated by code (a field that takes
// the focus as it appears), not by the player: that does not open the
// keyboard; the pad's south button on the field still does.
void oskNotActivatedByPlayer();

}  // namespace ov
