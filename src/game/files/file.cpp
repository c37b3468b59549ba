// The game's file table and its loaders.
//
// The table's names are the game's own file list. That list is the ROM
// image's directory, row for row (index, name, order), so the rows are named
// from it when the game initialises its files; served rows then point into
// the image.
#include "file.h"

#include "deb.h"
#include "indycomm.h"
#include "memp.h"
#include "port_hwload.h"
#include "romdata.h"
#include "rom.h"
#include "rzip.h"

#include <stdio.h>
#include <string.h>

// The console form of a position in a bg file, and where memory begins.
#define FILE_BG_SEGMENT_BASE 0x0F000000u
#define FILE_MEMORY_BASE 0x10000000u

static u32 fileAlign8(u32 n) { return (n + 7u) & ~7u; }
static u32 fileAlign16(u32 n) { return (n + 15u) & ~15u; }

fileentry file_resource_table[FILE_TABLE_ROWS];
resource_lookup_data_entry resource_lookup_data_array[FILE_TABLE_ROWS];
s32 file_entry_max = FILE_TABLE_ROWS_AT_START;

// Something for the debug registry to point at.
static s32 ob_c_debug;

static bool fileIndexValid(s32 index) { return index >= 0 && index < FILE_TABLE_ROWS; }

void fileTableTakeRomNames(void) {
    const int count = romdataFileCount();
    if (count <= 0) return;
    const int rows = count < FILE_TABLE_ROWS ? count : FILE_TABLE_ROWS;
    for (int i = 1; i < rows; i++) {
        fileentry *fe = &file_resource_table[i];
        fe->index = i;
        if (!fe->filename) fe->filename = romdataFile(i)->name;
    }
    file_entry_max = rows;
}

void obInit(void) {
    for (s32 i = 0; i < FILE_TABLE_ROWS; i++) file_resource_table[i].index = i;
    for (s32 i = 1; i < file_entry_max && i < FILE_TABLE_ROWS; i++) {
        resource_lookup_data_entry *rl = &resource_lookup_data_array[i];
        rl->rom_size = 0;
        rl->poolRemaining = 0;
        rl->pc_size = 0;
        rl->rom_remaining = 0;
    }
    fileTableTakeRomNames();
    romdataFilesApply();
    debTryAdd(&ob_c_debug, "ob_c_debug");
}

s32 fileGetIndex(const char *resname) {
    if (resname) {
        for (s32 i = 1; i < file_entry_max && i < FILE_TABLE_ROWS; i++) {
            const char *name = file_resource_table[i].filename;
            if (name && strcmp(name, resname) == 0) return i;
        }
    }
    printf("qv: fileGetIndex MISS \"%s\" (searched 1..%d)\n", resname ? resname : "(null)", file_entry_max - 1);
    if (!resname || file_entry_max >= FILE_TABLE_ROWS) return 0;
    // The development host may know the file; none is ever connected here.
    const s32 row = file_entry_max++;
    u32 hostSize = 0;
    if (!indycommHostCheckFileExists(resname, &hostSize)) return 0;
    fileentry *fe = &file_resource_table[row];
    fe->index = row;
    fe->filename = resname;
    fe->hw_address = nullptr;
    resource_lookup_data_array[row].pc_size = fileAlign16(hostSize);
    return row;
}

// Inflates the row's stored bytes within one buffer: they are copied to its
// end and inflated from there towards its start. poolRemaining receives the
// data's size, 0 when nothing could be loaded.
static void load_resource(s32 index, u8 *buf, u32 bytes) {
    fileentry *fe = &file_resource_table[index];
    resource_lookup_data_entry *rl = &resource_lookup_data_array[index];
    if (!fe->hw_address) {
        indycommHostLoadFile(fe->filename ? fe->filename : "", buf);
        rl->poolRemaining = 0;
        return;
    }
    const u32 stored = rl->rom_size;
    const u32 room = fileAlign8(stored);
    if (room < stored || bytes < room || bytes - room < 8) {
        rl->poolRemaining = 0;
        return;
    }
    u8 *at = buf + bytes - room;
    romCopy(at, fe->hw_address, stored);
    if (stored < 2 || at[0] != 0x11 || at[1] != 0x72) {
        // Stored as is in the image: nothing to inflate.
        memmove(buf, at, stored);
        rl->poolRemaining = stored;
        return;
    }
    rl->poolRemaining = decompressdataBounded(at, stored, buf, bytes);
}

