// The hands' pose keyframe tables: every row has tangent scale 0.5 and each
// list ends with a final key whose other values are 0.
#include "game/player/gunhand.h"

// Holds pose paths for hand movements as constant data, which gunSample1PTransform plays by tick.
// Play starts at the second row and ends at the third from the bottom, counting KEY_END; the first
// row and the one before KEY_END serve as spline control points, and their durations add no time.
// Some movements are split over two tables, so the end pose of one must equal the start pose of
// the next. Angles are kept between 0 and 2 pi, so 5.64 is a small negative turn.
#define KEY(x, y, z, rx, ry, rz, d) {0, {{x, y, z}}, {{rx, ry, rz}}, 0.5f, d}
// The sampler reads only the flag of this row. It first looks for the flag at index 3, so a list
// needs at least three KEY rows before its end.
#define KEY_END {1, {{0.0f, 0.0f, 0.0f}}, {{0.0f, 0.0f, 0.0f}}, 0.0f, 0.0f}

// Plays for 8 + 8 = 16 ticks and stops at (-2, -8, -10), the pose from which taserRaiseKeyframes
// starts.
const Weapon1PTransformKeyframe taserFireKeyFrames[] = {
    KEY(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 8.0f),
    KEY(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 8.0f),
    KEY(0.5f, -6.0f, -8.0f, 0.439468f, 0.278829f, 0.195178f, 8.0f),
    KEY(-2.0f, -8.0f, -10.0f, 1.10166f, 0.460753f, 0.570961f, 8.0f),
    KEY(-2.0f, -8.0f, -10.0f, 1.10166f, 0.460753f, 0.570961f, 8.0f),
    KEY_END,
};
// The rows of taserFireKeyFrames in reverse order, so the hand returns to rest in 16 ticks.
const Weapon1PTransformKeyframe taserRaiseKeyframes[] = {
    KEY(-2.0f, -8.0f, -10.0f, 1.10166f, 0.460753f, 0.570961f, 8.0f),
    KEY(-2.0f, -8.0f, -10.0f, 1.10166f, 0.460753f, 0.570961f, 8.0f),
    KEY(0.5f, -6.0f, -8.0f, 0.439468f, 0.278829f, 0.195178f, 8.0f),
    KEY(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 8.0f),
    KEY(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 8.0f),
    KEY_END,
};
// Takes 8 + 8 + 8 + 8 + 10 + 10 = 52 ticks. The widest reach, x 12.5, comes at tick 16 and the far
// side, x -14, at tick 32.
const Weapon1PTransformKeyframe knifeSlash1Keyframes[] = {
    KEY(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 8.0f),
    KEY(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 8.0f),
    KEY(6.0f, -1.5f, 0.0f, 5.64156f, 0.23511f, 0.13564f, 8.0f),
    KEY(12.5f, -3.5f, 0.0f, 6.04223f, 0.04475f, 0.555717f, 8.0f),
    KEY(-10.0f, -11.0f, 0.0f, 1.24101f, 0.316988f, 1.08636f, 8.0f),
    KEY(-14.0f, -15.0f, 0.0f, 1.83031f, 6.14366f, 1.27413f, 10.0f),
    KEY(-1.0f, -9.0f, 0.0f, 0.384244f, 0.360323f, 0.105151f, 10.0f),
    KEY(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 20.0f),
    KEY(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 20.0f),
    KEY_END,
};
// Has the same 52 tick timing as the first slash, but crosses from negative to positive x.
const Weapon1PTransformKeyframe knifeSlash2Keyframes[] = {
    KEY(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 8.0f),
    KEY(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 8.0f),
    KEY(-8.5f, -6.0f, 0.0f, 5.48304f, 5.83456f, 6.08273f, 8.0f),
    KEY(-3.0f, -3.5f, 0.0f, 0.402412f, 5.72939f, 5.6919f, 8.0f),
    KEY(-0.5f, -8.5f, 0.0f, 1.2343f, 5.73154f, 5.60887f, 8.0f),
    KEY(7.0f, -28.5f, -1.5f, 1.30692f, 5.69516f, 5.69583f, 10.0f),
    KEY(-1.5f, -9.0f, 0.0f, 0.067808f, 6.25958f, 0.203519f, 10.0f),
    KEY(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 20.0f),
    KEY(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 20.0f),
    KEY_END,
};
// Ends after 16 ticks at (0, 0, 20.5). The row at (0, 3, 5.5) is never reached here; it only
// shapes the curve towards the release.
const Weapon1PTransformKeyframe throwKnifeDrawBackKeyframes[] = {
    KEY(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 8.0f),
    KEY(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 8.0f),
    KEY(0.0f, 0.0f, 4.5f, 5.57637f, 0.0f, 0.0f, 8.0f),
    KEY(0.0f, 0.0f, 20.5f, 5.26209f, 0.0f, 0.0f, 8.0f),
    KEY(0.0f, 3.0f, 5.5f, 0.031375f, 0.0f, 0.0f, 8.0f),
    KEY_END,
};
// Starts where throwKnifeDrawBackKeyframes ends. The two tables share three rows, so the spline
// has the same neighbours on both sides of the join and the movement does not kink there. It ends
// lowered after 16 ticks.
const Weapon1PTransformKeyframe throwKnifeReleaseKeyframes[] = {
    KEY(0.0f, 0.0f, 4.5f, 5.57637f, 0.0f, 0.0f, 8.0f),
    KEY(0.0f, 0.0f, 20.5f, 5.26209f, 0.0f, 0.0f, 8.0f),
    KEY(0.0f, 3.0f, 5.5f, 0.031375f, 0.0f, 0.0f, 8.0f),
    KEY(0.0f, -20.0f, 18.0f, 0.785458f, 0.0f, 0.0f, 20.0f),
    KEY(0.0f, -20.0f, 18.0f, 0.785458f, 0.0f, 0.0f, 20.0f),
    KEY_END,
};
// Takes 4 + 4 = 8 ticks and ends raised at (10, 34.5, 25.5), not at rest.
const Weapon1PTransformKeyframe grenadeThrowKeyframes[] = {
    KEY(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 4.0f),
    KEY(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 4.0f),
    KEY(10.0f, 12.5f, 17.5f, 0.0f, 0.0f, 0.0f, 4.0f),
    KEY(10.0f, 34.5f, 25.5f, 0.0f, 0.0f, 0.0f, 10.0f),
    KEY(10.0f, 34.5f, 25.5f, 0.0f, 0.0f, 0.0f, 10.0f),
    KEY_END,
};
// Starts at the raised pose that ends grenadeThrowKeyframes and comes back to rest in 10 + 10 = 20
// ticks.
const Weapon1PTransformKeyframe timedMineThrowKeyframes[] = {
    KEY(10.0f, 34.5f, 25.5f, 0.0f, 0.0f, 0.0f, 10.0f),
    KEY(10.0f, 34.5f, 25.5f, 0.0f, 0.0f, 0.0f, 10.0f),
    KEY(10.0f, 12.5f, 17.5f, 0.0f, 0.0f, 0.0f, 10.0f),
    KEY(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 10.0f),
    KEY(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 10.0f),
    KEY_END,
};
// Follows the draw back path of the throwing knife in half the time, 4 + 4 = 8 ticks, and stops at
// (0, 0, 20.5).
const Weapon1PTransformKeyframe proxMineThrowKeyframes[] = {
    KEY(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 4.0f),
    KEY(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 4.0f),
    KEY(0.0f, 0.0f, 4.5f, 5.57637f, 0.0f, 0.0f, 4.0f),
    KEY(0.0f, 0.0f, 20.5f, 5.26209f, 0.0f, 0.0f, 8.0f),
    KEY(0.0f, 3.0f, 5.5f, 0.031375f, 0.0f, 0.0f, 8.0f),
    KEY_END,
};
// Picks up at (0, 0, 20.5), where proxMineThrowKeyframes stops, is lowered at tick 16 and is back
// at rest at tick 24.
const Weapon1PTransformKeyframe remoteMineThrowKeyframes[] = {
    KEY(0.0f, 0.0f, 4.5f, 5.57637f, 0.0f, 0.0f, 8.0f),
    KEY(0.0f, 0.0f, 20.5f, 5.26209f, 0.0f, 0.0f, 8.0f),
    KEY(0.0f, 3.0f, 5.5f, 0.031375f, 0.0f, 0.0f, 8.0f),
    KEY(0.0f, -20.0f, 18.0f, 0.785458f, 0.0f, 0.0f, 8.0f),
    KEY(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 20.0f),
    KEY(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 20.0f),
    KEY_END,
};
// Runs for 42 ticks: the low pose at x -28 is reached at tick 40 and repeated at tick 41, and the
// last one-tick segment snaps back to rest.
const Weapon1PTransformKeyframe fistMeleeKeyframes1[] = {
    KEY(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 10.0f),
    KEY(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 10.0f),
    KEY(6.0f, 23.0f, 0.0f, 5.91572f, 0.085832f, 0.219482f, 10.0f),
    KEY(18.0f, 35.0f, 9.5f, 4.99819f, 0.084203f, 0.268954f, 10.0f),
    KEY(-20.0f, 25.5f, 4.0f, 0.126148f, 0.304284f, 0.548047f, 10.0f),
    KEY(-28.0f, -4.0f, 2.0f, 0.506821f, 0.51473f, 0.484098f, 1.0f),
    KEY(-28.0f, -4.0f, 2.0f, 0.506821f, 0.51473f, 0.484098f, 1.0f),
    KEY(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 20.0f),
    KEY(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 20.0f),
    KEY_END,
};
// Keeps the 42 tick timing of the first punch but swings to positive x, so the two punches end on
// opposite sides.
const Weapon1PTransformKeyframe fistMeleeKeyframes2[] = {
    KEY(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 10.0f),
    KEY(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 10.0f),
    KEY(-6.0f, 23.0f, 0.0f, 5.08683f, 6.1313f, 5.53438f, 10.0f),
    KEY(-18.0f, 35.0f, 9.5f, 4.8807f, 0.070396f, 5.53615f, 10.0f),
    KEY(8.0f, 25.5f, 4.0f, 0.107213f, 6.06236f, 5.40422f, 10.0f),
    KEY(28.0f, -4.0f, 2.0f, 0.107213f, 6.06236f, 5.40422f, 1.0f),
    KEY(28.0f, -4.0f, 2.0f, 0.107213f, 6.06236f, 5.40422f, 1.0f),
    KEY(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 20.0f),
    KEY(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 20.0f),
    KEY_END,
};
// Lasts 8 + 8 + 8 + 7 + 7 + 7 + 15 = 60 ticks; the 9 of the lead-in row is not counted.
const Weapon1PTransformKeyframe sniperMeleeKeyframes1[] = {
    KEY(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 9.0f),
    KEY(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 8.0f),
    KEY(9.5f, -0.5f, 3.5f, 0.291053f, 5.58437f, 6.21236f, 8.0f),
    KEY(18.0f, 7.5f, 3.5f, 0.439372f, 5.9452f, 5.99367f, 8.0f),
    KEY(-9.0f, 8.5f, 5.5f, 0.704803f, 0.194459f, 6.16845f, 7.0f),
    KEY(-29.0f, -5.5f, 5.5f, 2.28183f, 1.10635f, 1.49f, 7.0f),
    KEY(-57.5f, -27.5f, 5.5f, 2.28183f, 1.10635f, 1.49f, 7.0f),
    KEY(-19.5f, -20.0f, 5.5f, 1.22519f, 0.726087f, 1.21071f, 15.0f),
    KEY(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 20.0f),
    KEY(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 20.0f),
    KEY_END,
};
// Swings the other way and lasts 52 ticks, 8 fewer than the first blow, because its last way back
// takes 7 ticks instead of 15.
const Weapon1PTransformKeyframe sniperMeleeKeyframes2[] = {
    KEY(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 9.0f),
    KEY(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 8.0f),
    KEY(-15.5f, 0.5f, 15.0f, 0.934496f, 0.62561f, 0.223797f, 8.0f),
    KEY(-23.0f, 2.0f, 12.0f, 1.80164f, 0.949405f, 0.630739f, 8.0f),
    KEY(-18.0f, -0.5f, 4.0f, 0.847825f, 0.924765f, 0.077443f, 7.0f),
    KEY(10.5f, 5.0f, 2.5f, 0.229406f, 0.245704f, 0.099063f, 7.0f),
    KEY(18.0f, 5.0f, 2.5f, 0.032813f, 6.20934f, 0.135064f, 7.0f),
    KEY(9.5f, 3.5f, -1.5f, 6.27324f, 6.0058f, 0.089715f, 7.0f),
    KEY(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 20.0f),
    KEY(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 20.0f),
    KEY_END,
};
