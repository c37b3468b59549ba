// The OpenGL device's retained mode for the room cache: vertex buffers built
// once from recorded triangles and drawn again every frame by a second vertex
// shader per program, which transforms, fogs and lights on the GPU what the
// immediate path does on the CPU and feeds the program's own fragment shader.
#include "gfx/gfx_opengl.h"

#include "port_crash.h"
#include "port_env.h"

#include <stdlib.h>
#include <string.h>

#include <string>
#include <unordered_map>
#include <vector>

// Recorded triangles pass through three stages here: a buffer is created with a vertex limit, runs
// of triangles are appended to its CPU staging store as descriptors, and the first draw uploads
// the store and closes it to further runs. Each descriptor is tied to one immediate program, whose
// retained twin is built on first need and cached by pointer. Uniforms other than the matrices are
// sent only when new or changed for that twin. The bound program, the active flag and the cull
// state record what retained drawing has left set in GL.
enum { GL_LOG_ERROR = 1 };

#define GL_RET_MAX_ATTRIBS (GFX_GL_MAX_ATTRIBS + 2)
// Sixteen slots of four vectors fill the uMats[64] array that the retained vertex shader declares,
// so this count and that text must change together.
#define GL_RET_SLOTS 16

namespace {

// Several descriptors can share a buffer, each owning a run of floats in it. The vertices live in
// staging until the first draw and in vbo after it; uploaded marks the switch, after which nothing
// can be appended. Freed entries stay in the vector with used false, and their index is handed out
// again.
struct GlRetainedBuffer {
    bool used;
    GLuint vbo;
    bool uploaded;
    uint32_t vertex_count;
    std::vector<float> staging;
};

// One run of triangles in a buffer, laid out for one program. Strides can differ between runs of
// the same buffer, so each keeps a byte offset and is drawn from vertex 0 of its own range.
struct GlRetainedDesc {
    bool used;
    GLuint vao;
    int buffer;
    size_t byte_offset;
    uint32_t stride_floats;
    // The run's first vertex in the caller's numbering; indexed draws subtract it, since the run
    // itself starts at 0.
    uint32_t first;
    uint32_t count;
    ShaderProgram *prg;
    // What the vertex shader puts in each colour input: 0 the recorded value, 1 primitive, 2
    // environment, 3 and 4 their alphas as grey, 5 and 6 the LOD value as colour or alpha. Larger
    // values match no branch and keep the recorded one.
    uint8_t input_kind[8];
    int8_t shade_slot;
};

// program is 0 after a failed build, which callers test for. Locations are -1 for names the linked
// program does not use. The c_ members mirror what this GL program holds, since uniforms belong to
// the program and outlast a switch to another.
struct GlRetainedProgram {
    GLuint program;
    GLint attrib_locations[GL_RET_MAX_ATTRIBS];
    uint8_t attrib_sizes[GL_RET_MAX_ATTRIBS];
    uint8_t attrib_offsets[GL_RET_MAX_ATTRIBS];
    int num_attribs;
    uint8_t num_inputs;
    GLint u_mats, u_mats1, u_fixup, u_fogp, u_fogsel, u_fogrgb, u_decal, u_light, u_shade, u_kind, u_prim, u_env,
        u_lod, frame_count_location, noise_scale_location, three_point_filter_locations[2];
    // The values last sent, so unchanged uniforms are not sent again.
    bool c_valid;
    uint32_t c_mats_gen;
    float c_fixup[4], c_fogp[4], c_fogsel[4], c_fogrgb[4], c_decal[4];
    float c_lights[20];
    float c_prim_env[12];
    GLint c_shade;
    GLint c_kinds[8];
    GLint c_frame_count;
    GLint c_three[2];
    float c_noise;
};

std::vector<GlRetainedBuffer> gl_ret_buffers;
std::vector<GlRetainedDesc> gl_ret_descs;
// The map's elements do not move when it grows, so gl_ret_bound and references from programOf stay
// good until gl_ret_clear_programs empties it.
std::unordered_map<ShaderProgram *, GlRetainedProgram> gl_ret_programs;
float gl_ret_mats[GL_RET_SLOTS][16];
// Moves on whenever slots 1 to 15 may have changed. Each program remembers the number it last
// sent, so new matrices reach it once, at its own next draw.
uint32_t gl_ret_mats_gen = 1;
GLuint gl_ret_ebo;
std::vector<uint16_t> gl_ret_idx_scratch;
int gl_ret_cull_mode = -1;
GlRetainedProgram *gl_ret_bound;
uint32_t gl_ret_dbg_draws, gl_ret_dbg_tris;

bool validBuffer(int id) { return id >= 0 && (size_t)id < gl_ret_buffers.size() && gl_ret_buffers[id].used; }
bool validDesc(int id) { return id >= 0 && (size_t)id < gl_ret_descs.size() && gl_ret_descs[id].used; }

void disableAttribs(const GlRetainedProgram &rp) {
    for (int i = 0; i < rp.num_attribs; i++)
        if (rp.attrib_locations[i] >= 0) glDisableVertexAttribArray((GLuint)rp.attrib_locations[i]);
}

// Compiles and links the retained program of prg; program 0 when that
// fails (logged once: the entry is kept and never tried again).
void buildProgram(ShaderProgram *prg, GlRetainedProgram &rp) {
    rp = GlRetainedProgram{};
    GlLayout lay;
    std::string text = gfx_opengl_retained_vertex_text(prg->shader_id0, prg->shader_id1, &lay);
    GLuint vs = glCreateShader(GL_VERTEX_SHADER);
    char log[1024] = "";
    if (!gfx_opengl_compile(vs, text, log)) {
        sysLogPrintf(GL_LOG_ERROR, "Failed to compile this retained vertex shader (ID %llx, %x):\n%s\n%s",
                     (unsigned long long)prg->shader_id0, (unsigned)prg->shader_id1, log, text.c_str());
        glDeleteShader(vs);
        return;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    // Only the vertex shader is new; the fragment shader is the one the immediate program was
    // linked with, kept in prg. Detaching leaves it free for later use and lets the delete of vs
    // take effect at once.
    glAttachShader(program, prg->fragment_shader);
    glLinkProgram(program);
    glDetachShader(program, vs);
    glDetachShader(program, prg->fragment_shader);
    glDeleteShader(vs);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLsizei n = 0;
        glGetProgramInfoLog(program, (GLsizei)sizeof log, &n, log);
        sysLogPrintf(GL_LOG_ERROR, "Failed to link the retained program (ID %llx, %x): %s",
                     (unsigned long long)prg->shader_id0, (unsigned)prg->shader_id1, log);
        glDeleteProgram(program);
        return;
    }
    rp.program = program;
    rp.num_inputs = prg->num_inputs;
    auto attrib = [&](const char *name, uint8_t size, uint8_t offset) {
        if (rp.num_attribs >= GL_RET_MAX_ATTRIBS) return;
        rp.attrib_locations[rp.num_attribs] = glGetAttribLocation(program, name);
        rp.attrib_sizes[rp.num_attribs] = size;
        rp.attrib_offsets[rp.num_attribs] = offset;
        rp.num_attribs++;
    };
    // These sizes and offsets must match the record that gfx_opengl_retained_build writes: four
    // floats of position and slot, then three of normal and one of padding.
    attrib("aRetPos", 4, 0);
    attrib("aRetNrm", 4, 4);
    // The immediate layout without its position follows the two.
    uint8_t offset = 8;
    // With a texture coordinate of 2 floats followed by fog of 4, their offsets are 8 and 10 and
    // the next attribute starts at 14.
    for (int i = 0; i < lay.count; i++) {
        attrib(lay.names[i], lay.sizes[i], offset);
        offset = (uint8_t)(offset + lay.sizes[i]);
    }
    rp.u_mats = glGetUniformLocation(program, "uMats");
    rp.u_mats1 = glGetUniformLocation(program, "uMats[4]");
    rp.u_fixup = glGetUniformLocation(program, "uFixup");
    rp.u_fogp = glGetUniformLocation(program, "uFogP");
    rp.u_fogsel = glGetUniformLocation(program, "uFogSel");
    rp.u_fogrgb = glGetUniformLocation(program, "uFogRgb");
    rp.u_decal = glGetUniformLocation(program, "uDecal");
    rp.u_light = glGetUniformLocation(program, "uLight");
    rp.u_shade = glGetUniformLocation(program, "uShadeSlot");
    rp.u_kind = glGetUniformLocation(program, "uInputKind");
    rp.u_prim = glGetUniformLocation(program, "uPrim");
    rp.u_env = glGetUniformLocation(program, "uEnv");
    rp.u_lod = glGetUniformLocation(program, "uLod");
    rp.frame_count_location = glGetUniformLocation(program, "frame_count");
    rp.noise_scale_location = glGetUniformLocation(program, "noise_scale");
    rp.three_point_filter_locations[0] = glGetUniformLocation(program, "three_point_filter0");
    rp.three_point_filter_locations[1] = glGetUniformLocation(program, "three_point_filter1");
    rp.c_three[0] = rp.c_three[1] = -1;

    // The samplers' units are program state: set once, then the loaded
    // immediate program is put back.
    glUseProgram(program);
    for (int i = 0; i < 2; i++) {
        if (!prg->used_textures[i]) continue;
        GLint loc = glGetUniformLocation(program, i ? "uTex1" : "uTex0");
        if (loc >= 0) glUniform1i(loc, i);
    }
    // This can run in the middle of retained drawing, when the program in use is the bound
    // retained one and not gl_current_prg.
    if (gl_ret_active && gl_ret_bound) {
        glUseProgram(gl_ret_bound->program);
    } else {
        glUseProgram(gl_current_prg ? gl_current_prg->opengl_program_id : 0);
    }
}

// Builds the retained program on first use. A failure is cached like a success, so callers must
// test program.
GlRetainedProgram &programOf(ShaderProgram *prg) {
    auto it = gl_ret_programs.find(prg);
    if (it != gl_ret_programs.end()) return it->second;
    GlRetainedProgram &rp = gl_ret_programs[prg];
    buildProgram(prg, rp);
    return rp;
}

// The buffer of d must be bound to GL_ARRAY_BUFFER beforehand, because glVertexAttribPointer
// records that binding. An attribute at float offset 8 starts 32 bytes into each vertex; unused
// ones are skipped but still occupy their floats.
void pointAttribs(const GlRetainedProgram &rp, const GlRetainedDesc &d) {
    const GLsizei stride = (GLsizei)(d.stride_floats * sizeof(float));
    for (int i = 0; i < rp.num_attribs; i++) {
        if (rp.attrib_locations[i] < 0) continue;
        GLuint loc = (GLuint)rp.attrib_locations[i];
        glEnableVertexAttribArray(loc);
        glVertexAttribPointer(loc, rp.attrib_sizes[i], GL_FLOAT, GL_FALSE, stride,
                              (const void *)(d.byte_offset + rp.attrib_offsets[i] * sizeof(float)));
    }
}

// Sends n vectors of four when the cache is not valid or they differ.
void vec4s(GLint loc, float *cache, const float *v, int n, bool valid) {
    if (valid && memcmp(cache, v, (size_t)n * 4 * sizeof(float)) == 0) return;
    memcpy(cache, v, (size_t)n * 4 * sizeof(float));
    if (loc >= 0) glUniform4fv(loc, n, v);
}

void int1(GLint loc, GLint *cache, GLint v, bool valid) {
    if (valid && *cache == v) return;
    *cache = v;
    if (loc >= 0) glUniform1i(loc, v);
}

// rp must be the program in use, because glUniform calls write to that one. On a program's first
// draw valid is false and the caches are ignored; c_valid is set last.
void sendUniforms(GlRetainedProgram &rp, const GlRetainedDesc &d, const float *mvp, const float *fixup,
                  const float *fogp, const float *fogsel, const float *fog_rgb, const float *lights,
                  const float *prim_env, const float *decal) {
    const bool valid = rp.c_valid;
    memcpy(gl_ret_mats[0], mvp, sizeof gl_ret_mats[0]);
    // Slot 0 holds this draw's matrix and is sent without a compare. The other fifteen, 60
    // vectors, go out only when the generation moved, unless uMats[4] has no location of its own:
    // then all slots are sent together.
    if (rp.u_mats1 < 0) {
        if (rp.u_mats >= 0) glUniform4fv(rp.u_mats, 4 * GL_RET_SLOTS, gl_ret_mats[0]);
    } else {
        glUniform4fv(rp.u_mats, 4, gl_ret_mats[0]);
        if (!valid || rp.c_mats_gen != gl_ret_mats_gen) {
            glUniform4fv(rp.u_mats1, 4 * (GL_RET_SLOTS - 1), gl_ret_mats[1]);
            rp.c_mats_gen = gl_ret_mats_gen;
        }
    }
    vec4s(rp.u_fixup, rp.c_fixup, fixup, 1, valid);
    vec4s(rp.u_fogp, rp.c_fogp, fogp, 1, valid);
    vec4s(rp.u_fogsel, rp.c_fogsel, fogsel, 1, valid);
    const float rgb1[4] = {fog_rgb[0], fog_rgb[1], fog_rgb[2], 1.0f};
    vec4s(rp.u_fogrgb, rp.c_fogrgb, rgb1, 1, valid);
    static const float kZero[4] = {0, 0, 0, 0};
    vec4s(rp.u_decal, rp.c_decal, decal ? decal : kZero, 1, valid);
    // Without lights the slot becomes -1, which equals no input index, so the shader's lit colour
    // goes unused and the old lights can stay. The cache still matches after such a skip on a
    // first draw, as it and GL's uniforms both start at zero.
    if (lights) {
        vec4s(rp.u_light, rp.c_lights, lights, 5, valid);
        int1(rp.u_shade, &rp.c_shade, d.shade_slot, valid);
    } else {
        int1(rp.u_shade, &rp.c_shade, -1, valid);
    }
    if (prim_env && !(valid && memcmp(rp.c_prim_env, prim_env, sizeof rp.c_prim_env) == 0)) {
        memcpy(rp.c_prim_env, prim_env, sizeof rp.c_prim_env);
        if (rp.u_prim >= 0) glUniform4fv(rp.u_prim, 1, prim_env);
        if (rp.u_env >= 0) glUniform4fv(rp.u_env, 1, prim_env + 4);
        if (rp.u_lod >= 0) glUniform1f(rp.u_lod, prim_env[8]);
    }
    if (rp.u_kind >= 0 && rp.num_inputs > 0) {
        GLint kinds[8];
        // Without colours of the moment the vertex keeps the value it was
        // recorded with (the shade input still takes the lit colour).
        for (int k = 0; k < 8; k++) kinds[k] = prim_env || d.input_kind[k] > 6 ? d.input_kind[k] : 0;
        if (!valid || memcmp(kinds, rp.c_kinds, sizeof kinds) != 0) {
            memcpy(rp.c_kinds, kinds, sizeof kinds);
            glUniform1iv(rp.u_kind, rp.num_inputs > 8 ? 8 : rp.num_inputs, kinds);
        }
    }
    if (rp.frame_count_location >= 0) int1(rp.frame_count_location, &rp.c_frame_count, (GLint)frame_count, valid);
    if (rp.noise_scale_location >= 0 && (!valid || rp.c_noise != current_noise_scale)) {
        rp.c_noise = current_noise_scale;
        glUniform1f(rp.noise_scale_location, current_noise_scale);
    }
    for (int t = 0; t < 2; t++)
        if (rp.three_point_filter_locations[t] >= 0)
            int1(rp.three_point_filter_locations[t], &rp.c_three[t], current_textures_linear_filter[t] ? 1 : 0,
                 valid);
    rp.c_valid = true;
}

// Bits 0x1000 and 0x2000 select front and back: 0x2005 masks to 0x2000 and culls GL_BACK, 0x3000
// culls both. gl_ret_cull_state remembers the last value applied, and an equal request makes no GL
// call.
void setCulling(uint32_t cull_mode) {
    if (gl_ret_cull_mode == 0) {
        if (gl_ret_cull_state != 0) {
            glDisable(GL_CULL_FACE);
            gl_ret_cull_state = 0;
        }
        return;
    }
    const int want = (int)(cull_mode & 0x3000u);
    if (want == gl_ret_cull_state) return;
    if (want == 0) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
        glFrontFace(gl_ret_cull_mode == 2 ? GL_CCW : GL_CW);
        glCullFace(want == 0x3000 ? GL_FRONT_AND_BACK : want == 0x1000 ? GL_FRONT : GL_BACK);
    }
    gl_ret_cull_state = want;
}

