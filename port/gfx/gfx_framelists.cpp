// The two set-up lists every frame calls at its head, before any view is
// drawn: the raster pipeline's defaults and the geometry mode of the world.
// Whatever a list drawn later changes (a model's culling, a menu's render
// mode, a sky's cycle type) is thus put back at the start of the next frame
// instead of leaking from one frame into the next.
#include "port_gfx_game.h"

#define DL_PIPE_SYNC 0xE7000000u
#define DL_OTHERMODE_H 0xBA000000u
#define DL_OTHERMODE_L 0xB9000000u
#define DL_CLEAR_GEOMETRY 0xB6000000u
#define DL_SET_GEOMETRY 0xB7000000u
#define DL_END 0xB8000000u

// Other-mode fields: shift << 8 | length.
#define OMH_CYCLE_TYPE (20u << 8 | 2u)
#define OMH_DETAIL (17u << 8 | 2u)
#define OMH_LEVEL_SELECT (16u << 8 | 1u)
#define OMH_TEXTURE_LOOKUP (14u << 8 | 2u)
#define OMH_TEXTURE_FILTER (12u << 8 | 2u)
#define OML_ALPHA_COMPARE (0u << 8 | 2u)
#define OML_RENDER_MODE (3u << 8 | 29u)

#define CYCLE_ONE 0u
#define FILTER_BILINEAR 0x2000u
// Opaque surfaces that compare with and write the depth buffer.
#define RENDER_OPAQUE_DEPTH 0x00552078u
// Combiner: the shaded vertex colour in both cycles.
#define COMBINE_SHADE_W0 0xFCFFFFFFu
#define COMBINE_SHADE_W1 0xFFFE793Cu

// Geometry-mode bits.
#define GEO_ZBUFFER 0x00000001u
#define GEO_SHADE 0x00000004u
#define GEO_SHADING_SMOOTH 0x00000200u
#define GEO_CULL_BACK 0x00002000u
#define GEO_ALL 0xFFFFFFFFu

Gfx dlFastPipelineSetup[] = {
    {DL_PIPE_SYNC, 0},
    {DL_OTHERMODE_H | OMH_CYCLE_TYPE, CYCLE_ONE},
    {DL_OTHERMODE_H | OMH_DETAIL, 0},
    {DL_OTHERMODE_H | OMH_LEVEL_SELECT, 0},
    {DL_OTHERMODE_H | OMH_TEXTURE_LOOKUP, 0},
    {DL_OTHERMODE_H | OMH_TEXTURE_FILTER, FILTER_BILINEAR},
    {DL_OTHERMODE_L | OML_ALPHA_COMPARE, 0},
    {DL_OTHERMODE_L | OML_RENDER_MODE, RENDER_OPAQUE_DEPTH},
    {COMBINE_SHADE_W0, COMBINE_SHADE_W1},
    {DL_END, 0},
};

Gfx dlZBufferGeometry[] = {
    {DL_CLEAR_GEOMETRY, GEO_ALL},
    {DL_SET_GEOMETRY, GEO_ZBUFFER | GEO_SHADE | GEO_SHADING_SMOOTH | GEO_CULL_BACK},
    {DL_END, 0},
};
