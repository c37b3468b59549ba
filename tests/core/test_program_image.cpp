// The program's image: loaded at or above 0x10000000 (smaller values are
// console segment addresses), the game's maths kept out of its exports, and
// the game library's static data gathered into the two rollback spans.
#include <gtest/gtest.h>

#include "game/core/frametiming.h"
#include "game/files/savefile.h"
#include "audiomgr.h"
#include "console/libaudio.h"
#include "mainproc.h"
#include "pcsched.h"

#include <elf.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

// Checks the linked result from two sides. Three tests read the program file at QV_PROGRAM_PATH
// into memory and walk its ELF headers, while the fourth compares addresses of globals in the
// running test process with the boundary symbols declared here. Those symbols matter only for
// their addresses, not for what is stored there. The symbol tests go from the section headers to
// the dynamic symbol table and from there to its linked string table. ELF structures are copied
// out with memcpy, since an offset in the byte buffer need not be aligned for them.
extern "C" char gsDataBegin[], gsDataEnd[], gsBssBegin[], gsBssEnd[];

// Returns an empty vector when the file cannot be opened. Callers assert a minimum size before
// they parse, which turns that into a test failure.
static std::vector<unsigned char> readFile(const char *path) {
    std::vector<unsigned char> bytes;
    FILE *f = fopen(path, "rb");
    if (!f) return bytes;
    unsigned char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
    fclose(f);
    return bytes;
}

TEST(ProgramImage, EveryLoadableSegmentLiesAtOrAbove0x10000000) {
    std::vector<unsigned char> elf = readFile(QV_PROGRAM_PATH);
    ASSERT_GE(elf.size(), sizeof(Elf32_Ehdr));
    Elf32_Ehdr eh;
    memcpy(&eh, elf.data(), sizeof eh);
    // These two are fatal assertions because everything below assumes the 32-bit header layouts.
    ASSERT_EQ(eh.e_ident[EI_CLASS], ELFCLASS32);
    ASSERT_EQ(eh.e_machine, EM_386);
    // In a position-independent file the segment addresses are only offsets from a base picked at
    // load time, so the comparison with 0x10000000 would prove nothing.
    EXPECT_EQ(eh.e_type, ET_EXEC) << "the program must not be position-independent";
    int loads = 0;
    for (int i = 0; i < eh.e_phnum; i++) {
        Elf32_Phdr ph;
        memcpy(&ph, elf.data() + eh.e_phoff + i * eh.e_phentsize, sizeof ph);
        if (ph.p_type != PT_LOAD) continue;
        loads++;
        EXPECT_GE(ph.p_vaddr, 0x10000000u) << "segment " << i;
    }
    // Without a loadable segment the loop would pass having checked nothing.
    EXPECT_GT(loads, 0);
}

TEST(ProgramImage, DeterministicMathsAreNotImportedOrExported) {
    std::vector<unsigned char> elf = readFile(QV_PROGRAM_PATH);
    ASSERT_GE(elf.size(), sizeof(Elf32_Ehdr));
    Elf32_Ehdr eh;
    memcpy(&eh, elf.data(), sizeof eh);
    std::vector<Elf32_Shdr> sh(eh.e_shnum);
    // All headers are copied first because a symbol table names its string table by section index,
    // which may point forwards or backwards.
    for (int i = 0; i < eh.e_shnum; i++) memcpy(&sh[i], elf.data() + eh.e_shoff + i * eh.e_shentsize, sizeof(Elf32_Shdr));
    const char *const names[] = {"sinf", "cosf", "tanf", "atanf", "atan2f", "acosf", "asinf", "powf"};
    bool sawDynsym = false;
    for (const Elf32_Shdr &s : sh) {
        if (s.sh_type != SHT_DYNSYM) continue;
        sawDynsym = true;
        const char *strtab = (const char *)elf.data() + sh[s.sh_link].sh_offset;
        // st_name is an offset into the string table, and the bound skips an incomplete entry at
        // the end of the section.
        for (size_t off = 0; off + sizeof(Elf32_Sym) <= s.sh_size; off += sizeof(Elf32_Sym)) {
            Elf32_Sym sym;
            memcpy(&sym, elf.data() + s.sh_offset + off, sizeof sym);
            const char *name = strtab + sym.st_name;
            // An import would bind to whatever maths library the host has, whose results can
            // differ between machines. An export could be picked up by shared libraries loaded
            // into the process.
            for (const char *n : names) {
                // Neither taken from the maths library nor offered to it.
                EXPECT_STRNE(name, n) << (sym.st_shndx == SHN_UNDEF ? "imported" : "exported");
            }
        }
    }
    // A file with no dynamic symbol table would otherwise pass without a single comparison.
    EXPECT_TRUE(sawDynsym);
}

