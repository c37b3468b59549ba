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