void readSwitches(void) {
    if (gl_ret_cull_mode >= 0) return;
    const char *c = portEnvGet("QV_ROCGL_CULL");
    gl_ret_cull_mode = c ? atoi(c) : 2;
    // A negative setting would look like unread and be parsed again on each draw, so it becomes
    // the default 2.
    if (gl_ret_cull_mode < 0) gl_ret_cull_mode = 2;
    const char *v = portEnvGet("QV_ROCGL_VAO");
    gl_ret_uses_vao = glGenVertexArrays && glBindVertexArray && !(v && v[0] == '0');
}

void upload(GlRetainedBuffer &b) {
    if (b.uploaded) return;
    glGenBuffers(1, &b.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(b.staging.size() * sizeof(float)), b.staging.data(), GL_STATIC_DRAW);
    // Swapping with an empty vector gives the memory back, which clear() would not.
    std::vector<float>().swap(b.staging);
    b.uploaded = true;
}

void draw(int desc, const uint16_t *idx, uint32_t n, const float *mvp, const float *fixup, const float *fogp,
          const float *fogsel, const float *fog_rgb, uint32_t cull_mode, const float *lights, const float *prim_env,
          const float *decal) {
    if (!validDesc(desc)) return;
    GlRetainedDesc &d = gl_ret_descs[desc];
    // The caller must have loaded the same immediate program the run was recorded for; with
    // another one current nothing is drawn.
    if (!d.prg || d.prg != gl_current_prg || !validBuffer(d.buffer)) return;
    GlRetainedProgram &rp = programOf(d.prg);
    if (!rp.program) return;
    readSwitches();
    GlRetainedBuffer &b = gl_ret_buffers[d.buffer];
    upload(b);
    // Created before any vertex array object, since each of those records this buffer as its
    // element binding.
    if (!gl_ret_ebo) glGenBuffers(1, &gl_ret_ebo);

    if (&rp != gl_ret_bound) {
        // Without vertex array objects the enabled arrays are global, so those of the previous
        // program, retained or immediate, are switched off before the new ones are pointed.
        if (!gl_ret_uses_vao) {
            if (gl_ret_bound) {
                disableAttribs(*gl_ret_bound);
            } else if (gl_current_prg) {
                for (int i = 0; i < gl_current_prg->num_attribs && i < GFX_GL_MAX_ATTRIBS; i++)
                    if (gl_current_prg->attrib_locations[i] >= 0)
                        glDisableVertexAttribArray((GLuint)gl_current_prg->attrib_locations[i]);
            }
        }
        glUseProgram(rp.program);
        gl_ret_bound = &rp;
    }
    gl_ret_active = true;

    if (gl_ret_uses_vao) {
        if (d.vao) {
            glBindVertexArray(d.vao);
        } else {
            glGenVertexArrays(1, &d.vao);
            glBindVertexArray(d.vao);
            glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
            pointAttribs(rp, d);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gl_ret_ebo);
        }
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
        pointAttribs(rp, d);
    }
    sendUniforms(rp, d, mvp, fixup, fogp, fogsel, fog_rgb, lights, prim_env, decal);
    setCulling(cull_mode);

    uint32_t drawn;
    if (idx) {
        gl_ret_idx_scratch.resize(n);
        for (uint32_t i = 0; i < n; i++) {
            // Indices arrive in the caller's numbering and are clamped to the run. With first 300
            // and count 60, 305 becomes 5, 290 becomes 0 and 400 becomes 59. The signed 64-bit
            // difference keeps an index below first from wrapping to a large one.
            int64_t v = (int64_t)idx[i] - (int64_t)d.first;
            gl_ret_idx_scratch[i] = (uint16_t)(v < 0 ? 0 : v >= (int64_t)d.count ? d.count - 1 : v);
        }
        if (!gl_ret_uses_vao) glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gl_ret_ebo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)(n * sizeof(uint16_t)), gl_ret_idx_scratch.data(),
                     GL_STREAM_DRAW);
        glDrawElements(GL_TRIANGLES, (GLsizei)n, GL_UNSIGNED_SHORT, nullptr);
        drawn = n / 3;
    } else {
        glDrawArrays(GL_TRIANGLES, 0, (GLsizei)d.count);
        drawn = d.count / 3;
    }
    gl_ret_dbg_draws++;
    gl_ret_dbg_tris += drawn;
}

