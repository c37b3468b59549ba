// The prop model table's rows: filled by the model loading.
#include "game/prop/objinit.h"

ItemModelFileRecord PitemZ_entries[PROP_MODEL_COUNT];
