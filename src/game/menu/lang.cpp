// Languages of the text banks (minimal: no text bank is loaded yet).
#include "game/menu/lang.h"

#include "deb.h"

#include <map>
#include <string>

s32 j_text_trigger;

void langInit(void) {}

void langTick(void) { debStandinNote("langTick"); }
s32 langGetLangBankIndexFromStagenum(s32) { return 0; }
void langClearBank(s32) { debStandinNote("langClearBank"); }

namespace {
constexpr s32 LANG_LAST_ID = 46079;
// Node-based so a text handed out stays where it is while others are added.
std::map<s32, std::string> &langStandinTexts() {
    static std::map<s32, std::string> texts;
    return texts;
}
} // namespace

const char *langGet(s32 id) {
    if (id < 0 || id > LANG_LAST_ID) {
        return "Error: Bank index out of range";
    }
    auto &texts = langStandinTexts();
    auto it = texts.find(id);
    if (it == texts.end()) {
        it = texts.emplace(id, "text " + std::to_string(id) + "\n").first;
    }
    return it->second.c_str();
}

void langStandinSetText(s32 id, const char *text) {
    if (text == nullptr) {
        langStandinTexts().clear();
        return;
    }
    langStandinTexts()[id] = text;
}