// Both spans are half-open: the end symbols mark the first byte past the span. An empty span
// therefore contains nothing.
static bool inGameSpans(const void *p) {
    const char *c = (const char *)p;
    return (c >= gsDataBegin && c < gsDataEnd) || (c >= gsBssBegin && c < gsBssEnd);
}

TEST(ProgramImage, GameStateSpansHoldGameGlobalsOnly) {
    const char *game = (const char *)&piCmdQ;
    EXPECT_LE(gsDataBegin, gsDataEnd);
    EXPECT_LE(gsBssBegin, game);
    // Strictly below the end, so the zero-initialised span cannot be empty, whereas the data span
    // may be.
    EXPECT_LT(game, gsBssEnd);
    // Globals of game files in subfolders are gathered too.
    EXPECT_TRUE(inGameSpans(&currentFrameCounter)) << "src/game/core";
    EXPECT_TRUE(inGameSpans(&saves[0])) << "src/game/files";
    const char *port = (const char *)&g_PortFramesPumped;
    // Restoring the spans would wind this counter back if it were inside them.
    EXPECT_FALSE(inGameSpans(port));
    // Audio keeps its state outside: a rollback never rewinds the mixer.
    EXPECT_FALSE(inGameSpans(&alGlobals)) << "the audio library";
    EXPECT_FALSE(inGameSpans(&g_FrameSize)) << "the audio manager";
}

TEST(ProgramImage, HybridGpuSymbolsAreExportedAndDefined) {
    std::vector<unsigned char> elf = readFile(QV_PROGRAM_PATH);
    ASSERT_GE(elf.size(), sizeof(Elf32_Ehdr));
    Elf32_Ehdr eh;
    memcpy(&eh, elf.data(), sizeof eh);
    std::vector<Elf32_Shdr> sh(eh.e_shnum);
    for (int i = 0; i < eh.e_shnum; i++) memcpy(&sh[i], elf.data() + eh.e_shoff + i * eh.e_shentsize, sizeof(Elf32_Shdr));
    const char *const names[] = {"NvOptimusEnablement", "AmdPowerXpressRequestHighPerformance"};
    // Entry k belongs to names[k]. The property checks in the loop run only on a name match, so
    // these flags are what makes a missing symbol fail.
    bool found[2] = {false, false};
    for (const Elf32_Shdr &s : sh) {
        if (s.sh_type != SHT_DYNSYM) continue;
        const char *strtab = (const char *)elf.data() + sh[s.sh_link].sh_offset;
        for (size_t off = 0; off + sizeof(Elf32_Sym) <= s.sh_size; off += sizeof(Elf32_Sym)) {
            Elf32_Sym sym;
            memcpy(&sym, elf.data() + s.sh_offset + off, sizeof sym);
            for (int k = 0; k < 2; k++) {
                if (strcmp(strtab + sym.st_name, names[k]) != 0) continue;
                // A defined global data object of int size.
                EXPECT_NE(sym.st_shndx, SHN_UNDEF) << names[k];
                EXPECT_EQ(ELF32_ST_BIND(sym.st_info), STB_GLOBAL) << names[k];
                EXPECT_EQ(ELF32_ST_TYPE(sym.st_info), STT_OBJECT) << names[k];
                // Only the kind and size of the object are checked, not the value stored in it.
                EXPECT_EQ(sym.st_size, sizeof(int)) << names[k];
                found[k] = true;
            }
        }
    }
    EXPECT_TRUE(found[0]) << names[0];
    EXPECT_TRUE(found[1]) << names[1];
}
