// The test cartridge's tables applied over the memory banks as they stand:
// the file table, the converted segments, the texture table, the object and
// animation data. Shared by the model tests and the benchmarks that need the
// cartridge's animation records.
#pragma once

#include <stdint.h>

#include <vector>

// The cartridge image and its inflated file-table data; false when the
// image is missing or too small.
bool cartTablesRead(const char *path, std::vector<uint8_t> *cart, std::vector<uint8_t> *cdata);
// Parses the file table and applies it (what the steps print goes to the
// process's output); false when the table does not parse.
bool cartTablesApply(std::vector<uint8_t> &cart, const std::vector<uint8_t> &cdata);
// Forgets the applied tables.
void cartTablesReset(void);
