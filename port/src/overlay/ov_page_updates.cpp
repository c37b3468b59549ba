// The UPDATES category's blocks: this copy's version, the newest release
// with its notes and the install, progress and restart controls, and the
// update dossier that narrates a running download, check and unpack. The
// update client is asked directly; only the restart goes through the bridge
// (it must run on the game thread).
#include "overlay/ov_dossier.h"
#include "overlay/ov_imgui.h"
#include "overlay/ov_kit.h"
#include "overlay/ov_theme.h"
#include "port_update.h"

#include <imgui_internal.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

using namespace ov;

namespace {

// Turns one PortUpdateInfo, fetched by the settings tab at the start of its right side, into the
// update controls, so header, body and modal agree within a frame. Almost every choice hangs on
// info.state. The body raises gUi.updModal, and the modal, called later in the same frame, draws
// for as long as that flag is set. Actions go through the sUpd table, whose functions can be
// replaced through ovUpdateOps. The modal notes when it first sees a new state, and its typed
// lines run on that clock.
const char *const kUpdDownLines[] = {"Fetching ZR3 servers...", "Establishing a secure line to Vexa Branch...",
                                     "Routing through the Tolvanyra relay...", "Slipping past the Orvan firewall...",
                                     "Receiving the encrypted dossier...", "Checking the line for taps..."};
const char *const kUpdSealLines[] = {"Checking Vexa Branch's seal (SHA-256)...",
                                     "Comparing fingerprints with GitHub's records..."};
const char *const kUpdUnpackLines[] = {"Decrypting the dossier...", "Unpacking field equipment...",
                                       "Shredding the envelope..."};
const char *const kUpdReadyLines[] = {"Orders received. Awaiting your word, K42."};
const char *const kUpdFailedLines[] = {"The transmission was compromised."};
const char *const kUpdRestartLines[] = {"Redeploying agent...", "Back in the field shortly."};
const char *const kUpdClosedLines[] = {"Line closed. Standing by."};

// Points at static arrays and owns nothing. n is at least 1 for every state, which lets the modal
// read lines[0] and take a remainder by n.
struct Lines {
    const char *headline;
    const char *const *lines;
    int n;
};
// The count comes from sizeof, so t must be the array itself; a pointer would compile and give a
// wrong count.
#define LINES(h, t) Lines{h, t, (int)(sizeof t / sizeof t[0])}

// The default branch matters: the modal can still be open when the state falls back to one with no
// run in progress, and it then reads as a closed line.
Lines linesOf(int state) {
    switch (state) {
    case PORT_UPD_DOWNLOADING: return LINES("INTERCEPTING TRANSMISSION", kUpdDownLines);
    case PORT_UPD_VERIFYING: return LINES("CHECKING THE SEAL", kUpdSealLines);
    case PORT_UPD_EXTRACTING: return LINES("DECRYPTING DOSSIER", kUpdUnpackLines);
    case PORT_UPD_READY: return LINES("ORDERS RECEIVED", kUpdReadyLines);
    case PORT_UPD_FAILED: return LINES("MISSION FAILED", kUpdFailedLines);
    case PORT_UPD_RESTARTING: return LINES("REDEPLOYING AGENT", kUpdRestartLines);
    default: return LINES("TRANSMISSION CLOSED", kUpdClosedLines);
    }
}

const char *kReleasePage = PORT_UPDATE_RELEASES_PAGE;

// True only while work is running. Ready and restarting are left out, so they get neither SHOW
// PROGRESS nor the blinking cell in the bar.
bool updBusy(int s) { return s == PORT_UPD_DOWNLOADING || s == PORT_UPD_VERIFYING || s == PORT_UPD_EXTRACTING; }

ImFont *ui() { return fontUi ? fontUi : ImGui::GetFont(); }
ImFont *type() { return fontType ? fontType : ImGui::GetFont(); }

// Takes the size unscaled and applies S() itself. The text is never used as a format string, so a
// percent sign in release notes or an error prints as it is.
void typedText(float size, ImU32 col, const char *text, bool wrap) {
    ovAdPushFont(type(), S(size));
    ImGui::PushStyleColor(ImGuiCol_Text, col);
    if (wrap)
        ImGui::TextWrapped("%s", text);
    else
        ImGui::TextUnformatted(text);
    ImGui::PopStyleColor();
    ovAdPopFont();
}

double now() { return ImGui::GetTime(); }

// Filled by position, so the order must match the fields of OvUpdateOps.
const OvUpdateOps kRealUpdateOps = {portUpdateGet, portUpdateCheck, portUpdateInstall, portUpdateCancel};
OvUpdateOps sUpd = kRealUpdateOps;

// Call it only between a successful paperModal and EndPopup, because CloseCurrentPopup acts on the
// popup being drawn. The flag has to drop too, so that the next updatesModal call returns at once.
// It does not end the popup; the caller goes on to EndPopup.
void closeModal(void) {
    gUi.updModal = false;
    ImGui::CloseCurrentPopup();
}

}  // namespace

