// AI lists for the test cartridge, written by the builder's own encoder: each
// command is laid down from the argument widths of its opcode, and the
// encoder records where every command starts, so tests can check the game's
// walk over the bytes against it.
#pragma once

#include <stdint.h>

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

// Argument byte widths after each opcode, in order ("12": a byte, then a
// 16-bit value); "s" is AI_PRINT's zero-terminated text.
#define TC_AI_OPCODES 253
extern const char *const kTcAiArgWidths[TC_AI_OPCODES];
// Each opcode's command name ("AI_GotoNext" ...), and the opcode of a name
// (-1 for none).
extern const char *const kTcAiNames[TC_AI_OPCODES];
int tcAiOpcode(const char *name);

// One command: opcode, argument values (one per width, big-endian), the
// text of AI_PRINT, and an optional name for its offset.
struct TcAiCmd {
    uint8_t op;
    std::vector<uint32_t> args;
    const char *text = nullptr;
    const char *mark = nullptr;
};

struct TcAiList {
    int32_t id = 0;
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> starts;           // offset of every command, in order
    std::map<std::string, uint32_t> at;     // named commands' offsets
};

// Encodes the commands; an argument missing from a command's values is
// filled with the bytes 0x02 0x09 ... (a label command's look), so that a walk
// that decodes arguments instead of stepping by length goes astray.
TcAiList tcAiEncode(int32_t id, const std::vector<TcAiCmd> &cmds);

// A command named as the game's command set names it ("AI_SetChrAiList"),
// with exactly one value per argument (the jump label last).
struct TcAiNamed {
    const char *name;
    std::vector<uint32_t> args;
    const char *text = nullptr; // AI_PRINT's text
    const char *mark = nullptr; // names the command's offset in TcAiList::at
};
// The number of arguments a command takes (AI_PRINT's text counts as none),
// or -1 for an unknown opcode.
int tcAiArgCount(int op);
// Encodes named commands; an unknown name or a wrong number of arguments
// returns false with *error naming the command, and encodes nothing.
bool tcAiEncodeNamed(int32_t id, const std::vector<TcAiNamed> &cmds, TcAiList *out, std::string *error);

// Stage 33's lists after 0x0401 (its end command alone), in table order.
#define TC_DAM_AILIST_GUARD_A 0x0402 // patrol path 0, then watch for the player
#define TC_DAM_AILIST_IDLE 0x0403    // label, yield, back to the label
#define TC_DAM_AILIST_BACKGROUND 4097
#define TC_DAM_AILIST_EVERY 0x0406   // every opcode once
// The label ids of list 0x0406: one marks two places ahead of a jump, the
// other lies only behind the jumps that name it.
#define TC_DAM_AI_LABEL_TWICE 9
#define TC_DAM_AI_LABEL_BEHIND 7
std::vector<TcAiList> tcDamAiLists(void);

// Stage 30's lists (the AI run), the whole table in its order:
//   1025 guard A: accuracy -100; waits until it could see the player, prints
//        "fire\n", fires at the player and waits until it stops; again.
//   1026 guard B: accuracy -100, then the built-in watch loop (list 2).
//   4096 prints "bg\n" and yields, in a loop.
//   4097 a label and a jump back to it: it never yields.
//   4098 waits until the player holds item K, then makes the player
//        invincible and, TC_AIRUN_END_TICKS ticks later, ends the stage
//        through built-in list 15. Damage and pickups go off together, so it
//        waits for K first: before, K could never be picked up.
#define TC_AIRUN_LIST_A 1025
#define TC_AIRUN_LIST_B 1026
#define TC_AIRUN_LIST_BG_PRINT 4096
#define TC_AIRUN_LIST_BG_SPIN 4097
#define TC_AIRUN_LIST_BG_END 4098
#define TC_AIRUN_ACCURACY (-100)
// Item K: the Uzi (item 9), which "QV_CHEATS=dualsrm" puts in both hands
// some 240 ticks into the stage. (QV_SPAWNWEAPON's weapons lie by the player
// marked uncollectable: none of them is ever held.)
#define TC_AIRUN_ITEM_K 9
#define TC_AIRUN_ITEM_K_CHEATS "dualsrm"
#define TC_AIRUN_END_TICKS 240
std::vector<TcAiList> tcAiRunLists(void);

// Stage 34's list (the combat run), the table's only one:
//   1025 guard C: its health for one hit, then the built-in idle list (1).
#define TC_COMBAT_LIST_C 1025
// Tenths of a damage point: less than any pistol hit on the body does.
#define TC_COMBAT_HEALTH_C 5
std::vector<TcAiList> tcCombatLists(void);

// Stage 48's list (the disarm stage), the table's only one: guard E lets
// TC_DISARM_DROP_TICKS pass, prints "disarm\n", takes the pistol out of its
// own right hand, and TC_DISARM_END_TICKS later ends the stage (built-in
// list 15); testcart_duel.h.
std::vector<TcAiList> tcDisarmLists(void);
