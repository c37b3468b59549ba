// The CREDITS category of the SETTINGS tab: the build's version line and the
// credit lines.
#include "overlay/ov_dossier.h"
#include "overlay/ov_imgui.h"
#include "overlay/ov_theme.h"
#include "port_crash.h"

#include <imgui_internal.h>
#include <stdio.h>

using namespace ov;

namespace {
// Empty lines are spacers.
const char *const kCreditLines[10] = {
    "KeldarothMP brings the dossier to the PC, with online play and more.",
    "",
    "Built on the Keldaroth decompilation project, started by its first author and grown by many hands.",
    "With the contributors of the decompilation: every reader of the old code who wrote down what it does.",
    "",
    "Developed by the KeldarothMP team.",
    "",
    "Logos and additional textures from the former port project, with thanks.",
    "",
    "Alpha testers: the agents of Vexa Branch, who found the traps first.",
};
}  // namespace

// Draws the version line and then the credits in a child window of the page's size, so that a text
// taller than the page can scroll. The font and the text colour are pushed once around the loop,
// and both must be popped before EndChild.
void creditsPage(ImVec2 min, ImVec2 max) {
    ImGui::SetCursorScreenPos(min);
    ImGui::BeginChild("credits", ImVec2(max.x - min.x, max.y - min.y), false, ImGuiWindowFlags_NavFlattened);
    heading("KELDAROTHMP");
    char line[160];
    snprintf(line, sizeof line, "%s  -  BUILD %s (%s)", portVersionLabel(), portBuildString(), portPlatformName());
    label(line);
    ImGui::Dummy(ImVec2(0, S(14)));
    ovAdPushFont(fontType ? fontType : ImGui::GetFont(), S(20));
    ImGui::PushStyleColor(ImGuiCol_Text, INK);
    for (const char *l : kCreditLines) {
        // An empty string in the table becomes a fixed gap in place of a line of text.
        if (!l[0]) {
            ImGui::Dummy(ImVec2(0, S(10)));
            continue;
        }
        // Passed through "%s" because TextWrapped takes a format: a percent sign in a credit line
        // would otherwise be read as a conversion.
        ImGui::TextWrapped("%s", l);
    }
    ImGui::PopStyleColor();
    ovAdPopFont();
    ImGui::EndChild();
}