OvUpdateOps *ovUpdateOps(void) { return &sUpd; }
void ovUpdatesTestReset(void) { sUpd = kRealUpdateOps; }

void updatesHeader(const PortUpdateInfo &info) {
    label("THIS COPY");
    ovAdPushFont(type(), S(34));
    ImGui::PushStyleColor(ImGuiCol_Text, INK);
    ImGui::TextUnformatted(info.current);
    ImGui::PopStyleColor();
    ovAdPopFont();
    label(info.state == PORT_UPD_UNSUPPORTED ? "UPDATES ARE OFF IN THIS COPY"
          : info.dev ? "A DEV BUILD: RELEASES SHOW HERE, THE GAME NEVER ANNOUNCES THEM"
                     : "ZR8 IS ASKED FOR NEW ORDERS EACH TIME THE GAME STARTS");
    ImGui::Dummy(ImVec2(0, S(8)));
}

// The order of the tests is part of the logic. Unsupported copies and unfinished checks return
// early and get no CHECK AGAIN button. A failed check is tested before the empty version, because
// otherwise a failure with no known release would read as there being none.
void updatesBody(const PortUpdateInfo &info) {
    section("LATEST ORDERS");
    const int st = info.state;
    char buf[256];
    if (st == PORT_UPD_UNSUPPORTED) {
        snprintf(buf, sizeof buf, "The game updates itself on Windows. Here, download the new release from GitHub (%s).",
                 kReleasePage);
        typedText(20, INK, buf, true);
        return;
    }
    if (st == PORT_UPD_IDLE || st == PORT_UPD_CHECKING) {
        // The precision cuts the dots to 0 to 3, changing three times a second: at 2.0 s, 6 % 4
        // shows two dots, and at 1.5 s, 4 % 4 shows none.
        snprintf(buf, sizeof buf, "Contacting ZR8%.*s", (int)(now() * 3) % 4, "...");
        typedText(22, INK, buf, false);
        return;
    }
    if (st == PORT_UPD_CHECK_FAILED) {
        typedText(20, STAMP, info.error, true);
    } else if (!info.latest[0]) {
        typedText(20, INK,
                  info.alpha ? "No release yet, alpha or stable." : "No stable release yet. The Alpha channel may have one.",
                  true);
    } else if (st == PORT_UPD_UPTODATE) {
        snprintf(buf, sizeof buf, "%s is the newest %s release: this copy is up to date.", info.latest,
                 info.alpha ? "alpha" : "stable");
        typedText(20, INK, buf, true);
    } else {
        ovAdPushFont(ui(), S(28));
        ImGui::PushStyleColor(ImGuiCol_Text, INK);
        ImGui::TextUnformatted(info.latest);
        ImGui::PopStyleColor();
        ovAdPopFont();
        ImGui::SameLine(0, S(14));
        // With no publication date both the separator and the date are empty, so only the channel
        // word remains.
        snprintf(buf, sizeof buf, "%s%s%s", info.latestRc ? "ALPHA" : "STABLE", info.published[0] ? "  -  RELEASED " : "",
                 info.published);
        label(buf);
        if (info.notes[0]) {
            ImGui::BeginChild("notes", ImVec2(0, S(110)), true);
            typedText(18, INK, info.notes, true);
            ImGui::EndChild();
        }
        ImGui::Dummy(ImVec2(0, S(8)));
        if (st == PORT_UPD_AVAILABLE || st == PORT_UPD_FAILED) {
            if (st == PORT_UPD_FAILED) typedText(18, STAMP, info.error, true);
            char lbl[64];
            // Failure is tested before dev, so a dev build also reads TRY AGAIN after a failed
            // install.
            if (st == PORT_UPD_FAILED)
                snprintf(lbl, sizeof lbl, "TRY AGAIN");
            else if (info.dev)
                snprintf(lbl, sizeof lbl, "INSTALL %s", info.latest);
            else
                snprintf(lbl, sizeof lbl, "INSTALL UPDATE");
            if (stampButton(lbl, true, ImVec2(0, 0))) {
                // info was fetched before this click, so the modal opens this frame with the old
                // state and picks up the new one at the next fetch.
                sUpd.install();
                gUi.updModal = true;
            }
        } else if (updBusy(st)) {
            // Only the download counts in bytes. While unpacking, done and size count files, so
            // they must not go through megabytes.
            if (st == PORT_UPD_DOWNLOADING)
                megabytes(buf, sizeof buf, info.done, info.size);
            else
                snprintf(buf, sizeof buf, "%s", st == PORT_UPD_VERIFYING ? "CHECKING THE SEAL..." : "UNPACKING...");
            label(buf);
            if (plainButton("SHOW PROGRESS", false)) gUi.updModal = true;
        } else if (st == PORT_UPD_READY || st == PORT_UPD_RESTARTING) {
            // This does not restart anything: it opens the modal, where RESTART NOW sends the
            // command.
            if (stampButton("RESTART TO INSTALL", st == PORT_UPD_READY, ImVec2(0, 0))) gUi.updModal = true;
        }
    }
    ImGui::Dummy(ImVec2(0, S(6)));
    // No new check can be started while a download, seal check or unpack runs, or once an update
    // is ready. plainButton takes a disabled flag where stampButton takes an enabled one, hence
    // the negation below.
    bool can = st == PORT_UPD_UPTODATE || st == PORT_UPD_AVAILABLE || st == PORT_UPD_CHECK_FAILED || st == PORT_UPD_FAILED;
    if (plainButton("CHECK AGAIN", !can)) sUpd.check();
}

