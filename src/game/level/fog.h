// Fog and environment tables: the stage's clip distances, fog band, distance
// fading and sky parameters, chosen per stage, player count and camera mode;
// the fog commands room drawing writes around its geometry; the combiner
// rewrites of loaded display lists; fog culling and prop fog colours. The
// sky reads the current environment through fogGetCurrentEnvironmentp.
// Main thread only.
#pragma once

#include "console/gbi.h"
#include "console/os.h"
#include "game/model/gamemath.h"

struct PropRecord;

// Offsets added to a stage number to form an environment Id. A row for stage
// 0 plus a player offset is the generic environment for that many players.
enum ENVIRONMENTDATA_IDS {
    ENVIRONMENTDATA_PLAYERS_1 = 0,
    ENVIRONMENTDATA_ALT = 100,
    ENVIRONMENTDATA_PLAYERS_2 = 200,
    ENVIRONMENTDATA_PLAYERS_3 = 300,
    ENVIRONMENTDATA_PLAYERS_4 = 400,
    ENVIRONMENTDATA_CINEMA = 900,
};

// Distance fading of props: depths in world units.
typedef struct NearFogRecord {
    f32 NearFog;             // props start to fade; 0 = no near-fog record
    f32 MaxVisRange;         // props have faded out
    f32 MaxObfuscationRange; // beyond it a prop's size stretches its fade
} NearFogRecord;

typedef struct VisibilityRecord {
    f32 BlendMultiplier; // near clip distance of the view
    f32 FarFog;          // far clip distance of the view
    NearFogRecord Nfd;
    f32 MinVisrange; // carried, not read
    u32 Intensity;   // carried, not read
} VisibilityRecord;

// Fog band on the console scale of 0 (near plane) to 1000 (far plane).
typedef struct FogRecord {
    s32 DifferenceFromFarIntensity; // fog begins
    s32 FarIntensity;               // fog is total
} FogRecord;

// The sky: its colour doubles as the fog colour; an optional cloud plane and
// water plane, each with a world height, an image of skywaterimages and a
// tint (0..255 as floats).
typedef struct SkyBoxRecord {
    u8 Red;
    u8 Green;
    u8 Blue;
    u8 Clouds; // non-zero: a cloud plane
    f32 CloudRepeat; // world height of the cloud plane
    s16 SkyImageId;
    u16 Reserved;
    f32 CloudRed;
    f32 CloudGreen;
    f32 CloudBlue;
    u8 IsWater; // non-zero: a water plane below the horizon
    u8 Padding[3];
    f32 WaterRepeat; // world height of the water plane
    s16 WaterImageId;
    u16 Reserved2;
    f32 WaterRed;
    f32 WaterGreen;
    f32 WaterBlue;
    f32 WaterConcavity; // vertical shift of the sky picture, screen pixels
} SkyBoxRecord;

// A fog environment: the ROM's layout, in native order once served.
typedef struct EnvironmentRecord {
    u32 Id; // stage number plus an ENVIRONMENTDATA_IDS offset; 0 ends the table
    VisibilityRecord Visibility;
    FogRecord Fog;
    SkyBoxRecord Sky;
} EnvironmentRecord;

// A sky-only environment (no fog).
#define ENVIRONMENT_FOGLESS_DEFAULT_ID 0xFFFFFFFFu
typedef struct EnvironmentFoglessRecord {
    u32 Id; // a stage number; ENVIRONMENT_FOGLESS_DEFAULT_ID the default; 0 ends
    SkyBoxRecord Sky;
} EnvironmentFoglessRecord;

// The active environment: the fog band, then the sky's fields in the same
// order and widths as SkyBoxRecord.
typedef struct CurrentEnvironmentRecord {
    s32 DifferenceFromFarIntensity;
    s32 FarIntensity;
    u8 Red;
    u8 Green;
    u8 Blue;
    u8 Clouds;
    f32 CloudRepeat;
    s16 SkyImageId;
    u16 Reserved;
    f32 CloudRed;
    f32 CloudGreen;
    f32 CloudBlue;
    u8 IsWater;
    u8 Padding[3];
    f32 WaterRepeat;
    s16 WaterImageId;
    u16 Reserved2;
    f32 WaterRed;
    f32 WaterGreen;
    f32 WaterBlue;
    f32 WaterConcavity;
} CurrentEnvironmentRecord;