void freeDesc(GlRetainedDesc &d) {
    if (d.vao && glDeleteVertexArrays) glDeleteVertexArrays(1, &d.vao);
    // A zeroed descriptor would name buffer 0 and input 0, so both are then set to -1.
    d = GlRetainedDesc{};
    d.buffer = -1;
    d.shade_slot = -1;
}

} // namespace

// -1 equals no mask value, so the next setCulling applies its state whatever GL holds.
int gl_ret_cull_state = -1;
bool gl_ret_uses_vao;

void gl_ret_unbind(bool disable_attribs) {
    if (disable_attribs && gl_ret_bound) disableAttribs(*gl_ret_bound);
    gl_ret_bound = nullptr;
}

// Takes the lowest free id and returns -1 for zero vertices. No GL object is made until the first
// draw; 24 floats per vertex is a starting capacity, and build reserves more where needed.
int gfx_opengl_retained_create(uint32_t vertex_count) {
    if (vertex_count == 0) return -1;
    size_t id = 0;
    while (id < gl_ret_buffers.size() && gl_ret_buffers[id].used) id++;
    if (id == gl_ret_buffers.size()) gl_ret_buffers.emplace_back();
    GlRetainedBuffer &b = gl_ret_buffers[id];
    b.used = true;
    b.vbo = 0;
    b.uploaded = false;
    b.vertex_count = vertex_count;
    b.staging.clear();
    b.staging.reserve((size_t)vertex_count * 24);
    return (int)id;
}

