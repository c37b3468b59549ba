// The tests' AI list assembler: lists written from command names and their
// arguments, laid out by the cartridge builder's encoder (one byte per
// opcode, then each argument at its width, big-endian; AI_PRINT's text with
// its zero byte). Fixtures use it to write lists; the built-in lists' tests
// use its text form to render a list from its command listing.
#pragma once

#include "game/chr/ailist.h"
#include "testcart_ai.h"

#include <stdint.h>

#include <string>
#include <vector>

typedef TcAiNamed AiAsmCmd;

// Assembles the commands. An unknown name or a wrong number of arguments
// fails the calling test and leaves the command out.
TcAiList aiAsm(const std::vector<AiAsmCmd> &cmds, int32_t id = 0);

// Parses a command listing: commands separated by commas, each a name, its
// arguments in decimal or 0x hexadecimal, then "-> L" for the label a jump
// or test goes to (its last argument); AI_PRINT takes a text in double
// quotes where \n is a line break. On a malformed listing returns false with
// *error naming the command.
bool aiAsmParse(const char *listing, std::vector<AiAsmCmd> *cmds, std::vector<std::string> *texts,
                std::string *error);
// Parses and assembles a listing; false with *error as aiAsmParse.
bool aiAsmText(const char *listing, std::vector<uint8_t> *bytes, std::string *error);

// Whether the command's last argument is the label it jumps to.
bool aiAsmJumps(int op);

// The offsets a walk of a list by its commands' sizes visits, up to and
// including its end (at most 1000).
inline std::vector<uint32_t> aiListStarts(const u8 *list) {
    std::vector<uint32_t> starts;
    for (s32 at = 0; at >= 0 && starts.size() < 1000; at = ailistNext(list, at)) starts.push_back((uint32_t)at);
    return starts;
}
