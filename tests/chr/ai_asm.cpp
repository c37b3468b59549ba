// The tests' AI list assembler over the builder's encoder.
#include "chr/ai_asm.h"

#include <gtest/gtest.h>

#include <ctype.h>
#include <stdlib.h>
#include <string.h>

// Turns AI command listings into list bytes for tests. Text goes through the parser, which
// resolves each name to an opcode, gathers its numbers and any quoted text, and checks them
// against the encoder's tables; the resulting commands then go to the encoder under id 0.
// Ready-made commands skip the parser. Whether a command must carry a "->" label is decided purely
// by the prefix of its table name.
bool aiAsmJumps(int op) {
    if (op < 0 || op >= TC_AI_OPCODES) return false;
    const char *name = kTcAiNames[op];
    return strncmp(name, "AI_IF", 5) == 0 || strncmp(name, "AI_If", 5) == 0 || strncmp(name, "AI_TRY", 6) == 0 ||
           strncmp(name, "AI_Goto", 7) == 0;
}

TcAiList aiAsm(const std::vector<AiAsmCmd> &cmds, int32_t id) {
    TcAiList list;
    std::string error;
    // A non-fatal failure: the test runs on and still receives the list.
    if (!tcAiEncodeNamed(id, cmds, &list, &error)) ADD_FAILURE() << "ai_asm: " << error;
    return list;
}

static const char *aiSkipSpace(const char *p) {
    while (*p && isspace((unsigned char)*p)) p++;
    return p;
}

bool aiAsmParse(const char *listing, std::vector<AiAsmCmd> *cmds, std::vector<std::string> *texts,
                std::string *error) {
    // Names and texts point into storage that outlives the call: names into
    // the encoder's table, texts into *texts (reserved so they never move).
    texts->clear();
    // Each text uses up at least its two quotes, so the count stays below this capacity; a
    // reallocation would move short strings and leave earlier cmd.text pointers dangling.
    texts->reserve(strlen(listing));
    const char *p = aiSkipSpace(listing);
    while (*p) {
        const char *start = p;
        while (isalnum((unsigned char)*p) || *p == '_') p++;
        const std::string name(start, p);
        const int op = tcAiOpcode(name.c_str());
        if (op < 0) {
            *error = "no command named \"" + name + "\"";
            return false;
        }
        AiAsmCmd cmd{kTcAiNames[op], {}};
        p = aiSkipSpace(p);
        if (kTcAiArgWidths[op][0] == 's') {
            if (*p != '"') {
                *error = name + ": its text must be quoted";
                return false;
            }
            std::string text;
            for (p++; *p && *p != '"'; p++) {
                if (*p == '\\' && p[1] == 'n') {
                    text += '\n';
                    p++;
                } else {
                    text += *p;
                }
            }
            if (*p != '"') {
                *error = name + ": its text is not closed";
                return false;
            }
            p = aiSkipSpace(p + 1);
            texts->push_back(text);
            cmd.text = texts->back().c_str();
        }
        bool label = false;
        // The label is stored as one more argument: "AI_IFJarnInRoomWithPad 9999 -> 1" gives args
        // {9999, 1} with label set.
        while (*p && *p != ',') {
            if (p[0] == '-' && p[1] == '>') {
                if (label) break;
                label = true;
                p = aiSkipSpace(p + 2);
                continue;
            }
            char *end = nullptr;
            // Base 0 reads 0x10 as 16 and 010 as octal 8; -1 wraps to 0xFFFFFFFF after the cast.
            const unsigned long v = strtoul(p, &end, 0);
            if (end == p) break;
            cmd.args.push_back((uint32_t)v);
            p = aiSkipSpace(end);
            // Nothing but a comma or the end may follow the label's number.
            if (label) break;
        }
        p = aiSkipSpace(p);
        if (*p && *p != ',') {
            *error = name + ": unexpected \"" + std::string(p).substr(0, 12) + "\"";
            return false;
        }
        if (label != aiAsmJumps(op)) {
            *error = name + (label ? ": does not jump" : ": needs its label after ->");
            return false;
        }
        if ((int)cmd.args.size() != tcAiArgCount(op)) {
            *error = name + " takes " + std::to_string(tcAiArgCount(op)) + " arguments, given " +
                     std::to_string(cmd.args.size());
            return false;
        }
        // Appended without clearing, so commands parsed before an error stay in *cmds.
        cmds->push_back(cmd);
        if (*p == ',') p = aiSkipSpace(p + 1);
    }
    return true;
}

bool aiAsmText(const char *listing, std::vector<uint8_t> *bytes, std::string *error) {
    std::vector<AiAsmCmd> cmds;
    // Must outlive the encoding, since the commands hold pointers into these strings.
    std::vector<std::string> texts;
    if (!aiAsmParse(listing, &cmds, &texts, error)) return false;
    TcAiList list;
    if (!tcAiEncodeNamed(0, cmds, &list, error)) return false;
    *bytes = list.bytes;
    return true;
}
