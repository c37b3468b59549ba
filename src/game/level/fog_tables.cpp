// The built-in environment tables (the ROM's copies replace them at
// start-up) and the combiner and render-mode rewrite tables.
#include "game/level/fog.h"
#include "game/level/fog_internal.h"

// A fog environment row: Id, near and far clip, the three near-fog depths,
// the fog band, the colour, then the cloud plane, the water plane and the
// picture shift.
#define ENV_ROW(id, nr, fr, nf, nfv, nfo, mn, mx, r, g, b, cl, cly, cli, clr, clg, clb, wa, way, wai, war, wag, wab, cc) \
    {(id),                                                                                                           \
     {(nr), (fr), {(nf), (nfv), (nfo)}, 0.0f, 0},                                                                     \
     {(mn), (mx)},                                                                                                    \
     {(r), (g), (b), (cl), (cly), (cli), 0, (clr), (clg), (clb), (wa), {0, 0, 0}, (way), (wai), 0, (war), (wag), (wab), \
      (cc)}}
// The rows the built-in table does not spell out: a plain black fog.
#define ENV_PLAIN(id, nr, fr, mn) \
    ENV_ROW(id, nr, fr, 0.0f, 0.0f, 0.0f, mn, 1000, 0, 0, 0, 0, 0.0f, 0, 0.0f, 0.0f, 0.0f, 0, 0.0f, 0, 0.0f, 0.0f, 0.0f, 0.0f)

// Ids add an offset to a stage number: 125 is stage 25 plus 100, 933 is stage 33 plus the cinema
// offset, and 200 alone is the generic two-player row. Row order matters, because a blend runs
// from the selected row to the one after it. The 47 rows and the empty one fill the array exactly,
// so another row needs a larger FOG_TABLE_RECORDS.
EnvironmentRecord fog_tables[FOG_TABLE_RECORDS] = {
    ENV_ROW(22, 15.0f, 3500.0f, 2000.0f, 2500.0f, 2000.0f, 996, 1000, 0, 0, 8, 1, 5000.0f, 0, 170.0f, 100.0f, 40.0f, 0,
            0.0f, 0, 0.0f, 0.0f, 0.0f, 30.0f),
    ENV_PLAIN(23, 10.0f, 6000.0f, 990),
    ENV_PLAIN(24, 10.0f, 6000.0f, 990),
    ENV_PLAIN(25, 10.0f, 6000.0f, 990),
    ENV_PLAIN(125, 10.0f, 3000.0f, 960),
    ENV_PLAIN(29, 10.0f, 6000.0f, 990),
    ENV_PLAIN(30, 10.0f, 6000.0f, 990),
    ENV_PLAIN(31, 10.0f, 6000.0f, 990),
    ENV_PLAIN(33, 10.0f, 6000.0f, 990),
    ENV_PLAIN(933, 10.0f, 10000.0f, 996),
    ENV_PLAIN(34, 10.0f, 6000.0f, 990),
    ENV_PLAIN(134, 10.0f, 3000.0f, 960),
    ENV_PLAIN(35, 10.0f, 6000.0f, 990),
    ENV_PLAIN(36, 10.0f, 6000.0f, 990),
    ENV_PLAIN(37, 10.0f, 6000.0f, 990),
    ENV_PLAIN(38, 10.0f, 6000.0f, 990),
    ENV_PLAIN(39, 10.0f, 6000.0f, 990),
    ENV_PLAIN(41, 10.0f, 6000.0f, 990),
    ENV_PLAIN(43, 10.0f, 6000.0f, 990),
    ENV_PLAIN(943, 10.0f, 10000.0f, 996),
    ENV_PLAIN(27, 10.0f, 6000.0f, 990),
    ENV_PLAIN(209, 10.0f, 7500.0f, 996),
    ENV_PLAIN(309, 10.0f, 7500.0f, 996),
    ENV_PLAIN(409, 10.0f, 7500.0f, 996),
    ENV_PLAIN(241, 10.0f, 7500.0f, 996),
    ENV_PLAIN(341, 10.0f, 7500.0f, 996),
    ENV_PLAIN(441, 10.0f, 7500.0f, 996),
    ENV_PLAIN(238, 10.0f, 7500.0f, 996),
    ENV_PLAIN(338, 10.0f, 7500.0f, 996),
    ENV_PLAIN(438, 10.0f, 7500.0f, 996),
    ENV_PLAIN(239, 10.0f, 7500.0f, 996),
    ENV_PLAIN(339, 10.0f, 7500.0f, 996),
    ENV_PLAIN(439, 10.0f, 7500.0f, 996),
    ENV_ROW(200, 10.0f, 7500.0f, 0.0f, 0.0f, 0.0f, 996, 1000, 0, 0, 0, 0, 0.0f, 0, 0.0f, 0.0f, 0.0f, 0, 0.0f, 0, 0.0f,
            0.0f, 0.0f, 0.0f),
    ENV_PLAIN(300, 10.0f, 7500.0f, 996),
    ENV_PLAIN(400, 10.0f, 7500.0f, 996),
    ENV_PLAIN(40, 10.0f, 6000.0f, 990),
    ENV_PLAIN(240, 10.0f, 7500.0f, 996),
    ENV_PLAIN(340, 10.0f, 7500.0f, 996),
    ENV_PLAIN(440, 10.0f, 7500.0f, 996),
    ENV_PLAIN(231, 10.0f, 7500.0f, 996),
    ENV_PLAIN(331, 10.0f, 7500.0f, 996),
    ENV_PLAIN(431, 10.0f, 7500.0f, 996),
    ENV_PLAIN(28, 10.0f, 6000.0f, 990),
    ENV_PLAIN(128, 10.0f, 3000.0f, 960),
    ENV_PLAIN(32, 10.0f, 6000.0f, 990),
    ENV_PLAIN(132, 10.0f, 3000.0f, 960),
    {},
};