// Once paperModal has returned true, every path must reach EndPopup, which is why closing the
// modal never returns early.
void updatesModal(const PortUpdateInfo &info) {
    if (!gUi.updModal) return;
    const int st = info.state;
    // 1. Note when a new state began.
    if (st != gUi.updShownState) {
        // Runs only on a change of state, so closing and reopening the modal within one state does
        // not restart the typing.
        gUi.updShownState = st;
        gUi.updStageAt = now();
    }
    // 2. The window.
    const ImVec2 size(S(860), S(500)), margin(S(40), S(30));
    if (!paperModal("##orders", size, margin)) return;
    ImDrawList *dl = ImGui::GetWindowDrawList();
    ImVec2 wp = ImGui::GetWindowPos();
    const double t = now();
    // 3. Letterhead and stamp.
    dl->AddRectFilled(wp, ImVec2(wp.x + size.x, wp.y + S(6)), STAMP);
    dl->AddText(ui(), S(16), ImVec2(wp.x + margin.x, wp.y + S(22)), GOLD,
                "DIRECTORATE OF ZONAL RECONNAISSANCE  //  VEXA BRANCH");
    const char *file = "FILE QV-K42/UPD";
    ImVec2 fs = type()->CalcTextSizeA(S(16), FLT_MAX, 0, file);
    dl->AddText(type(), S(16), ImVec2(wp.x + size.x - margin.x - fs.x, wp.y + S(22)), INK_DIM, file);
    {
        const char *stamp = st == PORT_UPD_FAILED                               ? "COMPROMISED"
                            : st == PORT_UPD_READY || st == PORT_UPD_RESTARTING ? "APPROVED"
                                                                                : "EYES ONLY";
        ImVec2 ts = ui()->CalcTextSizeA(S(30), FLT_MAX, 0, stamp);
        // The centre is set back by half the text plus the frame's padding, so the untilted outer
        // frame ends on the right margin. With a text 120 wide at scale 1, the centre is at 860 -
        // 40 - 14 - 60 = 746 and the frame ends at 746 + 60 + 14 = 820.
        ImVec2 c(wp.x + size.x - margin.x - S(14) - ts.x / 2, wp.y + S(92));
        stampText(dl, ui(), S(30), c, alpha(STAMP, 0.85f), -0.1f, stamp);
        rotatedRect(dl, c, ImVec2(ts.x / 2 + S(14), ts.y / 2 + S(6)), S(3), alpha(STAMP, 0.85f));
        rotatedRect(dl, c, ImVec2(ts.x / 2 + S(9), ts.y / 2 + S(2)), S(1.5f), alpha(STAMP, 0.55f));
    }
    // 4. Headline and versions.
    Lines L = linesOf(st);
    // Cursor positions here are relative to the window, unlike the draw list calls above, which
    // need wp added.
    ImGui::SetCursorPos(ImVec2(margin.x, S(58)));
    ovAdPushFont(ui(), S(40));
    ImGui::PushStyleColor(ImGuiCol_Text, INK);
    ImGui::TextUnformatted(L.headline);
    ImGui::PopStyleColor();
    ovAdPopFont();
    char buf[256];
    snprintf(buf, sizeof buf, "KELDAROTHMP %s  >>  %s", info.current, info.latest[0] ? info.latest : "?");
    typedText(19, INK_DIM, buf, false);
    ImGui::Dummy(ImVec2(0, S(18)));
    // 5. The typed line: 2.8 s a line, 40 characters a second.
    double age = t - gUi.updStageAt;
    const char *line;
    double lineAge;
    if (L.n > 1) {
        // k counts the lines begun so far, and the remainder makes them repeat. At an age of 6.0 s
        // while downloading, k is 2, so the third line shows; it is 6.0 - 5.6 = 0.4 s old and has
        // 16 characters typed.
        int k = (int)(age / 2.8);
        line = L.lines[k % L.n];
        lineAge = age - k * 2.8;
    } else {
        // A single line is typed once and then stays, since its age is never wound back.
        line = L.lines[0];
        lineAge = age;
    }
    int len = (int)strlen(line), shown = (int)(lineAge * 40);
    if (shown > len) shown = len;
    // A negative precision counts as none given in printf, so without this the whole line would
    // appear at once.
    if (shown < 0) shown = 0;
    snprintf(buf, sizeof buf, "> %.*s%s", shown, line, fmod(t, 0.8) < 0.45 ? "_" : " ");
    typedText(24, INK, buf, false);
    ImGui::Dummy(ImVec2(0, S(14)));
    // 6. The progress bar.
    if ((st >= PORT_UPD_DOWNLOADING && st <= PORT_UPD_READY) || st == PORT_UPD_RESTARTING) {
        // Ready and restarting keep this value and show a full bar.
        double frac = 1;
        // An unknown size gives an empty bar instead of a division by zero.
        if (st == PORT_UPD_DOWNLOADING || st == PORT_UPD_EXTRACTING) frac = info.size > 0 ? (double)info.done / info.size : 0;
        if (frac > 1) frac = 1;
        // Rounds down to whole cells: 45 of 100 gives 16.2, so cells 0 to 15 are full and cell 16
        // blinks. At 36 no cell index equals full, and nothing blinks.
        int full = (int)(frac * 36);
        ImVec2 p = ImGui::GetCursorScreenPos();
        float cw = (size.x - 2 * margin.x) / 36, ch = S(22), in = S(1.5f);
        for (int i = 0; i < 36; i++) {
            ImVec2 a(p.x + i * cw + in, p.y), b(p.x + (i + 1) * cw - in, p.y + ch);
            bool filled;
            ImU32 col = INK;
            if (st == PORT_UPD_VERIFYING) {
                // Verifying has no measured progress, so the bar shows moving bands instead. Each
                // cell is lit for half of a 0.5 s cycle and runs 0.15 of a phase ahead of the cell
                // to its left, which makes the bands travel from right to left.
                filled = fmod(t * 4 + i * 0.15, 2) < 1;
            } else if (i < full) {
                filled = true;
            } else if (i == full && updBusy(st)) {
                filled = true;
                col = fmod(t, 0.5) < 0.25 ? STAMP : alpha(STAMP, 0.25f);
            } else {
                filled = false;
            }
            if (filled)
                dl->AddRectFilled(a, b, col);
            else
                dl->AddRect(a, b, alpha(INK, 0.25f), 0, 0, S(1));
        }
        // Drawing through the draw list does not move the layout cursor, so this reserves the
        // bar's space for the caption.
        ImGui::Dummy(ImVec2(size.x - 2 * margin.x, ch + S(6)));
    }
    // 7. Caption.
    buf[0] = 0;
    if (st == PORT_UPD_DOWNLOADING)
        megabytes(buf, sizeof buf, info.done, info.size);
    else if (st == PORT_UPD_VERIFYING)
        snprintf(buf, sizeof buf, "SHA-256");
    else if (st == PORT_UPD_EXTRACTING)
        snprintf(buf, sizeof buf, "FILE %lld / %lld", (long long)info.done, (long long)info.size);
    else if (st == PORT_UPD_READY || st == PORT_UPD_RESTARTING)
        snprintf(buf, sizeof buf, "VERIFIED  -  SHA-256 MATCHES GITHUB'S");
    // buf was emptied before the chain above, so states without a caption print nothing here, not
    // the typed line left over from step 5.
    if (buf[0]) label(buf);
    ImGui::Dummy(ImVec2(0, S(10)));
    if (st == PORT_UPD_READY) {
        // The same test disables RESTART NOW further down; the two must stay in step, or the text
        // would contradict the button.
        if (gModel.canAbort)
            typedText(18, STAMP, "Finish or abort the mission first: the game closes to install.", true);
        else
            typedText(18, INK,
                      "The game closes, swaps its files and starts again by itself. Settings, saves and profiles "
                      "stay as they are.",
                      true);
    } else if (st == PORT_UPD_FAILED) {
        typedText(18, STAMP, info.error, true);
    }
    // 8. Buttons.
    ImGui::SetCursorPos(ImVec2(margin.x, size.y - S(86)));
    if (st == PORT_UPD_DOWNLOADING) {
        // Only asks the client to cancel. The window stays open and shows whichever state follows.
        if (plainButton("ABORT", false)) sUpd.cancel();
        ImGui::SameLine(0, S(16));
        // Closes the window and leaves the download running; SHOW PROGRESS in the body brings it
        // back.
        if (plainButton("KEEP GOING IN THE BACKGROUND", false)) closeModal();
    } else if (st == PORT_UPD_READY) {
        bool appearing = ImGui::IsWindowAppearing();
        if (stampButton("RESTART NOW", gModel.canAbort == 0, ImVec2(0, 0))) send(OV_CMD_UPDATE_RESTART, 0, nullptr);
        // Only the window's first frame takes the focus, right after RESTART NOW is drawn;
        // repeating it every frame would keep pulling the player back from LATER.
        if (appearing) takeFocus();
        ImGui::SameLine(0, S(16));
        if (plainButton("LATER", false)) closeModal();
    } else if (st != PORT_UPD_RESTARTING) {
        bool appearing = ImGui::IsWindowAppearing();
        if (plainButton("CLOSE", false)) closeModal();
        if (appearing) takeFocus();
    }
    // 9. Back closes too, except while the installer takes over.
    if (st != PORT_UPD_RESTARTING && gUi.updModal &&
        (ovAdKeyPressed(OvKey_Escape, false) || ovAdKeyPressed(OvKey_GamepadFaceRight, false))) {
        // The flag was tested above, so a button that closed the modal in this same frame does not
        // lead to a second close.
        gUi.backUsedFrame = ImGui::GetFrameCount();
        closeModal();
    }
    ImGui::EndPopup();
}
