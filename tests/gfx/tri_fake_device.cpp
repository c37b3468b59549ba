#include "tri_fake_device.h"

#include "gfx/gfx_pc.h"
#include "null_device.h"

TriFakeDevice *g_TriFake;

namespace {

void note(const char *what) { g_TriFake->calls.push_back(what); }

GfxClipParameters clipParameters(void) { return g_TriFake->clip; }
void unloadShader(ShaderProgram *) { note("unload_shader"); }
void loadShader(ShaderProgram *) { note("load_shader"); }

ShaderProgram *createShader(uint64_t id0, uint32_t id1) {
    note("create_and_load_new_shader");
    ShaderProgram *p = null_device::makeProgram(g_TriFake->programs, id0, id1);
    gfx_opengl_shader_texts(id0, id1, nullptr, nullptr, &p->num_floats);
    g_TriFake->created++;
    return p;
}

ShaderProgram *lookupShader(uint64_t id0, uint32_t id1) {
    return null_device::findProgram(g_TriFake->programs, id0, id1);
}

void clearShaders(void) {
    note("clear_shaders");
    g_TriFake->programs.clear();
}
void setSampler(int, bool, uint32_t, uint32_t) { note("set_sampler_parameters"); }
uint32_t newTexture(void) {
    note("new_texture");
    return g_TriFake->nextTexture++;
}
void selectTexture(int slot, uint32_t id, bool) {
    note("select_texture");
    // The mask keeps the index inside the two-element array, so slot 2 lands on slot 0.
    g_TriFake->selected[slot & 1] = id;
    g_TriFake->lastSlot = slot & 1;
}
void uploadTexture(const uint8_t *rgba, uint32_t w, uint32_t h) {
    note("upload_texture");
    // An upload names no texture of its own; it is recorded against the one held by the slot
    // selected last, so the order of select and upload matters.
    TriFakeDevice::Upload u{g_TriFake->selected[g_TriFake->lastSlot], w, h, {}};
    // Four bytes per texel; a null pointer still records the upload, with its texels left empty.
    if (rgba) u.rgba.assign(rgba, rgba + (size_t)w * h * 4u);
    g_TriFake->uploads.push_back(u);
}
void setTextureFilter(FilteringMode) { note("set_texture_filter"); }
void setDepthMode(bool, bool, bool, bool, uint16_t) { note("set_depth_mode"); }
void setViewport(int, int, int, int) { note("set_viewport"); }
void setScissor(int, int, int, int) { note("set_scissor"); }
void setUseAlpha(bool, bool) { note("set_use_alpha"); }
void drawTriangles(float buf[], size_t len, size_t tris) {
    note("draw_triangles");
    g_TriFake->drawLens.push_back(len);
    g_TriFake->drawTris.push_back(tris);
    g_TriFake->lastDraw.assign(buf, buf + len);
    // Three vertices per triangle: 48 floats for 2 triangles give 8 floats a vertex. No triangles
    // gives a stride of 0, which keeps the loop below from running forever.
    size_t stride = tris ? len / (3 * tris) : 0;
    for (size_t at = 0; stride && at + stride <= len; at += stride)
        g_TriFake->vertices.emplace_back(buf + at, buf + at + stride);
}

void clearColorArea(int x, int y, int w, int h, const float rgba[4]) {
    note("clear_color_area");
    g_TriFake->clears.push_back(TriFakeDevice::Clear{x, y, w, h, {rgba[0], rgba[1], rgba[2], rgba[3]}});
}

GfxRenderingAPI makeApi(void) {
    GfxRenderingAPI api = {};
    api.get_clip_parameters = clipParameters;
    api.unload_shader = unloadShader;
    api.load_shader = loadShader;
    api.create_and_load_new_shader = createShader;
    api.lookup_shader = lookupShader;
    api.shader_get_info = null_device::info;
    api.clear_shaders = clearShaders;
    api.set_sampler_parameters = setSampler;
    api.new_texture = newTexture;
    api.select_texture = selectTexture;
    api.upload_texture = uploadTexture;
    api.set_texture_filter = setTextureFilter;
    api.set_depth_mode = setDepthMode;
    api.set_viewport = setViewport;
    api.set_scissor = setScissor;
    api.set_use_alpha = setUseAlpha;
    api.draw_triangles = drawTriangles;
    return api;
}

GfxRenderingAPI sApi = makeApi();

} // namespace

void TriFakeDevice::install(void) {
    g_TriFake = this;
    // Read at install time, so a later change of canClear takes effect only at the next install.
    sApi.clear_color_area = canClear ? clearColorArea : nullptr;
    gfx_rapi = &sApi;
}

size_t TriFakeDevice::count(const std::string &call) const {
    size_t n = 0;
    for (const std::string &c : calls) n += c == call;
    return n;
}
