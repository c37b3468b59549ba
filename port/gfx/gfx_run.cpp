// One frame of the renderer: prepares the device and the interpreter, runs
// the display list, finishes the deferred work and begins the swap. Around
// it the periodic duties: compiling remembered shader programs ahead of use,
// the texture-churn report, the graphics-error poll and the per-frame work
// counters the console-speed model reads.
#include "gfx/gfx_pc.h"
#include "gfx/gfx_cc.h"
#include "gfx/gfx_dl.h"
#include "gfx/gfx_hwload.h"

#include "port_env.h"
#include "port_file.h"
#include "port_mem.h"
#include "port_paths.h"

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#define PREWARM_BUDGET_US 2999u
// The messages name their periods as 10 s and 2 s in words, so these values and the texts must
// change together.
#define CHURN_PERIOD_US 10000000u
#define GLPOLL_PERIOD_US 2000000u
// Limits the messages, not the polls.
#define GLPOLL_REPORTS_MAX 16u
#define GL_OUT_OF_MEMORY_CODE 0x505u

// The frame being counted. At its end gfx_run copies it to g_PortHwLoadFrame and zeroes it, so
// readers of the copy see whole frames.
PortHwLoad g_PortHwLoad;
PortHwLoad g_PortHwLoadFrame;
PortHwLoad g_PortHwLoadLast;

uint32_t g_PortGfxDraws;
// g_PortGfxDraws at the end of the last drawn frame; the difference is the present frame's draws.
static uint32_t hw_draws0;
// Start of the current gfx_run on portProfNow's clock, whereas g_PortGfxRunUs is summed from
// steadyUs.
uint64_t g_PortGfxRunT0Us;
uint64_t g_PortGfxRunUs;
uint32_t num_dls;
uint32_t qv_tris_submitted, qv_tris_cliprej, qv_tris_culled, qv_tris_drawn;
uint32_t qv_dbg0, qv_dbg1, qv_dbg2;

// Shader prewarm.
static int qv_prewarm_on = -1;
// Identities read from the files or recorded since. It keeps out duplicates between the two files
// and repeated writes.
static std::set<std::pair<uint64_t, uint32_t>> qv_prewarm_known;
// The identities to compile, base file first, with qv_prewarm_next as the position reached. Those
// recorded during the run are not added.
static std::vector<std::pair<uint64_t, uint32_t>> qv_prewarm_ids;
static size_t qv_prewarm_next;

// The next frames go through the whole list again within their budget. The "done" message is not
// repeated, as its flag stays set.
void gfx_prewarm_rewind(void) { qv_prewarm_next = 0; }
static bool sPrewarmDoneLogged;

// Texture churn.
uint64_t qv_churn_next_us;
uint32_t qv_churn_new, qv_churn_again, qv_churn_variant, qv_churn_evict;
uint32_t qv_churn_field[QV_CHURN_FIELDS];
static std::unordered_map<const void *, uint32_t> qv_churn_addr;
// Insertion order of the map's addresses: ties in the top list keep the
// earlier entry, whatever order the hash map walks in.
static std::vector<const void *> sChurnOrder;

// Error poll.
static uint64_t sGlPollNextUs;
static uint32_t sGlPollReports;
// Like sGfxStats, -1 means the environment has not been read yet.
static int sGlPollOn = -1;
static int sGfxStats = -1;

// Clock of the churn report and the error poll, which tests can replace. The prewarm budget and
// the frame time use steadyUs regardless.
static uint64_t (*sNowUs)(void) = portProfNow;

void gfx_run_test_set_clock(uint64_t (*nowUs)(void)) { sNowUs = nowUs ? nowUs : portProfNow; }

void gfx_run_reset_for_test(void) {
    qv_prewarm_on = -1;
    qv_prewarm_known.clear();
    qv_prewarm_ids.clear();
    qv_prewarm_next = 0;
    sPrewarmDoneLogged = false;
    qv_churn_next_us = 0;
    qv_churn_new = qv_churn_again = qv_churn_variant = qv_churn_evict = 0;
    for (uint32_t &f : qv_churn_field) f = 0;
    qv_churn_addr.clear();
    sChurnOrder.clear();
    sGlPollNextUs = 0;
    sGlPollReports = 0;
    sGlPollOn = -1;
    sGfxStats = -1;
    g_PortHwLoad = {};
    g_PortHwLoadFrame = {};
    g_PortHwLoadLast = {};
    // The total itself is not reset, so the mark moves up to it; otherwise the next frame would be
    // charged with all earlier draws.
    hw_draws0 = g_PortGfxDraws;
}

