// The gun texture audit (QV_GUN_AUDIT): the texture rows of six gun files
// as they load, and the display lists of one of them, on standard error.
#include "game/player/gun.h"

#include "game/files/file.h"
#include "game/model/image.h"
#include "game/model/modelfile.h"
#include "game/model/modeltypes.h"
#include "game/player/items.h"
#include "romdata.h"

#include <stdio.h>
#include <string.h>

#define GA_FILES 6
#define GA_DL_FILE 4          // the file whose lists are dumped too
#define GA_DL_MAX 40          // lists dumped
#define GA_DL_COMMANDS_MAX 96 // commands of one list
#define GA_END_OPCODE 0xB8u

static const char *const kAuditFiles[GA_FILES] = {"Gak47Z", "GlaserZ", "GgrenadelaunchZ",
                                                  "GwppkZ", "Gm16Z",   "Gfnp90Z"};

// The item header record of a gun file, by name; null when no item names it.
static ModelFileHeader *gaHeaderRecord(const char *name) {
    for (s32 i = 0; i < ITEM_IDS_MAX; i++) {
        const GunModelFileRecord &r = gitem_structs[i];
        if (r.item_file_name && strcmp(r.item_file_name, name) == 0)
            return get_ptr_weapon_model_header_line(i);
    }
    return nullptr;
}

static void gaTexture(const ModelFileTextures *row, s32 i) {
    const u32 word = row->TextureID;
    const bool embedded = word >> 24 == MODEL_SEGMENT_BASE >> 24;
    const bool raw = !embedded && word <= MODEL_TEXTURE_RESOLVED_MIN;
    // A loaded row holds the data's address: the pool record holding it
    // names the texture.
    s32 offset = 0;
    const tex *t = raw || embedded ? nullptr : texRecordHolding((const void *)(uintptr_t)word, &offset);
    // Otherwise the number is the half-word 8 bytes in front of the data (the
    // blank texture of a failed load has one that matches no record).
    const s32 id = t                 ? (s32)t->texturenum
                   : raw || embedded ? (s32)(word & 0xFFFF)
                                     : (s32) * (const u16 *)(uintptr_t)(word - 8);
    fprintf(stderr, "gunaudit:   tex[%02d] id=%4d %ux%u tiles=%u depth=%u -> %08x%s", i, id, row->Width,
            row->Height, row->MipMapTiles, row->RenderDepth, word, raw ? "  UNCONVERTED" : "");
    if (t && t->data) {
        const u32 *w = (const u32 *)t->data;
        fprintf(stderr, " pool %ux%u fmt=%u size=%u levels=%u pal=%u words=%08x %08x", t->width, t->height,
                t->gbiformat, t->depth, t->maxlod, t->lutmodeindex, w[0], w[1]);
    }
    fputc('\n', stderr);
}

static void gaDisplayLists(ModelFileHeader *h) {
    ModelNode *node = nullptr;
    Gfx *dl = nullptr;
    for (s32 n = 0; n < GA_DL_MAX; n++) {
        Gfx *list = modelIterateDisplayLists(h, &node, &dl);
        if (!list) break;
        s32 len = 0;
        while (len < GA_DL_COMMANDS_MAX && list[len].w0 >> 24 != GA_END_OPCODE)
            len++;
        if (len < GA_DL_COMMANDS_MAX) len++;
        fprintf(stderr, "m16 dl%02d op=%02x len=%d\n", n, list[0].w0 >> 24, len);
        for (s32 k = 0; k < len; k++)
            fprintf(stderr, "  %08x %08x\n", list[k].w0, list[k].w1);
    }
}

void portGunTexAudit(void) {
    for (s32 f = 0; f < GA_FILES; f++) {
        const char *name = kAuditFiles[f];
        ModelFileHeader *record = gaHeaderRecord(name);
        ModelFileHeader h = record ? *record : ModelFileHeader{};
        fprintf(stderr, "gunaudit: ==== %s numtextures=%d ====\n", name, h.numtextures);
        // A file the image lacks is not loaded: the table's first row would
        // stand in for it.
        const s32 index = fileGetIndex(name);
        if (!record || index <= 0 || !romdataFileServed(index)) continue;
        h.RootNode = nullptr;
        h.Switches = nullptr;
        h.Textures = nullptr;
        h.isLoaded = 0;
        fileLoad(&h, name);
        if (!modelPtrUsable(h.RootNode) || h.RootNode == &s_portEmptyModelNode) continue;
        for (s32 i = 0; i < h.numtextures; i++)
            gaTexture(&h.Textures[i], i);
        if (f == GA_DL_FILE) gaDisplayLists(&h);
    }
    fflush(stderr);
}