// Appends num_tris triangles to the staging store and returns their descriptor id, or -1.
// model_pos gives four floats a vertex, the fourth being the matrix slot, model_nrm three or null,
// and buf_vbo the immediate record of stride floats. It must be called before the buffer's first
// draw.
int gfx_opengl_retained_build(int buffer, uint32_t first_vertex, ShaderProgram *prg, const float *buf_vbo,
                              size_t stride, size_t num_tris, const float *model_pos, const float *model_nrm,
                              const uint32_t *, const bool *, const uint8_t *input_kind, int shade_slot) {
    if (buffer < 0 || (size_t)buffer >= gl_ret_buffers.size()) return -1;
    GlRetainedBuffer &b = gl_ret_buffers[buffer];
    if (!b.used || !prg || b.uploaded) return -1;
    if (!programOf(prg).program) return -1;
    // With a limit of 300 vertices, first 290 and 4 triangles reach 302 and are refused.
    if ((uint64_t)first_vertex + 3 * (uint64_t)num_tris > b.vertex_count) return -1;
    if (stride != prg->num_floats || stride <= 3 || stride + 4 > 64) return -1;

    size_t id = 0;
    while (id < gl_ret_descs.size() && gl_ret_descs[id].used) id++;
    if (id == gl_ret_descs.size()) gl_ret_descs.emplace_back();
    GlRetainedDesc &d = gl_ret_descs[id];
    d = GlRetainedDesc{};
    d.used = true;
    d.buffer = buffer;
    d.byte_offset = b.staging.size() * sizeof(float);
    // The four floats of clip position give way to eight of model position and normal: a record of
    // 9 becomes 13.
    d.stride_floats = (uint32_t)stride + 4;
    d.first = first_vertex;
    d.count = 3 * (uint32_t)num_tris;
    d.prg = prg;
    if (input_kind) memcpy(d.input_kind, input_kind, sizeof d.input_kind);
    d.shade_slot = (int8_t)shade_slot;

    b.staging.reserve(b.staging.size() + (size_t)d.count * d.stride_floats);
    for (uint32_t v = 0; v < d.count; v++) {
        b.staging.insert(b.staging.end(), model_pos, model_pos + 4);
        if (model_nrm) {
            b.staging.insert(b.staging.end(), model_nrm, model_nrm + 3);
            b.staging.push_back(0.0f);
            model_nrm += 3;
        } else {
            b.staging.insert(b.staging.end(), 4, 0.0f);
        }
        b.staging.insert(b.staging.end(), buf_vbo + 4, buf_vbo + stride);
        model_pos += 4;
        buf_vbo += stride;
    }
    return (int)id;
}

