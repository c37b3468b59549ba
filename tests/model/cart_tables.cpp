/*
 * Reads a cartridge image, inflates its file-table data, and loads both into the game's global
 * tables or clears those tables again. The two buffers filled by the read are the input of the
 * apply step, where the file table must parse before anything else is loaded. The reset lets the
 * next test apply afresh.
 */
#include "model/cart_tables.h"

#include "game/files/file.h"
#include "game/model/image.h"
#include "romdata.h"
#include "rom/rom_bytes.h"
#include "romfile_convert.h"

#include <stdlib.h>
#include <string.h>

bool cartTablesRead(const char *path, std::vector<uint8_t> *cart, std::vector<uint8_t> *cdata) {
    *cart = readFileBytes(path);
    // Emptied before the size check, so a short image or a failed inflate leaves it empty and the
    // result is false.
    cdata->clear();
    if (cart->size() < ROM_MIN_SIZE) return false;
    uint32_t n = 0;
    uint8_t *cd = romdataCdataInflate(cart->data(), (uint32_t)cart->size(), &n);
    if (cd) cdata->assign(cd, cd + n);
    free(cd);
    return !cdata->empty();
}

bool cartTablesApply(std::vector<uint8_t> &cart, const std::vector<uint8_t> &cdata) {
    // The parse keeps the block as its table.
    uint8_t *block = (uint8_t *)calloc(ROM_CDATA_BUFSIZE, 1);
    if (!block) return false;
    memcpy(block, cdata.data(), cdata.size());
    if (!romdataFileTableParse(block, (uint32_t)cdata.size(), cart.data(), (uint32_t)cart.size())) return false;
    romdataApplyTablesTo(cart.data(), (uint32_t)cart.size());
    image_entries_load(); // the texture table, for the models' textures
    obInit();
    portAnimDataInit();
    return true;
}

void cartTablesReset(void) {
    romdataTablesReset();
    romfileBgForgetConverted();
    memset(file_resource_table, 0, sizeof file_resource_table);
    memset(resource_lookup_data_array, 0, sizeof resource_lookup_data_array);
    file_entry_max = FILE_TABLE_ROWS_AT_START;
    memset(g_Textures, 0, sizeof g_Textures);
}
