// The xorshift generator that draws the damage of the hostile-file and fuzz
// runs: the same seed gives the same damage on every machine.
#pragma once

#include <stdint.h>

struct DamageRng {
    uint32_t s;
    explicit DamageRng(uint32_t seed) : s(seed ? seed : 1) {}
    uint32_t next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
    uint32_t below(uint32_t n) { return n ? next() % n : 0; }
};