void qv_churn_note_addr(const void *addr) {
    auto it = qv_churn_addr.find(addr);
    // An address enters the map and the order list together, once, so churnReport finds a count
    // for each address it walks.
    if (it == qv_churn_addr.end()) {
        qv_churn_addr.emplace(addr, 1u);
        sChurnOrder.push_back(addr);
    } else {
        it->second++;
    }
}

// A monotonic clock, so setting the system time does not disturb the durations. 2 s and 500000 ns
// give 2000500 us.
static uint64_t steadyUs(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint64_t)ts.tv_sec * 1000000u + (uint64_t)ts.tv_nsec / 1000u;
}

// --- Shader prewarm --------------------------------------------------------------------------

static uint32_t prewarmReadFile(const char *name) {
    FILE *f = fopen(portRootPath(name), "r");
    // A missing file counts as no additions, not as an error.
    if (!f) return 0;
    uint32_t added = 0;
    char line[128];
    while (fgets(line, sizeof line, f)) {
        unsigned long long id0;
        unsigned int id1;
        // A line is two hexadecimal words. The first line that does not fit ends the reading, and
        // whatever follows it is not loaded.
        if (sscanf(line, "%llx %x", &id0, &id1) != 2) break;
        std::pair<uint64_t, uint32_t> key((uint64_t)id0, (uint32_t)id1);
        if (!gfx_cc_id_supported(key.first)) {
            // No program can be made of it: building one would end the run.
            printf("qv: shaders: %s: skipped %016llx %08x (not an identity of this renderer)\n", name, id0, id1);
            continue;
        }
        // The base file is read first, so an identity present in both is counted for the base and
        // queued once.
        if (qv_prewarm_known.insert(key).second) {
            qv_prewarm_ids.push_back(key);
            added++;
        }
    }
    fclose(f);
    return added;
}

static void prewarmDecide(void) {
    const char *v = portEnvGet("QV_SHADERPREWARM");
    // Prewarm is on unless the variable parses as 0. atoi also gives 0 for text that is not a
    // number, so "off" works too.
    if (v && atoi(v) == 0) {
        qv_prewarm_on = 0;
        return;
    }
    // Set even when both files are missing, because gfx_prewarm_record writes only in this state
    // and so creates the user file.
    qv_prewarm_on = 1;
    uint32_t base = prewarmReadFile("Data/shaders_base.txt");
    uint32_t user = prewarmReadFile("Data/shaders.txt");
    if (!qv_prewarm_ids.empty()) {
        printf("qv: shaders: %u from shaders_base.txt + %u from shaders.txt, compiling them ahead of use\n", base,
               user);
        fflush(stdout);
    }
}

void gfx_prewarm_record(uint64_t shader_id0, uint32_t shader_id1) {
    // Nothing is recorded before the first prewarmStep has made the decision, or when prewarm is
    // off.
    if (qv_prewarm_on != 1) return;
    if (!qv_prewarm_known.insert(std::make_pair(shader_id0, shader_id1)).second) return;
    // The whole file is rewritten so that a crash never leaves half a line;
    // a file that cannot be written loses the line.
    char path[PORT_PATH_MAX];
    snprintf(path, sizeof path, "%s", portRootPath("Data/shaders.txt"));
    PortFileText text = {};
    FILE *f = fopen(path, "r");
    if (f) {
        char chunk[4096];
        size_t n;
        // One byte is kept free for the terminator, because the chunk is added as a string.
        while ((n = fread(chunk, 1, sizeof chunk - 1, f)) > 0) {
            chunk[n] = 0;
            portFileTextAdd(&text, chunk);
        }
        fclose(f);
        // A last line without a newline is ended first, or the new identity would run on from it.
        if (text.len > 0 && text.text[text.len - 1] != '\n') portFileTextAdd(&text, "\n");
    }
    portFileTextAddf(&text, "%016llx %08x\n", (unsigned long long)shader_id0, (unsigned)shader_id1);
    portFileTextCommit(&text, path);
}

