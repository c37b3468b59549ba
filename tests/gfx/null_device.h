// A rendering device that does nothing, for the renderer's benchmarks and
// as the base of its test fakes: it makes programs without a graphics
// context (each knows its inputs and textures as the shader generator would
// write them), hands out texture ids and draws nothing.
#pragma once

#include "gfx/gfx_cc.h"
#include "gfx/gfx_dl.h"
#include "gfx/gfx_pc.h"
#include "gfx/gfx_stages.h"
#include "gfx/gfx_opengl.h"
#include "gfx/gfx_rendering_api.h"

#include <stdint.h>

#include <map>
#include <utility>

namespace null_device {

using Programs = std::map<std::pair<uint64_t, uint32_t>, ShaderProgram>;

// The program of the ids in m, made afresh.
inline ShaderProgram *makeProgram(Programs &m, uint64_t id0, uint32_t id1) {
    ShaderProgram &p = m[std::make_pair(id0, id1)];
    p = ShaderProgram{};
    p.shader_id0 = id0;
    p.shader_id1 = id1;
    CCFeatures cc;
    gfx_cc_get_features(id0, id1, &cc);
    p.num_inputs = (uint8_t)cc.num_inputs;
    p.used_textures[0] = cc.used_textures[0];
    p.used_textures[1] = cc.used_textures[1];
    return &p;
}

// The program of the ids in m, or null.
inline ShaderProgram *findProgram(Programs &m, uint64_t id0, uint32_t id1) {
    auto it = m.find(std::make_pair(id0, id1));
    return it == m.end() ? nullptr : &it->second;
}

// A program's inputs and textures (none for no program).
inline void info(ShaderProgram *p, uint8_t *n, bool used[2]) {
    *n = p ? p->num_inputs : 0;
    used[0] = p && p->used_textures[0];
    used[1] = p && p->used_textures[1];
}

inline Programs programs;
inline uint32_t nextTexture = 1;

inline GfxClipParameters clipParameters(void) { return GfxClipParameters{false, false}; }
inline void noShader(ShaderProgram *) {}
inline ShaderProgram *create(uint64_t id0, uint32_t id1) { return makeProgram(programs, id0, id1); }
inline ShaderProgram *lookup(uint64_t id0, uint32_t id1) { return findProgram(programs, id0, id1); }
inline uint32_t newTexture(void) { return nextTexture++; }
inline void selectTexture(int, uint32_t, bool) {}
inline void upload(const uint8_t *, uint32_t, uint32_t) {}
inline void sampler(int, bool, uint32_t, uint32_t) {}
inline void depth(bool, bool, bool, bool, uint16_t) {}
inline void rect(int, int, int, int) {}
inline void alpha(bool, bool) {}
inline void draw(float *, size_t, size_t) {}

// The calls the triangle stage, the texture cache and the translucency
// sorter make.
inline GfxRenderingAPI api(void) {
    GfxRenderingAPI a = {};
    a.get_clip_parameters = clipParameters;
    a.unload_shader = noShader;
    a.load_shader = noShader;
    a.create_and_load_new_shader = create;
    a.lookup_shader = lookup;
    a.shader_get_info = info;
    a.new_texture = newTexture;
    a.select_texture = selectTexture;
    a.upload_texture = upload;
    a.set_sampler_parameters = sampler;
    a.set_depth_mode = depth;
    a.set_viewport = rect;
    a.set_scissor = rect;
    a.set_use_alpha = alpha;
    a.draw_triangles = draw;
    return a;
}

// A renderer freshly reset, drawing a 1280 x 720 picture of a 320 x 240
// console view through the given device.
inline void install(GfxRenderingAPI *device) {
    gfx_wapi = nullptr;
    gfx_dl_reset_for_test();
    gfx_tri_reset_for_test();
    gfx_cc_pool_clear();
    programs.clear();
    gfx_rapi = device;
    gfx_current_dimensions = GfxDimensions{1.0f, 1280, 720, 1280.0f / 720.0f};
    gfx_current_native_viewport = XYWidthHeight{0, 0, 320, 240};
}

} // namespace null_device
