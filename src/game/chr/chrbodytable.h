// The body/head table's rows: file name, scale, animation translation scale,
// sex and whether the body carries its own head, one row per body or head
// number. The program builds `c_item_entries` from it and the test cartridge
// builder stores its body model under every body row's name and its head
// model under every head row's, so both agree on every name.
// Self-contained: the builder includes it without the game's headers.
#pragma once

#define CHR_BODY_ROWS 80
// Rows 0-41 and 79 are bodies, 42-78 heads (42-69 male, 70-73 female, 74-78
// the hero's).
#define CHR_FIRST_HEAD_ROW 42
#define CHR_LAST_HEAD_ROW 78
#define CHR_HERO_HEAD_FIRST 74
#define CHR_HERO_HEAD_LAST 78

// The switch that holds a body's head node, the one a hat hangs on (the
// head's joint), the two a held weapon hangs on (right and left hand), and
// the head's sunglasses switch; the counts of switches and matrices the
// files of this table carry (a body's matrices: pelvis, neck, its head's
// group, right hand, left hand).
#define CHR_BODY_RIGHT_HAND_SWITCH 3
#define CHR_BODY_HEAD_SWITCH 4
#define CHR_BODY_LEFT_HAND_SWITCH 5
#define CHR_BODY_HAT_SWITCH 6
#define CHR_HEAD_SUNGLASSES_SWITCH 0
#define CHR_HEAD_HAIR_SWITCH 1
#define CHR_BODY_FILE_SWITCHES 7
#define CHR_HEAD_FILE_SWITCHES 2
#define CHR_BODY_FILE_MATRICES 5
#define CHR_HEAD_FILE_MATRICES 1

typedef struct ChrBodyFileRow {
    const char *filename;
    float scale;
    float pov;
    unsigned char isMale;
    unsigned char hasHead;
} ChrBodyFileRow;

static inline bool chrBodyRowIsHead(int row) { return row >= CHR_FIRST_HEAD_ROW && row <= CHR_LAST_HEAD_ROW; }