// Takes the sky arguments of ENV_ROW in the same order, without clip distances or fog band. The
// literal zeros fill the reserved and padding fields; the values are positional, so dropping one
// would shift those after it.
#define SKY_ROW(id, r, g, b, cl, cly, cli, clr, clg, clb, wa, way, wai, war, wag, wab, cc) \
    {(id),                                                                              \
     {(r), (g), (b), (cl), (cly), (cli), 0, (clr), (clg), (clb), (wa), {0, 0, 0}, (way), (wai), 0, (war), (wag), (wab), (cc)}}

// The default Id is non-zero, so it cannot be mistaken for the empty row that ends the table.
// Water heights are negative where cloud heights are positive, such as -2000 against 3000, which
// puts the two planes on opposite sides of height zero.
EnvironmentFoglessRecord fog_tables2[FOG_TABLE2_RECORDS] = {
    SKY_ROW(ENVIRONMENT_FOGLESS_DEFAULT_ID, 100, 120, 160, 1, 3000.0f, 0, 200.0f, 200.0f, 220.0f, 1, -2000.0f, 1, 60.0f,
            80.0f, 120.0f, 0.0f),
    SKY_ROW(26, 120, 140, 180, 1, 2500.0f, 0, 220.0f, 220.0f, 230.0f, 1, -1500.0f, 1, 40.0f, 70.0f, 110.0f, 0.0f),
    SKY_ROW(54, 0, 0, 0, 0, 0.0f, 0, 0.0f, 0.0f, 0.0f, 0, 0.0f, 0, 0.0f, 0.0f, 0.0f, 0.0f),
    {},
};

// ---- rewrite tables: match word 0, word 1 -> replacement word 0, word 1 ----

#define RM(a, b) {0xB900031Du, a, 0xB900031Du, b}
// Both words decide a match: the first and third entries share 0xFC26A004 and differ only in their
// second word.
#define PRIMARY_FOUR                                                                                 \
    {0xFC26A004u, 0x1F1093FFu, 0xFC26A004u, 0x1F1493FFu}, {0xFC121824u, 0xFF33FFFFu, 0xFC121A24u, 0xFF37FFFFu}, \
        {0xFC26A004u, 0x1FFC93FCu, 0xFC26A004u, 0x1FFC93FDu}, {0xFC127E24u, 0xFFFFF9FCu, 0xFC127E24u, 0xFFFFFBFDu}
// Four entries twice plus two more make the ten. A repeated entry carries the same replacement, so
// it does not matter which copy is found.
#define PRIMARY_TEN                                                                                \
    PRIMARY_FOUR, PRIMARY_FOUR, {0xFCFFFFFFu, 0xFFFE7838u, 0xFCFFFFFFu, 0xFFFE7A38u},               \
        {0xFCFFFFFFu, 0xFFFE793Cu, 0xFCFFFFFFu, 0xFFFE7B3Du}
// The tables carry no length, so each must finish with this entry or a search would run on into
// whatever follows in memory.
#define LUT_END {0, 0, 0, 0}

static const CcrmEntry DL_LUT_UNKNOWN[] = {{0xFC26A004u, 0x1F1093FFu, 0xFC232DFFu, 0xFFFFFE38u}, LUT_END};

