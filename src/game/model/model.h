// Models and animation (minimal: the one-time set-up steps of the game's
// initialisation).
#pragma once

// Shell casings, the animation table, the random body/head counters and the
// matrix scale; run once in this order among the game's initialisation steps.
void casingsInit(void);
void alloc_load_expand_ani_table(void);
void reset_counter_rand_body_head(void);
void set_gu_scale(void);
void null_init_main_1(void);