void *fileIndexLoadToBank(s32 index, s32 loadMethod, u32 size, u8 bank) {
    portHwNoteFile(index);
    if (!fileIndexValid(index)) {
        printf("qv: fileIndexLoadToBank: NO LINKED DATA for file index %d (bank %d)\n", index, bank);
        return nullptr;
    }
    fileentry *fe = &file_resource_table[index];
    resource_lookup_data_entry *rl = &resource_lookup_data_array[index];
    const bool served = romdataFileServed(index) != 0;
    if (fe->hw_address && !served) return fe->hw_address;
    if (!fe->hw_address) printf("qv: fileIndexLoadToBank: NO LINKED DATA for file index %d (bank %d)\n", index, bank);

    u8 *buf;
    if (loadMethod <= FILELOADMETHOD_UNK2) {
        u32 bytes;
        if (rl->poolRemaining) {
            bytes = rl->poolRemaining + (served ? fileAlign8(rl->rom_size) : 0);
        } else {
            bytes = mempGetBankSizeLeft(bank);
        }
        buf = (u8 *)mempAllocBytesInBank(bytes, bank);
        if (!buf) return nullptr;
        rl->poolRemaining = bytes;
        rl->rom_remaining = bytes;
        load_resource(index, buf, bytes);
        romdataFilePreprocess(index, buf, rl->poolRemaining);
        if (loadMethod != FILELOADMETHOD_EXTRAMEM) mempAddEntryOfSizeToBank(buf, rl->poolRemaining, bank);
    } else {
        const u32 bytes = rl->poolRemaining ? rl->poolRemaining : rl->rom_size ? rl->rom_size : rl->pc_size;
        buf = (u8 *)mempAllocBytesInBank(bytes, bank);
        if (!buf) return nullptr;
        const u32 copied = rl->rom_size < bytes ? rl->rom_size : bytes;
        if (fe->hw_address && copied) romCopy(buf, fe->hw_address, copied);
        romdataFilePreprocess(index, buf, copied);
        if (size == 0) rl->loaded_bank = bank;
    }
    return buf;
}

void *_fileNameLoadToBank(const char *filename, s32 loadMethod, u32 size, u8 bank) {
    return fileIndexLoadToBank(fileGetIndex(filename), loadMethod, size, bank);
}

void *_fileIndexLoadToBank(s32 index, s32 loadMethod, u32 size, u8 bank) {
    return fileIndexLoadToBank(index, loadMethod, size, bank);
}

void *fileIndexLoadToAddr(s32 index, s32 loadMethod, u8 *ptrdata, u32 bytes) {
    portHwNoteFile(index);
    if (!fileIndexValid(index)) return ptrdata;
    fileentry *fe = &file_resource_table[index];
    resource_lookup_data_entry *rl = &resource_lookup_data_array[index];
    const bool served = romdataFileServed(index) != 0;
    if (fe->hw_address && !served) return fe->hw_address;
    if (served && rl->poolRemaining == 0) rl->poolRemaining = rl->rom_size ? rl->rom_size : rl->pc_size;

    u32 fixBytes;
    if (loadMethod <= FILELOADMETHOD_UNK2 && bytes != 0) {
        rl->rom_remaining = bytes;
        load_resource(index, ptrdata, bytes);
        fixBytes = rl->poolRemaining;
    } else {
        if (loadMethod <= FILELOADMETHOD_UNK2) rl->rom_remaining = bytes;
        // A copy of the stored bytes, as they lie in the image. With a buffer
        // size, never more than the buffer holds.
        const u32 copied = bytes && rl->rom_size > bytes ? bytes : rl->rom_size;
        if (fe->hw_address && copied) romCopy(ptrdata, fe->hw_address, copied);
        // poolRemaining may still hold the size an earlier load inflated the
        // file to: the fix-up must not run past what this copy put there.
        const u32 have = fe->hw_address ? copied : 0;
        fixBytes = rl->poolRemaining < have ? rl->poolRemaining : have;
    }
    romdataFilePreprocess(index, ptrdata, fixBytes);
    return ptrdata;
}

void *_fileNameLoadToAddr(const char *filename, s32 loadMethod, u8 *ptrdata, u32 size) {
    return fileIndexLoadToAddr(fileGetIndex(filename), loadMethod, ptrdata, size);
}

void *_fileIndexLoadToAddr(s32 index, s32 loadMethod, u8 *ptrdata, u32 bytes) {
    return fileIndexLoadToAddr(index, loadMethod, ptrdata, bytes);
}

