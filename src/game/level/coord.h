// The game's plane and space vectors as the collision code uses them: the
// game maths library's records (in the collision code a coord2d's y holds the
// plane's z).
#pragma once

#include "game/model/gamemath.h"