// The values the fog set-up derives for drawing.
typedef struct FogDetails {
    f32 g_CurFogDetails;      // near distance / visibility scale
    f32 scaled_far_fog_dist;  // far distance / visibility scale
    u32 unk08;
    u32 unk0c;
    f32 far_fog_dist_scaled;  // the older prop-fog curve: alpha = far / z + near
    f32 near_fog_dist_scaled;
} FogDetails;

// A colour with alpha, 0..1 each.
typedef struct rgba_f32 {
    f32 r, g, b, a;
} rgba_f32;

// The combiner and render-mode rewrite tables.
enum CCRMLUT {
    CCRMLUT_UNKNOWN = 0,
    CCRMLUT_PRIMARY_ADDFOG = 1,
    CCRMLUT_BILLBOARD = 2,
    CCRMLUT_WATER = 3,
    CCRMLUT_CLOUD = 4,
    CCRMLUT_SECONDARY_ADDFOG = 5,
    CCRMLUT_PRIMARY = 6,
    CCRMLUT_SECONDARY = 7,
    CCRMLUT_WALLETJARN = 8,
    CCRMLUT_FIXFOGALPHA3 = 9,
    CCRMLUT_COUNT
};

// Table sizes including their terminators.
#define FOG_TABLE_RECORDS 48
#define FOG_TABLE2_RECORDS 4

extern EnvironmentRecord fog_tables[FOG_TABLE_RECORDS];
extern EnvironmentFoglessRecord fog_tables2[FOG_TABLE2_RECORDS];

extern CurrentEnvironmentRecord g_CurrentEnvironment;
// 1 while a fog environment is applied; 0 for a sky-only one and under QV_NOFOG.
extern s32 g_FogSkyIsEnabled;
extern NearFogRecord *g_NearFogValuesP;
extern EnvironmentRecord *g_EnvironmentMainp;
extern EnvironmentRecord *g_EnvironmentAltp;
// Depth / visibility scale at which fog is total; the largest float when
// no fog environment is applied.
extern f32 g_ScaledFarFogIntensity;
extern FogDetails g_CurFogDetails;
extern f32 g_PropFogRegA, g_PropFogRegB;

// Replaces the built-in tables by those of the ROM's code data; called once
// by the ROM loader at start-up. Without code data the built-in ones stay.
void portFogServeFromRom(void);

// Chooses and applies the environment of a stage for the current player
// count; cinema selects the stage's intro-camera record when it has one.
void fogLoadLevelEnvironment(s32 stage, s32 cinema);
// Applies one fog environment / copies a sky-only one into the current one.
void fogLoadCurrentEnvironment(EnvironmentRecord *env);
void fogLoadFoglessCurrentEnvironment(EnvironmentFoglessRecord *env);
// Blends the selected record toward the one after it by fraction and applies
// the blend. Ignored when no fog record is selected for the stage.
void fogSwitchToSolosky2(f32 fraction);

CurrentEnvironmentRecord *fogGetCurrentEnvironmentp(void);
f32 fogGetScaledFarFogIntensitySquared(void);
NearFogRecord *fogGetNearFogValuesP(void);

// The fog-on commands (colour, multiplier and offset, fog bit, alpha noise)
// and the fog-off command; nothing while fog is off. The mode is the room
// pass (0 opaque, 1 translucent), which writes the same commands.
Gfx *fogSetRenderFogColor(Gfx *gdl, s32 mode);
Gfx *fogRenderClearFogMode(Gfx *gdl);

// 1 when a position within radius of it lies in front of total fog.
s32 fogPositionIsVisibleThroughFog(const coord3d *pos, f32 radius);
// A prop's fog colour and alpha: 2 no fog applies, 1 fogged by colour->a,
// 0 fully fogged while distance fading is on (the caller skips the prop).
s32 fogGetPropDistColor(struct PropRecord *prop, rgba_f32 *colour);

// Rewrites the combiner and render-mode commands of a list in place through
// a CCRMLUT table: from first up to end, or with a null end up to the first
// end-of-list command.
void bgApplyDynamicCCRMLUT(Gfx *first, Gfx *end, s32 lut);