// [addr, addr + len) lies wholly inside memory that holds game files: the
// ROM image (served files) or the bank arena (loaded copies). The rest of the
// program image holds no file, so a bg table pointing there is hostile.
static bool fileInKnownMemory(u32 addr, u32 len) {
    const u64 from = addr, to = (u64)addr + len;
    u32 romSize = 0;
    const u8 *rom = romdataTablesImage(&romSize);
    if (rom && from >= (uintptr_t)rom && to <= (u64)(uintptr_t)rom + romSize) return true;
    const MemoryPool *all = &g_mempPools[MEMPOOL_TOTAL];
    return all->start && from >= (uintptr_t)all->start && to <= (u64)(uintptr_t)all->end;
}

u8 *obGetBGFileData(const char *bgname) { return file_resource_table[fileGetIndex(bgname)].hw_address; }

void obLoadBGFileBytesAtOffset(const char *bgname, u8 *target, s32 offset, u32 len) {
    const s32 index = fileGetIndex(bgname);
    portHwNoteLoad(len, 1);
    const u32 v = (u32)offset + FILE_BG_SEGMENT_BASE;
    if (v >= FILE_BG_SEGMENT_BASE && v < FILE_MEMORY_BASE) {
        const fileentry *fe = &file_resource_table[index];
        const u32 pos = (u32)offset;
        // A served file's bytes end where its stored size ends.
        if (!fe->hw_address ||
            (romdataFileServed(index) && (u64)pos + len > resource_lookup_data_array[index].rom_size)) {
            printf("qv: obLoadBGFileBytesAtOffset: %s: 0x%X + %u is outside the file - nothing copied\n",
                   bgname ? bgname : "(null)", pos, len);
            return;
        }
        romCopy(target, fe->hw_address + pos, len);
        return;
    }
    if (v >= FILE_MEMORY_BASE) {
        // Bytes already in memory, in the console's order: reverse each word.
        // The address comes from the bg file's tables, so it must lie in
        // memory that holds game files: the ROM image or the bank arena.
        const u8 *from = (const u8 *)(uintptr_t)v;
        if (!fileInKnownMemory(v, len & ~3u)) {
            printf("qv: obLoadBGFileBytesAtOffset: %s: address 0x%X + %u lies outside the ROM image and the banks - "
                   "nothing copied\n",
                   bgname ? bgname : "(null)", v, len);
            return;
        }
        for (u32 i = 0; i + 4 <= len; i += 4) {
            target[i + 0] = from[i + 3];
            target[i + 1] = from[i + 2];
            target[i + 2] = from[i + 1];
            target[i + 3] = from[i + 0];
        }
    }
}

u32 obGetFileRomSize(s32 index) { return fileIndexValid(index) ? resource_lookup_data_array[index].rom_size : 0; }

u32 get_rom_remaining_buffer_for_index(s32 index) {
    return fileIndexValid(index) ? resource_lookup_data_array[index].rom_remaining : 0;
}

u32 get_pc_remaining_buffer_for_index(s32 index) {
    return fileIndexValid(index) ? resource_lookup_data_array[index].poolRemaining : 0;
}

u32 get_pc_buffer_remaining_value(const char *name) {
    return resource_lookup_data_array[fileGetIndex(name)].poolRemaining;
}

void fileSetSize(s32 filenum, void *ptr, u32 size, s32 reallocate) {
    if (!fileIndexValid(filenum)) return;
    resource_lookup_data_array[filenum].poolRemaining = size;
    resource_lookup_data_array[filenum].rom_remaining = size;
    if (reallocate) mempAddEntryOfSizeToBank(ptr, size, MEMPOOL_STAGE);
}

void obBlankResourcesLoadedInBank(u8 bank) {
    for (s32 i = 1; i < file_entry_max && i < FILE_TABLE_ROWS; i++) {
        resource_lookup_data_entry *rl = &resource_lookup_data_array[i];
        if (rl->loaded_bank <= bank) rl->loaded_bank = 0;
        // The next stage sizes its buffers afresh.
        if (bank == MEMPOOL_STAGE) rl->poolRemaining = 0;
    }
}

void obBlankResourcesInBank5(void) {
    for (s32 i = 1; i < file_entry_max && i < FILE_TABLE_ROWS; i++) {
        resource_lookup_data_entry *rl = &resource_lookup_data_array[i];
        if (rl->loaded_bank <= MEMPOOL_ME) rl->loaded_bank = 0;
    }
}

void removed_handle_filetable_entry(void) {}
void removed_loop_handle_filetable_entries(void) {}
void removed_loop_filetableentries(void) {}