static void prewarmStep(void) {
    if (qv_prewarm_on < 0) prewarmDecide();
    if (qv_prewarm_on != 1 || qv_prewarm_next >= qv_prewarm_ids.size()) return;
    uint64_t t0 = steadyUs();
    while (qv_prewarm_next < qv_prewarm_ids.size()) {
        // Tested before each program and not during one, so a step can overrun by one compile: a
        // program begun at 2900 us that takes 5000 us ends the step at 7900. The next frame
        // resumes at qv_prewarm_next.
        if (steadyUs() - t0 > PREWARM_BUDGET_US) return;
        const auto &id = qv_prewarm_ids[qv_prewarm_next];
        gfx_lookup_or_create_shader_program(id.first, id.second);
        qv_prewarm_next++;
    }
    if (!sPrewarmDoneLogged) {
        sPrewarmDoneLogged = true;
        printf("qv: shaders: prewarm done (%u programs)\n", (unsigned)qv_prewarm_ids.size());
        fflush(stdout);
    }
}

// --- Texture churn ---------------------------------------------------------------------------

static void churnReport(void) {
    uint64_t now = sNowUs();
    if (now < qv_churn_next_us) return;
    // Counted from now, not from the time it was due, so a long pause brings one report instead of
    // several. A period without imports moves the time on but prints nothing.
    qv_churn_next_us = now + CHURN_PERIOD_US;
    uint32_t imports = qv_churn_new + qv_churn_again + qv_churn_variant;
    if (imports == 0) return;
    const void *topAddr[3] = {nullptr, nullptr, nullptr};
    uint32_t topCount[3] = {0, 0, 0};
    // Keeps the three largest counts, shifting smaller ones down. Counts of 4, 7 and 4 in
    // insertion order end as 7, first 4, second 4, as a place is taken only by a strictly larger
    // count.
    for (const void *a : sChurnOrder) {
        uint32_t c = qv_churn_addr[a];
        for (int k = 0; k < 3; k++) {
            if (c > topCount[k]) {
                for (int j = 2; j > k; j--) {
                    topCount[j] = topCount[j - 1];
                    topAddr[j] = topAddr[j - 1];
                }
                topCount[k] = c;
                topAddr[k] = a;
                break;
            }
        }
    }
    printf("qv: texchurn: %u imports in 10 s (new %u, again after eviction %u, variant %u) evictions %u cache %u/%u | "
           "variant fields: paladdr %u palidx %u fmt %u line %u size %u palsum %u masks %u | top %p x%u, %p x%u, "
           "%p x%u\n",
           imports, qv_churn_new, qv_churn_again, qv_churn_variant, qv_churn_evict, gfx_texture_cache_count(),
           (unsigned)GFX_TEXTURE_CACHE_CAPACITY, qv_churn_field[0], qv_churn_field[1], qv_churn_field[2],
           qv_churn_field[3], qv_churn_field[4], qv_churn_field[5], qv_churn_field[6], topAddr[0], topCount[0],
           topAddr[1], topCount[1], topAddr[2], topCount[2]);
    fflush(stdout);
    qv_churn_new = qv_churn_again = qv_churn_variant = qv_churn_evict = 0;
    for (uint32_t &f : qv_churn_field) f = 0;
    qv_churn_addr.clear();
    sChurnOrder.clear();
}

// --- Error poll ------------------------------------------------------------------------------

static uint32_t (*sGlPoll)(void) = gfx_opengl_poll_gl_error;

void gfx_run_test_set_gl_poll(uint32_t (*poll)(void)) { sGlPoll = poll ? poll : gfx_opengl_poll_gl_error; }

