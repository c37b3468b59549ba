// The stage's current fog and sky environment, as the sky reads it.
// Stand-in until the fog tables exist: the record stays zero (no clouds),
// so the sky fills the view with black.
#pragma once

#include "console/os.h"

typedef struct CurrentEnvironmentRecord {
    s32 DifferenceFromFarIntensity;
    s32 FarIntensity;
    u8 Red, Green, Blue;  // fog and sky colour
    u8 Clouds;            // non-zero: a cloud plane above the horizon
    f32 CloudRepeat;      // world height of the cloud plane
    s16 SkyImageId;       // index into skywaterimages
    u16 Reserved;
    f32 CloudRed, CloudGreen, CloudBlue;
    u8 IsWater;  // non-zero: a water plane below the horizon
    u8 Padding[3];
    f32 WaterRepeat;  // world height of the water plane
    s16 WaterImageId;
    u16 Reserved2;
    f32 WaterRed, WaterGreen, WaterBlue;
    f32 WaterConcavity;  // vertical shift of the sky picture, in pixels
} CurrentEnvironmentRecord;

extern CurrentEnvironmentRecord g_CurrentEnvironment;
CurrentEnvironmentRecord *fogGetCurrentEnvironmentp(void);