void gfx_opengl_retained_matrices(int first_slot, int count, const float *mats) {
    if (!mats) return;
    int slot = first_slot, from = 0, n = count;
    // Slot 0 is rewritten by each draw, so matrices aimed at it or below are skipped. first_slot
    // -1 with 4 matrices stores the third and fourth in slots 1 and 2; those past slot 15 are
    // dropped.
    if (first_slot <= 0) {
        slot = 1;
        from = 1 - first_slot;
        n = first_slot + count - 1;
    }
    for (int k = 0; k < n && slot < GL_RET_SLOTS; k++, slot++, from++)
        memcpy(gl_ret_mats[slot], mats + 16 * from, sizeof gl_ret_mats[slot]);
    gl_ret_mats_gen++;
}

void gfx_opengl_retained_draw(int desc, const float *mvp, const float *fixup, const float *fogp, const float *fogsel,
                              const float *fog_rgb, uint32_t cull_mode, const float *lights, const float *prim_env,
                              const float *decal) {
    draw(desc, nullptr, 0, mvp, fixup, fogp, fogsel, fog_rgb, cull_mode, lights, prim_env, decal);
}

void gfx_opengl_retained_draw_indexed(int desc, const uint16_t *idx, uint32_t n, const float *mvp,
                                      const float *fixup, const float *fogp, const float *fogsel,
                                      const float *fog_rgb, uint32_t cull_mode, const float *lights,
                                      const float *prim_env, const float *decal) {
    if (!idx || n < 3) return;
    draw(desc, idx, n - n % 3, mvp, fixup, fogp, fogsel, fog_rgb, cull_mode, lights, prim_env, decal);
}