static void glErrorPoll(void) {
    if (sGlPollOn < 0) {
        const char *v = portEnvGet("QV_GLPOLL");
        // On unless QV_GLPOLL parses as 0.
        sGlPollOn = (v == nullptr || atoi(v) != 0) ? 1 : 0;
    }
    if (!sGlPollOn || sGlPoll == nullptr) return;
    uint64_t now = sNowUs();
    if (now < sGlPollNextUs) return;
    sGlPollNextUs = now + GLPOLL_PERIOD_US;
    uint32_t err = sGlPoll();
    if (err == 0) return;
    bool oom = err == GL_OUT_OF_MEMORY_CODE;
    // After the last permitted message the polling goes on silently, because an out-of-memory
    // error must still clear the texture cache.
    if (sGlPollReports < GLPOLL_REPORTS_MAX) {
        sGlPollReports++;
        printf("qv: gfx: GL error 0x%04x in the last 2 s%s\n", err,
               oom ? " (out of memory) - re-importing every texture" : "");
        fflush(stdout);
    }
    // gfx_run polls after the frame has been drawn, so the cache is not emptied under a running
    // list.
    if (oom) gfx_texture_cache_clear();
}

// --- The frame -------------------------------------------------------------------------------

void gfx_run(Gfx *commands) {
    uint64_t t0 = steadyUs();
    g_PortGfxRunT0Us = portProfNow();
    // Counted before start_frame can refuse, so a dropped frame uses up a number as well.
    num_dls++;

    gfx_rsp_frame_reset();

    // A refused frame still adds its time to the total, and dropped_frame tells the rest of the
    // program that nothing was drawn.
    if (!gfx_wapi->start_frame()) {
        dropped_frame = true;
        g_PortGfxRunUs += steadyUs() - t0;
        return;
    }
    dropped_frame = false;

    gfx_rapi->update_framebuffer_parameters(0, gfx_real_window_width, gfx_current_window_dimensions.height, 1,
                                            false, true, true, !game_renders_to_framebuffer);
    gfx_rapi->start_frame();
    uint32_t nh = gfx_current_native_viewport.height;
    // A picture 720 lines high over a native 240 gives 3; a native height of 0 gives 1 instead of
    // a division by zero.
    float noise = nh ? (float)gfx_current_dimensions.height / (float)nh : 1.0f;
    gfx_rapi->start_draw_to_framebuffer(game_renders_to_framebuffer ? game_framebuffer : 0, noise);

    prewarmStep();
    churnReport();

    gfx_rapi->clear_framebuffer(true, true);
    qv_state_serial += 2;
    gfx_rendering_state_frame_reset();
    gfx_dxlu_frame_reset();
    roc_next_kind = 0;

    gfx_run_dl(commands);
    // Taken before the flush and the sorter's drawing, so the draws made by those two below count
    // towards the next frame's figures.
    roc_frame_stats(num_dls);
    // The last batch has to be on the device before the sorted translucent triangles are drawn
    // over it.
    gfx_flush();
    gfx_dxlu_draw();

    gfxFramebuffer = 0;
    // Taken after the sorter has drawn, so its draws are included: 5300 now against 5000 at the
    // last mark gives 300.
    g_PortHwLoad.draws = g_PortGfxDraws - hw_draws0;
    hw_draws0 = g_PortGfxDraws;
    g_PortHwLoad.frame = num_dls;
    g_PortHwLoadFrame = g_PortHwLoad;
    g_PortHwLoad = {};

    if (sGfxStats < 0) sGfxStats = portEnvGet("QV_GFX_STATS") != nullptr ? 1 : 0;
    if (sGfxStats)
        fprintf(stderr, "gfx: task %u tris sub=%u cliprej=%u culled=%u drawn=%u dbg=%u/%u/%u\n", num_dls,
                qv_tris_submitted, qv_tris_cliprej, qv_tris_culled, qv_tris_drawn, qv_dbg0, qv_dbg1, qv_dbg2);
    // Zeroed whether printed or not, so that the figures remain those of one frame.
    qv_tris_submitted = qv_tris_cliprej = qv_tris_culled = qv_tris_drawn = 0;
    qv_dbg0 = qv_dbg1 = qv_dbg2 = 0;

    gfx_qv_con2d_set(0, 0);
    // The game's framebuffer has to be presented before the frame is ended and the swap begins.
    if (game_renders_to_framebuffer) gfx_present_game_fb();
    gfx_rapi->end_frame();
    gfx_wapi->swap_buffers_begin();

    glErrorPoll();
    g_PortGfxRunUs += steadyUs() - t0;
}
