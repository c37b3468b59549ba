// Light fixtures: the runs of a room's display list drawn with one light
// texture, registered while the texture rewriter expands the list. A shot
// that hits one darkens the hit triangle and the fixture's triangles near
// it and sheds glass shards; darkened vertices are remembered per room so a
// reloaded room comes back dark. Main thread only.
#pragma once

#include "console/gbi.h"
#include "console/os.h"
#include "game/model/vertex.h"

#define LIGHT_FIXTURE_MAX 200
#define LIGHT_DARKENED_MAX 1024
// current_light_fixture_slot while no fixture is open.
#define LIGHT_FIXTURE_NONE LIGHT_FIXTURE_MAX

typedef struct s_lightfixture {
    s16 room_index; // 0 = free entry
    s16 RESERVED;
    Gfx *ptr_start_pertinent_DL; // first command of the run
    Gfx *ptr_end_pertinent_DL;   // the command after the run
} s_lightfixture;

typedef struct s_darkened_light {
    u16 room_index; // 0 = unused
    u16 vtx_index;  // index in the room's vertex array
} s_darkened_light;

extern s_lightfixture light_fixture_table[LIGHT_FIXTURE_MAX];
// A ring: the oldest entries are overwritten once it wraps.
extern s_darkened_light darkened_light_table[LIGHT_DARKENED_MAX];
extern s32 cur_entry_darkened_light_table;
extern s16 current_light_fixture_room;
extern s16 current_light_fixture_slot;

// The light texture of the fixture being registered.
extern s32 g_LightDbgTexnum;
// Raised while a room's list is expanded at load; the list being written
// and whether it is the room's primary one (for the fixture trace).
extern s32 g_LightDbgRoomLoad;
extern Gfx *g_LightDbgListBase;
extern s32 g_LightDbgListPrimary;

// Stage load: frees every fixture and every darkened entry.
void lightFixtureInitTables(void);
s32 check_if_imageID_is_light(s32 imageId);
// Frees the room's fixtures and makes it the room for new ones.
void clear_light_fixturetable_in_room(s32 room);
// Opens a fixture at the position in the first free entry / closes the open
// one there.
void lightFixtureEntryBegin(Gfx *at);
void lightFixtureEntryEnd(Gfx *at);
// A shot hit triangle kind (0 one-triangle command, 1..4 a triangle of a
// four-triangle command) of the command in the room.
void lightFixtureBreak(Gfx *tri, s32 kind, s32 room);
// Re-applies the remembered darkening to the room's freshly loaded vertices.
void redarken_lights_in_room(s32 room);
void darken_triangle_in_room(Gfx *tri, s32 kind, s32 room);
void darken_vertex_in_room(Vertex *vtx, s32 room);
s32 darkened_light_table_contains_vertex(Vertex *vtx, s32 room);
// How many of the triangle's vertices are remembered (0..3).
s32 darkened_light_table_contains_triangle(Gfx *tri, s32 kind, s32 room);
// 1 when a remembered vertex of the room lies within levelscale x 100
// (summed absolute differences) of the coordinates.
s32 lightIsCoordNearDarkenedVertex(s16 x, s16 y, s16 z, s32 room);
// The triangle's three vertex indices; its three vertices' coordinates.
void extract_vertex_indices_from_triangle(const Gfx *tri, s32 kind, s32 idx[3]);
// 0 when the triangle's vertices cannot be found in the room.
s32 extract_vertex_coords_from_triangle(Gfx *tri, s32 kind, s32 room, s16 coords[3][3]);
