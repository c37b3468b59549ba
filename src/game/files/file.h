// The game's file table and its loaders: files are found by name, loaded by
// number into a memory bank or a caller's buffer, inflated on the way and
// handed to the ROM loader's fix-ups after every load.
#pragma once

#include "console/os.h"

// Rows of the table; rows in use at start (row 0 has no name).
#define FILE_TABLE_ROWS 736
#define FILE_TABLE_ROWS_AT_START 727

typedef struct fileentry {
    s32 index;
    const char *filename;
    // The file's stored bytes: inside the ROM image once served, else null.
    u8 *hw_address;
} fileentry;

typedef struct resource_lookup_data_entry {
    u32 rom_size;      // stored (compressed) size; set when the row is served
    u32 poolRemaining; // size of the data after the last load; 0 before
    u32 pc_size;       // size announced by the development host (none here)
    u32 rom_remaining; // size of the buffer used by the last load
    u8 loaded_bank;    // bank of the last unconverted bank load, 0 = none
    u8 unk_11;
    u16 reserved;
} resource_lookup_data_entry;

typedef enum FILELOADMETHOD {
    FILELOADMETHOD_EXTRAMEM = 0, // inflate, keep the whole allocation
    FILELOADMETHOD_DEFAULT = 1,  // inflate, shrink the allocation to the data
    FILELOADMETHOD_UNK2 = 2,     // as the default
} FILELOADMETHOD;

extern fileentry file_resource_table[FILE_TABLE_ROWS];
extern resource_lookup_data_entry resource_lookup_data_array[FILE_TABLE_ROWS];
extern s32 file_entry_max;

// Once, when the game initialises its memory banks: clears the load records
// and serves the table from the ROM image.
void obInit(void);
// Names the rows after the ROM image's directory, whose rows are the game's
// own file list in the game's own order; rows already named are kept.
void fileTableTakeRomNames(void);

// The first row from 1 whose name equals resname, or 0.
s32 fileGetIndex(const char *resname);

// Load into a new allocation of the bank; the allocation's address.
void *fileIndexLoadToBank(s32 index, s32 loadMethod, u32 size, u8 bank);
void *_fileNameLoadToBank(const char *filename, s32 loadMethod, u32 size, u8 bank);
void *_fileIndexLoadToBank(s32 index, s32 loadMethod, u32 size, u8 bank);
// Load into the caller's buffer of bytes bytes (0: copy the stored bytes
// unchanged); the buffer.
void *fileIndexLoadToAddr(s32 index, s32 loadMethod, u8 *ptrdata, u32 bytes);
void *_fileNameLoadToAddr(const char *filename, s32 loadMethod, u8 *ptrdata, u32 size);
void *_fileIndexLoadToAddr(s32 index, s32 loadMethod, u8 *ptrdata, u32 bytes);

// A bg file's stored bytes (inside the ROM image when served).
u8 *obGetBGFileData(const char *bgname);
// Copies len bytes of a bg file. offset is V - 0x0F000000, where V is either
// 0x0F000000 + a position in the file or the address of bytes already in
// memory, whose 32-bit words are then copied byte-reversed.
void obLoadBGFileBytesAtOffset(const char *bgname, u8 *target, s32 offset, u32 len);

u32 obGetFileRomSize(s32 index);
u32 get_rom_remaining_buffer_for_index(s32 index);
u32 get_pc_remaining_buffer_for_index(s32 index);
u32 get_pc_buffer_remaining_value(const char *name);
// Records size as the file's data size; with reallocate also resizes the
// newest allocation of bank 4 (at ptr) to it.
void fileSetSize(s32 filenum, void *ptr, u32 size, s32 reallocate);

// Forget loads when banks are reset.
void obBlankResourcesLoadedInBank(u8 bank);
void obBlankResourcesInBank5(void);

void removed_handle_filetable_entry(void);
void removed_loop_handle_filetable_entries(void);
void removed_loop_filetableentries(void);