static const ChrBodyFileRow kChrBodyFileRows[CHR_BODY_ROWS] = {
    {"Cbody00Z", 1.0f, 1.0f, 1, 0},    {"Cbody01Z", 1.0f, 1.0f, 1, 0},    {"Cbody02Z", 1.0f, 1.0f, 1, 0},
    {"Cbody03Z", 1.0f, 1.0f, 1, 0},    {"Cbody04Z", 1.0f, 1.0f, 1, 0},    {"Cbody05Z", 1.0f, 1.0446f, 1, 0},
    {"Cbody06Z", 1.0f, 0.9702f, 1, 1}, {"Cbody07Z", 1.0f, 1.0778f, 1, 1}, {"Cbody08Z", 1.0f, 1.0f, 1, 1},
    {"Cbody09Z", 1.0f, 1.0f, 1, 1},    {"Cbody10Z", 1.0f, 0.9324f, 1, 1}, {"Cbody11Z", 1.0f, 1.0f, 0, 1},
    {"Cbody12Z", 1.0f, 1.0f, 1, 1},    {"Cbody13Z", 1.0f, 1.199f, 1, 1},  {"Cbody14Z", 1.0f, 1.0f, 0, 1},
    {"Cbody15Z", 1.0f, 0.7878f, 1, 1}, {"Cbody16Z", 1.0f, 0.9661f, 0, 1}, {"Cbody17Z", 1.0f, 1.0f, 1, 0},
    {"Cbody18Z", 1.0f, 1.0f, 1, 0},    {"Cbody19Z", 1.0f, 1.0f, 1, 0},    {"Cbody20Z", 1.0f, 1.0f, 1, 0},
    {"Cbody21Z", 1.0f, 1.0f, 1, 1},    {"Cbody22Z", 1.0f, 1.0403f, 1, 0}, {"Cbody23Z", 1.0f, 1.058f, 1, 0},
    {"Cbody24Z", 1.0f, 1.0438f, 1, 0}, {"Cbody25Z", 1.0f, 1.0438f, 1, 0}, {"Cbody26Z", 1.0f, 0.8853f, 0, 0},
    {"Cbody27Z", 1.0f, 0.8853f, 0, 0}, {"Cbody28Z", 1.0f, 0.916f, 0, 0},  {"Cbody29Z", 1.0f, 0.8853f, 0, 0},
    {"Cbody30Z", 1.0f, 1.0f, 1, 0},    {"Cbody31Z", 1.0f, 1.0f, 1, 0},    {"Cbody32Z", 1.0f, 1.0f, 1, 0},
    {"Cbody33Z", 1.0f, 1.0f, 1, 0},    {"Cbody34Z", 1.0f, 1.0f, 1, 0},    {"Cbody35Z", 1.0f, 1.0f, 1, 0},
    {"Cbody36Z", 1.0f, 1.0f, 1, 1},    {"Cbody37Z", 1.0f, 1.0f, 1, 0},    {"Cbody38Z", 1.0f, 1.0f, 1, 0},
    {"Cbody39Z", 1.0f, 1.0f, 1, 0},    {"Cbody40Z", 1.0f, 0.8853f, 0, 0}, {"Cbody41Z", 0.1f, 1.0f, 1, 0},
    {"Chead42Z", 1.0f, 1.0f, 1, 1},    {"Chead43Z", 1.0f, 1.0f, 1, 1},    {"Chead44Z", 1.0f, 1.0f, 1, 1},
    {"Chead45Z", 1.0f, 1.0f, 1, 1},    {"Chead46Z", 1.0f, 1.0f, 1, 1},    {"Chead47Z", 1.0f, 1.0f, 1, 1},
    {"Chead48Z", 1.0f, 1.0f, 1, 1},    {"Chead49Z", 1.0f, 1.0f, 1, 1},    {"Chead50Z", 1.0f, 1.0f, 1, 1},
    {"Chead51Z", 1.0f, 1.0f, 1, 1},    {"Chead52Z", 1.0f, 1.0f, 1, 1},    {"Chead53Z", 1.0f, 1.0f, 1, 1},
    {"Chead54Z", 1.0f, 1.0f, 1, 1},    {"Chead55Z", 1.0f, 1.0f, 1, 1},    {"Chead56Z", 1.0f, 1.0f, 1, 1},
    {"Chead57Z", 1.0f, 1.0f, 1, 1},    {"Chead58Z", 1.0f, 1.0f, 1, 1},    {"Chead59Z", 1.0f, 1.0f, 1, 1},
    {"Chead60Z", 1.0f, 1.0f, 1, 1},    {"Chead61Z", 1.0f, 1.0f, 1, 1},    {"Chead62Z", 1.0f, 1.0f, 1, 1},
    {"Chead63Z", 1.0f, 1.0f, 1, 1},    {"Chead64Z", 1.0f, 1.0f, 1, 1},    {"Chead65Z", 1.0f, 1.0f, 1, 1},
    {"Chead66Z", 1.0f, 1.0f, 1, 1},    {"Chead67Z", 1.0f, 1.0f, 1, 1},    {"Chead68Z", 1.0f, 1.0f, 1, 1},
    {"Chead69Z", 1.0f, 1.0f, 1, 1},    {"Chead70Z", 1.0f, 1.0f, 0, 1},    {"Chead71Z", 1.0f, 1.0f, 0, 1},
    {"Chead72Z", 1.0f, 1.0f, 0, 1},    {"Chead73Z", 1.0f, 1.0f, 0, 1},    {"Chead74Z", 1.0f, 1.0f, 1, 1},
    {"Chead75Z", 1.0f, 1.0f, 1, 1},    {"Chead76Z", 1.0f, 1.0f, 1, 1},    {"Chead77Z", 1.0f, 1.0f, 1, 1},
    {"Chead78Z", 1.0f, 1.0f, 1, 1},    {"Cbody79Z", 0.95f, 0.9661f, 0, 1},
};

// The test cartridge's guard-sized body (every body row's file): 1,850 model
// units tall, a flat orange front, the head node at switch 4. Its head (every
// head row's file): a face with sunglasses (switch 0) and hair (switch 1).
#define CHR_TESTBODY_HEIGHT 1850
#define CHR_TESTBODY_HALF_WIDTH 250
#define CHR_TESTBODY_NECK_Y 1700
#define CHR_TESTBODY_RGBA 0xFF8000FFu
// Where a held weapon hangs: each hand's node sits at the hand's hit box
// (x +-CHR_TESTBODY_HAND_X, the guard's right at -x), in front of the flat
// front so that the weapon is seen ahead of the body.
#define CHR_TESTBODY_HAND_X 215
#define CHR_TESTBODY_HAND_Y 935
#define CHR_TESTBODY_HAND_Z 120
// The body's size about its root, which stands at the feet: it reaches the
// top of the head (1,950 units up), so a shot's sphere test and the
// on-screen test take in the whole body.
#define CHR_TESTBODY_RADIUS 2000.0f
#define CHR_TESTHEAD_RADIUS 150.0f
