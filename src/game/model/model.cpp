// Models and animation (minimal: no model or animation is loaded yet, so the
// set-up steps have nothing to prepare).
#include "game/model/model.h"

void casingsInit(void) {}
void alloc_load_expand_ani_table(void) {}
void reset_counter_rand_body_head(void) {}
void set_gu_scale(void) {}
void null_init_main_1(void) {}
