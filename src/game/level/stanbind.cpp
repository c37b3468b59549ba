// The collision-tile step of a stage load: the stage's stan file is loaded
// into the stage bank, logged and bound.
#include "game/level/stan.h"

#include "game/files/file.h"
#include "game/files/rzip.h"
#include "game/level/stan_internal.h"
#include "memp.h"
#include "port_console.h"
#include "romdata.h"
#include "romfile_convert.h"

#include <stdio.h>
#include <string.h>

// A stan file that the image's directory holds but that the file table does
// not serve, because its name is not of the stan class (the test stage's
// "TbgxZ"), and that no linked copy replaces: read from the image into the
// stage bank and converted as a served one is. Null when the image lacks it
// or it does not convert.
static StandFile *stanLoadFromImage(const char *name, u32 *size) {
    s32 r = romdataFileIndex(name);
    const romfile *f = r > 0 ? romdataFile(r) : nullptr;
    u32 imageSize = 0;
    const u8 *image = romdataTablesImage(&imageSize);
    if (!f || !image || f->size == 0 || f->romofs > imageSize || f->size > imageSize - f->romofs) return nullptr;
    const u8 *src = image + f->romofs;
    u32 cap = mempGetBankSizeLeft(MEMPOOL_STAGE);
    u8 *buf = (u8 *)mempAllocBytesInBank(cap, MEMPOOL_STAGE);
    if (!buf) return nullptr;
    u32 n = 0;
    if (f->compressed) {
        n = decompressdataBounded(src, f->size, buf, cap);
    } else if (f->size <= cap) {
        memcpy(buf, src, f->size);
        n = f->size;
    }
    mempAddEntryOfSizeToBank(buf, (n + 15u) & ~15u, MEMPOOL_STAGE);
    if (n == 0 || !romfileStanConvert(buf, n, name, nullptr)) return nullptr;
    *size = n;
    return (StandFile *)buf;
}

StandFile *stanBindStageFile(s32 levelid, const char *name) {
    s32 index = name ? fileGetIndex(name) : 0;
    // Converted files come from the image, whose load gives their size; a
    // linked copy is bound through its packed copy.
    bool converted = index > 0 && romdataFileServed(index);
    StandFile *file = nullptr;
    u32 size = 0;
    // A row neither in the image nor linked in has nothing to load: loading
    // it would only take the rest of the bank.
    if (index > 0 && (converted || file_resource_table[index].hw_address)) {
        file = (StandFile *)_fileIndexLoadToBank(index, FILELOADMETHOD_UNK2, 0, MEMPOOL_STAGE);
        if (file && converted) size = resource_lookup_data_array[index].poolRemaining;
    } else if (name) {
        file = stanLoadFromImage(name, &size);
        converted = file != nullptr;
    }
    printf("qv: load_bg_file levelid=%d stan=%s hdr=%p first=%08x\n", levelid, name ? name : "(null)", (void *)file,
           file ? (u32)(uintptr_t)file->ptr_firstroom : 0u);
    fflush(stdout);
    // A file the converter refused keeps its stored offsets: its first-tile
    // field is then no address inside it.
    u8 *first = file ? (u8 *)file->ptr_firstroom : nullptr;
    if (!file || (converted && (size < 12 || first < (u8 *)file + 12 || first >= (u8 *)file + size))) {
        portConLogf("qv: stan: %s: no usable collision tiles (%u bytes)\n", name ? name : "(null)", size);
        stanLoadFile(nullptr);
        return nullptr;
    }
    stanBindFileWithin(file, converted ? (u8 *)file + size : nullptr, converted);
    return file;
}