void gfx_opengl_retained_destroy(int buffer) {
    if (!validBuffer(buffer)) return;
    if (gl_ret_active) gl_ret_restore();
    // A descriptor left behind would point at another buffer's data once create reuses the slot.
    for (GlRetainedDesc &d : gl_ret_descs)
        if (d.used && d.buffer == buffer) freeDesc(d);
    GlRetainedBuffer &b = gl_ret_buffers[buffer];
    if (b.vbo) glDeleteBuffers(1, &b.vbo);
    b.used = false;
    b.vbo = 0;
    b.uploaded = false;
    b.vertex_count = 0;
    std::vector<float>().swap(b.staging);
}

void gfx_opengl_retained_stats(uint32_t *draws, uint32_t *tris, uint32_t *buffers, uint32_t *descs) {
    if (buffers) {
        *buffers = 0;
        for (const GlRetainedBuffer &b : gl_ret_buffers) *buffers += b.used ? 1 : 0;
    }
    if (descs) {
        *descs = 0;
        for (const GlRetainedDesc &d : gl_ret_descs) *descs += d.used ? 1 : 0;
    }
    if (draws) *draws = gl_ret_dbg_draws;
    if (tris) *tris = gl_ret_dbg_tris;
    // Reading starts a new count, also when the caller passes null for both counters.
    gl_ret_dbg_draws = gl_ret_dbg_tris = 0;
}

GLuint gfx_opengl_retained_program(ShaderProgram *prg) { return prg ? programOf(prg).program : 0; }

void gl_ret_clear_programs(void) {
    for (auto &kv : gl_ret_programs)
        if (kv.second.program) glDeleteProgram(kv.second.program);
    gl_ret_programs.clear();
    // The pointer leads into the map just emptied, so it has to go with it.
    gl_ret_bound = nullptr;
}

void gl_ret_clear_buffers(void) {
    // Destroying each buffer deletes the vertex array objects of its descriptors, which must
    // happen before the vector that names them is emptied.
    for (size_t i = 0; i < gl_ret_buffers.size(); i++)
        if (gl_ret_buffers[i].used) gfx_opengl_retained_destroy((int)i);
    gl_ret_descs.clear();
}

void gfx_opengl_retained_forget_switches(void) { gl_ret_cull_mode = -1; }
