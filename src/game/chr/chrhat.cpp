// Where each hat kind sits on each head that can wear one (heads 42-69,
// hat kinds 0-5 in get_hat_model's order: beret, bird, peaked, helmet,
// furry, moon), in head units, and how it is stretched along each axis.
// Rows left at the origin with scale 1 wear the hat as modelled.
#include "game/chr/chrtick.h"

#define HAT_AS_MODELLED {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f}
#define HEAD_AS_MODELLED HAT_AS_MODELLED, HAT_AS_MODELLED, HAT_AS_MODELLED, HAT_AS_MODELLED, HAT_AS_MODELLED, HAT_AS_MODELLED

const headHat g_HeadHatOffsets[CHR_HAT_ROWS] = {
    // head 42
    {-0.0763f, 0.78f, -1.2696f, 1.1694f, 1.1207f, 1.0596f},
    HAT_AS_MODELLED,
    HAT_AS_MODELLED,
    HAT_AS_MODELLED,
    HAT_AS_MODELLED,
    HAT_AS_MODELLED,
    HEAD_AS_MODELLED,  // head 43
    HEAD_AS_MODELLED,  // head 44
    HEAD_AS_MODELLED,  // head 45
    HEAD_AS_MODELLED,  // head 46
    HEAD_AS_MODELLED,  // head 47
    HEAD_AS_MODELLED,  // head 48
    HEAD_AS_MODELLED,  // head 49
    HEAD_AS_MODELLED,  // head 50
    HEAD_AS_MODELLED,  // head 51
    HEAD_AS_MODELLED,  // head 52
    HEAD_AS_MODELLED,  // head 53
    HEAD_AS_MODELLED,  // head 54
    HEAD_AS_MODELLED,  // head 55
    HEAD_AS_MODELLED,  // head 56
    HEAD_AS_MODELLED,  // head 57
    HEAD_AS_MODELLED,  // head 58
    HEAD_AS_MODELLED,  // head 59
    HEAD_AS_MODELLED,  // head 60
    HEAD_AS_MODELLED,  // head 61
    HEAD_AS_MODELLED,  // head 62
    HEAD_AS_MODELLED,  // head 63
    HEAD_AS_MODELLED,  // head 64
    HEAD_AS_MODELLED,  // head 65
    HEAD_AS_MODELLED,  // head 66
    HEAD_AS_MODELLED,  // head 67
    HEAD_AS_MODELLED,  // head 68
    HEAD_AS_MODELLED,  // head 69
};

static_assert(sizeof(g_HeadHatOffsets) / sizeof(g_HeadHatOffsets[0]) == 168, "six rows for each of 28 heads");

const headHat *chrHatRow(s32 head, s32 kind) {
    if (head < CHR_HAT_HEAD_FIRST || head > CHR_HAT_HEAD_LAST || kind < 0 || kind >= CHR_HAT_KINDS) return nullptr;
    return &g_HeadHatOffsets[(head - CHR_HAT_HEAD_FIRST) * CHR_HAT_KINDS + kind];
}
