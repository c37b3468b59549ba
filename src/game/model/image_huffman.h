// The Huffman tree that a texture's symbol weights define. The decoder builds
// it from the weights it reads and the test cartridge builder from the weights
// it writes, so both sides agree on every code. Plain code over stdint types,
// so that both include it.
#pragma once

#include <stdint.h>

#define HUFF_SLOTS 2048
// A weight at or above this is no live node.
#define HUFF_USED 9999
// A link at or above this (and not HUFF_NONE) is the leaf of symbol link - HUFF_LEAF.
#define HUFF_LEAF 10000
#define HUFF_NONE 0xFFFF

// Builds the tree in place over HUFF_SLOTS slots. weight holds the symbols'
// weights in [0, symbols) and HUFF_USED beyond; link0/link1 come back with the
// tree. Returns the root slot, -1 when fewer than two symbols carry a weight
// (a single symbol needs no bits), -2 when a parent finds no free slot (a
// malformed weight set).
static inline int32_t texHuffmanTree(uint16_t *weight, uint16_t *link0, uint16_t *link1, int32_t symbols) {
    for (int32_t k = 0; k < HUFF_SLOTS; k++) link0[k] = link1[k] = HUFF_NONE;
    int32_t used = symbols; // slots at or above never hold a live weight
    int32_t root = -1;
    for (;;) {
        uint32_t wa = HUFF_USED, wb = HUFF_USED;
        int32_t a = -1, b = -1;
        for (int32_t k = 0; k < used; k++) {
            const uint32_t w = weight[k];
            if (w < wa) {
                if (wb >= wa) {
                    wb = w;
                    b = k;
                } else {
                    wa = w;
                    a = k;
                }
            } else if (w < wb) {
                wb = w;
                b = k;
            }
        }
        if (wa >= HUFF_USED || wb >= HUFF_USED) break;
        uint16_t merged = (uint16_t)(wa + wb);
        if (merged == 0) merged = 1;
        weight[a] = weight[b] = HUFF_USED;
        int32_t parent;
        if (link0[a] == HUFF_NONE) {
            parent = a;
            link0[a] = (uint16_t)(a + HUFF_LEAF);
            link1[a] = link0[b] == HUFF_NONE ? (uint16_t)(b + HUFF_LEAF) : (uint16_t)b;
        } else if (link0[b] == HUFF_NONE) {
            parent = b;
            link0[b] = (uint16_t)(b + HUFF_LEAF);
            link1[b] = (uint16_t)a;
        } else {
            parent = -1;
            for (int32_t k = 0; k < HUFF_SLOTS; k++) {
                if (link0[k] == HUFF_NONE && weight[k] >= HUFF_USED) {
                    parent = k;
                    break;
                }
            }
            if (parent < 0) return -2;
            link0[parent] = (uint16_t)a;
            link1[parent] = (uint16_t)b;
            if (parent >= used) used = parent + 1;
        }
        weight[parent] = merged;
        root = parent;
    }
    return root;
}
