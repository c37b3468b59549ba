// The counts of the model header records of the bare left hand with the
// watch (item 84, "Csuit_lf_handZ") and of the pad shown on the watch's
// control page (item 85, "GjoypadZ"): the game's static records carry them
// for the files, which carry no header of their own. Shared with the test
// cartridge's builder, which authors the two files to these counts.
#pragma once

// The watch: switch entries 0-2 are the hour, minute and second hand
// pivots (joints with matrices 1-3), entry 3 the switch over the parts the
// watch menu shows; matrix 0 is the root.
#define WATCH_HAND_MODEL_SWITCHES 4
#define WATCH_HAND_MODEL_MATRICES 4
// The pad: entries 1-12 are its parts (joints with matrices 1-12), entry 0
// a switch; the file has no entry 13 (the assembled body's switch), so the
// control page's exploded view keeps the body shown.
#define WATCH_PAD_MODEL_SWITCHES 13
#define WATCH_PAD_MODEL_MATRICES 13
// The bounding radius both records give.
#define WATCH_MODELS_RADIUS 1000.0f
