// The prop model table (see propmodels.h): its rows are filled from the
// shared file names and scales before anything reads them.
#include "game/prop/propmodels.h"

#include "game/files/file.h"
#include "game/model/modelfile.h"
#include "game/prop/autogun.h"
#include "game/prop/door.h"
#include "game/prop/monitor.h"
#include "game/prop/weaponobj.h"
#include "romdata.h"
#include "port_console.h"

#include <string.h>

static ModelFileHeader sHeaders[PROP_MODEL_ROWS];

ItemModelFileRecord PitemZ_entries[PROP_MODEL_ROWS];

// The table is filled from the shared rows before anything reads it.
static void propModelsFill(void) {
    if (PitemZ_entries[0].header) return;
    for (s32 i = 0; i < PROP_MODEL_ROWS; i++) {
        // Prop model files carry no skeleton, switches or textures of their
        // own; one matrix places the whole model. Sizes come from their own
        // rows.
        sHeaders[i] = {};
        sHeaders[i].numMatrices = 1;
        PitemZ_entries[i] = {&sHeaders[i], kPropModelFileRows[i].filename, kPropModelFileRows[i].scale};
    }
    for (const PropModelRadiusRow &r : kPropModelRadii) sHeaders[r.model].BoundingVolumeRadius = r.radius;
    // The consoles' files start with a switch word per screen.
    sHeaders[PROP_MODEL_CONSOLE_ONE].Skeleton = &skeleton_console_one_screen;
    sHeaders[PROP_MODEL_CONSOLE_ONE].numSwitches = 1;
    sHeaders[PROP_MODEL_CONSOLE_FOUR].Skeleton = &skeleton_console_four_screen;
    sHeaders[PROP_MODEL_CONSOLE_FOUR].numSwitches = 4;
    // The mechanisms' and the tank's files start with their switch words; their parts
    // turn with matrices of their own.
    for (const PropModelJointRow &r : kPropModelJoints) {
        sHeaders[r.model].numSwitches = r.switches;
        sHeaders[r.model].numMatrices = r.matrices;
    }
    sHeaders[PROP_MODEL_CCTV].Skeleton = &skeleton_cctv;
    // The sidearm's switches 0 and 2 hold its muzzle flash.
    sHeaders[PROP_MODEL_SIDEARM].Skeleton = &skeleton_prop_weapon;
    for (const PropModelSkeletonRow &r : kPropModelDoors) {
        ModelSkeleton *skel = r.skeleton == PROP_SKELETON_EYELID_DOOR ? &skeleton_eyelid_door
                              : r.skeleton == PROP_SKELETON_IRIS_DOOR ? &skeleton_iris_door
                                                                      : &skeleton_door;
        sHeaders[r.model].Skeleton = skel;
    }
}

s32 modelLoad(s32 model) {
    propModelsFill();
    if (model < 0 || model >= PROP_MODEL_ROWS) {
        portConLogf("modelLoad: BAD modelid=%d header=%p (table 0..%d)\n", model, (void *)nullptr,
                    PROP_MODEL_ROWS - 1);
        return 0;
    }
    ModelFileHeader *header = PitemZ_entries[model].header;
    if (header->RootNode) return 0;
    // A name the image lacks would load whatever the file table's first row
    // holds: such a model stays empty for the stage, and its objects are
    // left out as having no model.
    const s32 index = fileGetIndex(PitemZ_entries[model].filename);
    if (index <= 0 || !romdataFileServed(index)) {
        portConLogf("qv: modelLoad: %s (model id %d) is not in the ROM image - no model this stage\n",
                    PitemZ_entries[model].filename, model);
        header->RootNode = &s_portEmptyModelNode;
        return 0;
    }
    fileLoad(header, PitemZ_entries[model].filename);
    if (header->RootNode && header->RootNode != &s_portEmptyModelNode) modelCalculateRwDataLen(header);
    return 1;
}

ModelFileHeader *propModelHeader(s32 model) {
    propModelsFill();
    if (model < 0 || model >= PROP_MODEL_ROWS) return nullptr;
    ModelFileHeader *header = PitemZ_entries[model].header;
    if (!header || !header->RootNode || header->RootNode == &s_portEmptyModelNode) return nullptr;
    return header;
}

void setupPropModelsForget(void) {
    propModelsFill();
    for (ModelFileHeader &h : sHeaders) {
        h.RootNode = nullptr;
        h.Switches = nullptr;
        h.Textures = nullptr;
        h.isLoaded = 0;
    }
}