// Only the upper half of each mode changes, 0x0C19 to 0xC811 and 0x0C18 to 0xC810; the lower half,
// such as 0x2078, is kept.
static const CcrmEntry DL_LUT_PRIMARY_ADDFOG[] = {
    RM(0x0C192078u, 0xC8112078u), RM(0x0C182078u, 0xC8102078u), RM(0x0C192D58u, 0xC8112D58u),
    RM(0x0C184DD8u, 0xC8104DD8u), RM(0x0C1849D8u, 0xC81049D8u), RM(0x0C193078u, 0xC8113078u),
    RM(0x0C192048u, 0xC8112048u), RM(0x0C182048u, 0xC8102048u), LUT_END};

static const CcrmEntry DL_LUT_BILLBOARD[] = {RM(0x005049D8u, 0x00553078u), RM(0x0C1849D8u, 0x0C193078u), LUT_END};

static const CcrmEntry DL_LUT_WATER[] = {RM(0x00552078u, 0x00502078u), RM(0x0C192078u, 0x0C182078u), LUT_END};

static const CcrmEntry DL_LUT_CLOUD[] = {RM(0x0C1849D8u, 0x0C184B50u), LUT_END};

// Joins render-mode and combiner rewrites so that one pass over a list does both. The two kinds
// start with different command words, so they cannot match each other's commands.
static const CcrmEntry DL_LUT_SECONDARY_ADDFOG[] = {RM(0x0C184DD8u, 0xC8104DD8u),
                                                    RM(0x0C1849D8u, 0xC81049D8u),
                                                    RM(0x0C193078u, 0xC8113078u),
                                                    PRIMARY_TEN,
                                                    {0xFC26E404u, 0x1F10FFFFu, 0xFC26E404u, 0x1F14FFFFu},
                                                    LUT_END};

// Shares its entries with DL_LUT_SECONDARY and DL_LUT_SECONDARY_ADDFOG through PRIMARY_TEN, so an
// edit to that macro changes all three tables.
static const CcrmEntry DL_LUT_PRIMARY[] = {PRIMARY_TEN, LUT_END};
static const CcrmEntry DL_LUT_SECONDARY[] = {PRIMARY_TEN, LUT_END};

static const CcrmEntry DL_LUT_WALLETJARN[] = {{0xBA001402u, 0x00000000u, 0xBA001402u, 0x00100000u},
                                              RM(0x00502048u, 0x08D02048u),
                                              {0xFC127E24u, 0xFFFFF9FCu, 0xFC127FFFu, 0xFFFFF838u},
                                              LUT_END};

// FIX_A and FIX_B match the same commands as PRIMARY_FOUR and give the same second words, but
// change the first word too. A list already rewritten by DL_LUT_PRIMARY therefore no longer
// matches them.
#define FIX_A                                                                                        \
    {0xFC127E24u, 0xFFFFF9FCu, 0xFC137E26u, 0xFFFFFBFDu}, {0xFC121824u, 0xFF33FFFFu, 0xFC131A26u, 0xFF37FFFFu}
#define FIX_B                                                                                        \
    {0xFC26A004u, 0x1FFC93FCu, 0xFC26A006u, 0x1FFC93FDu}, {0xFC26A004u, 0x1F1093FFu, 0xFC26A006u, 0x1F1493FFu}
#define FIX_C                                                                                        \
    {0xFC26E404u, 0x1FFCFFFCu, 0xFC26E406u, 0x1FFCFFFDu}, {0xFC26E404u, 0x1F10FFFFu, 0xFC26E406u, 0x1F14FFFFu}

static const CcrmEntry DL_LUT_FIXFOGALPHA3[] = {FIX_A,
                                                FIX_A,
                                                {0xFCFFFFFFu, 0xFFFE793Cu, 0xFC637EC6u, 0xFFFFFBFDu},
                                                FIX_B,
                                                FIX_B,
                                                FIX_C,
                                                FIX_C,
                                                {0xFCFFFFFFu, 0xFFFE7838u, 0xFC637FFFu, 0xFFFFFA38u},
                                                LUT_END};

// Indexed by CCRMLUT, so the order must follow the enum. No table's replacement is a match in that
// same table, so a second pass with it changes nothing. The order of different tables does matter:
// billboard then primary add-fog turns 0x0C1849D8 into 0x0C193078 and then 0xC8113078, while
// add-fog first gives 0xC81049D8, which the billboard table leaves alone.
const CcrmEntry *const ptrDynamic_CC_RM_LUT[CCRMLUT_COUNT] = {
    DL_LUT_UNKNOWN,   DL_LUT_PRIMARY_ADDFOG, DL_LUT_BILLBOARD,  DL_LUT_WATER,      DL_LUT_CLOUD,
    DL_LUT_SECONDARY_ADDFOG, DL_LUT_PRIMARY, DL_LUT_SECONDARY, DL_LUT_WALLETJARN, DL_LUT_FIXFOGALPHA3,
};
