// The builder's AI list encoder and stage 33's lists.
#include "testcart_ai.h"

#include <string.h>

const char *const kTcAiArgWidths[TC_AI_OPCODES] = {
    "1", "1", "1", "", "", "12", "2", "", // 0
    "", "", "22211", "1", "", "", "1", "1", // 8
    "1", "1", "1", "1", "221", "221", "221", "221", // 16
    "111", "111", "1", "211", "2", "", "2", "2", // 24
    "1", "", "", "1", "21", "", "", "1", // 32
    "1", "1", "1", "1", "11", "11", "11", "1", // 40
    "11", "11", "1", "", "11", "11", "1", "1", // 48
    "1", "1", "1", "1", "1", "1", "1", "1", // 56
    "11", "1", "1", "1", "21", "1", "1", "11", // 64
    "11", "11", "11", "21", "21", "1221", "1221", "211", // 72
    "211", "21", "221", "221", "121", "21", "11", "11", // 80
    "111", "11", "11", "11", "11", "11", "1", "1", // 88
    "1", "1", "1", "1", "11", "12", "1", "1", // 96
    "111", "11", "11", "11", "111", "11", "11", "11", // 104
    "11", "11", "21", "21", "21", "21", "11", "11", // 112
    "11", "11", "11", "11", "111", "111", "11", "11", // 120
    "11", "1", "1", "1", "11", "1", "1", "1", // 128
    "1", "11", "1", "2", "1", "1", "1", "2", // 136
    "2", "1", "1", "1", "1", "1", "11", "11", // 144
    "11", "111", "4", "4", "41", "4", "4", "41", // 152
    "14", "14", "141", "14", "14", "141", "14", "14", // 160
    "141", "1", "11", "2", "12", "s", "", "", // 168
    "", "", "1", "31", "31", "", "", "2", // 176
    "", "", "1", "21", "21", "112241", "111241", "2141", // 184
    "241", "121", "2", "2", "21", "112", "122", "122", // 192
    "122", "1", "121", "1", "22", "22", "1", "1", // 200
    "111", "1", "", "", "2", "122", "21", "1", // 208
    "", "121", "", "", "1", "", "", "1", // 216
    "11", "11", "111", "1", "1", "11", "121", "1", // 224
    "1", "", "", "1", "", "", "222222", "", // 232
    "1", "1", "11", "1", "111", "1", "", "11", // 240
    "11", "", "", "", "1", // 248
};

TcAiList tcAiEncode(int32_t id, const std::vector<TcAiCmd> &cmds) {
    TcAiList list;
    list.id = id;
    for (const TcAiCmd &c : cmds) {
        const uint32_t start = (uint32_t)list.bytes.size();
        list.starts.push_back(start);
        if (c.mark) list.at[c.mark] = start;
        list.bytes.push_back(c.op);
        const char *widths = c.op < TC_AI_OPCODES ? kTcAiArgWidths[c.op] : "";
        if (widths[0] == 's') {
            const char *text = c.text ? c.text : "";
            list.bytes.insert(list.bytes.end(), text, text + strlen(text) + 1);
            continue;
        }
        int filler = 0;
        for (size_t k = 0; widths[k]; k++) {
            const int n = widths[k] - '0';
            if (k < c.args.size()) {
                for (int b = n - 1; b >= 0; b--) list.bytes.push_back((uint8_t)(c.args[k] >> (8 * b)));
            } else {
                for (int b = 0; b < n; b++) list.bytes.push_back(filler++ % 2 ? 0x09 : 0x02);
            }
        }
    }
    return list;
}

enum { OP_GOTONEXT = 0, OP_GOTOFIRST = 1, OP_LABEL = 2, OP_YIELD = 3, OP_ENDLIST = 4, OP_STARTPATROL = 32,
       OP_IFISEEJARN = 50, OP_IFJARNINROOMWITHPAD = 85, OP_PRINT = 173 };

std::vector<TcAiList> tcDamAiLists(void) {
    std::vector<TcAiList> lists;
    // Guard A: onto patrol path 0, then each update a look for the player.
    lists.push_back(tcAiEncode(TC_DAM_AILIST_GUARD_A, {{OP_STARTPATROL, {0}},
                                                       {OP_LABEL, {1}, nullptr, "loop"},
                                                       {OP_YIELD, {}},
                                                       {OP_IFISEEJARN, {2}},
                                                       {OP_GOTOFIRST, {1}},
                                                       {OP_LABEL, {2}, nullptr, "seen"},
                                                       {OP_PRINT, {}, "guard A sees the player\n"},
                                                       {OP_GOTOFIRST, {1}},
                                                       {OP_ENDLIST, {}}}));
    lists.push_back(tcAiEncode(TC_DAM_AILIST_IDLE,
                               {{OP_LABEL, {0}}, {OP_YIELD, {}}, {OP_GOTOFIRST, {0}}, {OP_ENDLIST, {}}}));
    // The background list: waits for the player in room 3 (pad 15's room).
    lists.push_back(tcAiEncode(TC_DAM_AILIST_BACKGROUND, {{OP_LABEL, {0}},
                                                          {OP_YIELD, {}},
                                                          {OP_IFJARNINROOMWITHPAD, {15, 1}},
                                                          {OP_GOTOFIRST, {0}},
                                                          {OP_LABEL, {1}},
                                                          {OP_PRINT, {}, "the player is in room 3\n"},
                                                          {OP_ENDLIST, {}}}));
    // Every opcode once: the labels and jumps first, the rest in order with
    // filler arguments, the end command last.
    std::vector<TcAiCmd> every = {
        {OP_YIELD, {}},
        {OP_LABEL, {TC_DAM_AI_LABEL_BEHIND}, nullptr, "label_behind"},
        {OP_GOTONEXT, {TC_DAM_AI_LABEL_TWICE}, nullptr, "jump_twice"},
        {OP_LABEL, {TC_DAM_AI_LABEL_TWICE}, nullptr, "label_twice_1"},
    };
    for (int op = 0; op < TC_AI_OPCODES; op++) {
        if (op == OP_GOTONEXT || op == OP_LABEL || op == OP_YIELD || op == OP_ENDLIST || op == OP_GOTOFIRST) continue;
        if (op == OP_PRINT) {
            every.push_back({OP_PRINT, {}, "wait\n", "print"});
            continue;
        }
        every.push_back({(uint8_t)op, {}});
    }
    every.push_back({OP_LABEL, {TC_DAM_AI_LABEL_TWICE}, nullptr, "label_twice_2"});
    every.push_back({OP_GOTONEXT, {TC_DAM_AI_LABEL_BEHIND}, nullptr, "jump_back"});
    every.push_back({OP_GOTOFIRST, {TC_DAM_AI_LABEL_BEHIND}, nullptr, "jump_first"});
    every.push_back({OP_ENDLIST, {}, nullptr, "end"});
    lists.push_back(tcAiEncode(TC_DAM_AILIST_EVERY, every));
    return lists;
}
