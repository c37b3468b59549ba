// OpenGL entry points of the device, resolved by name at run time once a
// context is current (the program does not link the GL library; SDL loads
// the driver). Each glXxx name below is a macro for a process-global pointer
// so the driver's own exported symbols are never interposed.
#pragma once

#include <GL/glcorearb.h>

#include <stdint.h>

// Every entry point the device and its shader, framebuffer and retained-mode
// parts call: X(TYPE_SUFFIX, name).
#define GFX_GL_FUNCS(X)                                                                                               \
    X(GETSTRING, glGetString)                                                                                         \
    X(GETSTRINGI, glGetStringi)                                                                                       \
    X(GETINTEGERV, glGetIntegerv)                                                                                     \
    X(GETFLOATV, glGetFloatv)                                                                                         \
    X(GETBOOLEANV, glGetBooleanv)                                                                                     \
    X(GETERROR, glGetError)                                                                                           \
    X(ENABLE, glEnable)                                                                                               \
    X(DISABLE, glDisable)                                                                                             \
    X(ISENABLED, glIsEnabled)                                                                                         \
    X(FLUSH, glFlush)                                                                                                 \
    X(FINISH, glFinish)                                                                                               \
    X(VIEWPORT, glViewport)                                                                                           \
    X(SCISSOR, glScissor)                                                                                             \
    X(DEPTHFUNC, glDepthFunc)                                                                                         \
    X(DEPTHMASK, glDepthMask)                                                                                         \
    X(DEPTHRANGE, glDepthRange)                                                                                       \
    X(DEPTHRANGEF, glDepthRangef)                                                                                     \
    X(POLYGONOFFSET, glPolygonOffset)                                                                                 \
    X(BLENDFUNC, glBlendFunc)                                                                                         \
    X(COLORMASK, glColorMask)                                                                                         \
    X(CULLFACE, glCullFace)                                                                                           \
    X(FRONTFACE, glFrontFace)                                                                                         \
    X(STENCILFUNC, glStencilFunc)                                                                                     \
    X(STENCILOP, glStencilOp)                                                                                         \
    X(STENCILMASK, glStencilMask)                                                                                     \
    X(CLEAR, glClear)                                                                                                 \
    X(CLEARCOLOR, glClearColor)                                                                                       \
    X(CLEARDEPTH, glClearDepth)                                                                                       \
    X(CLEARSTENCIL, glClearStencil)                                                                                   \
    X(PIXELSTOREI, glPixelStorei)                                                                                     \
    X(READPIXELS, glReadPixels)                                                                                       \
    X(READBUFFER, glReadBuffer)                                                                                       \
    X(DRAWBUFFER, glDrawBuffer)                                                                                       \
    X(GENTEXTURES, glGenTextures)                                                                                     \
    X(DELETETEXTURES, glDeleteTextures)                                                                               \
    X(BINDTEXTURE, glBindTexture)                                                                                     \
    X(ACTIVETEXTURE, glActiveTexture)                                                                                 \
    X(TEXIMAGE2D, glTexImage2D)                                                                                       \
    X(TEXSUBIMAGE2D, glTexSubImage2D)                                                                                 \
    X(TEXPARAMETERI, glTexParameteri)                                                                                 \
    X(TEXPARAMETERF, glTexParameterf)                                                                                 \
    X(GETTEXPARAMETERIV, glGetTexParameteriv)                                                                         \
    X(GETTEXPARAMETERFV, glGetTexParameterfv)                                                                         \
    X(GETTEXLEVELPARAMETERIV, glGetTexLevelParameteriv)                                                               \
    X(GENERATEMIPMAP, glGenerateMipmap)                                                                               \
    X(COPYTEXSUBIMAGE2D, glCopyTexSubImage2D)                                                                         \
    X(TEXIMAGE2DMULTISAMPLE, glTexImage2DMultisample)                                                                 \
    X(GENBUFFERS, glGenBuffers)                                                                                       \
    X(DELETEBUFFERS, glDeleteBuffers)                                                                                 \
    X(BINDBUFFER, glBindBuffer)                                                                                       \
    X(BUFFERDATA, glBufferData)                                                                                       \
    X(BUFFERSUBDATA, glBufferSubData)                                                                                 \
    X(GENVERTEXARRAYS, glGenVertexArrays)                                                                             \
    X(DELETEVERTEXARRAYS, glDeleteVertexArrays)                                                                       \
    X(BINDVERTEXARRAY, glBindVertexArray)                                                                             \
    X(ENABLEVERTEXATTRIBARRAY, glEnableVertexAttribArray)                                                             \
    X(DISABLEVERTEXATTRIBARRAY, glDisableVertexAttribArray)                                                           \
    X(VERTEXATTRIBPOINTER, glVertexAttribPointer)                                                                     \
    X(DRAWARRAYS, glDrawArrays)                                                                                       \
    X(DRAWELEMENTS, glDrawElements)                                                                                   \
    X(CREATESHADER, glCreateShader)                                                                                   \
    X(DELETESHADER, glDeleteShader)                                                                                   \
    X(SHADERSOURCE, glShaderSource)                                                                                   \
    X(COMPILESHADER, glCompileShader)                                                                                 \
    X(GETSHADERIV, glGetShaderiv)                                                                                     \
    X(GETSHADERINFOLOG, glGetShaderInfoLog)                                                                           \
    X(CREATEPROGRAM, glCreateProgram)                                                                                 \
    X(DELETEPROGRAM, glDeleteProgram)                                                                                 \
    X(ATTACHSHADER, glAttachShader)                                                                                   \
    X(DETACHSHADER, glDetachShader)                                                                                   \
    X(LINKPROGRAM, glLinkProgram)                                                                                     \
    X(GETPROGRAMIV, glGetProgramiv)                                                                                   \
    X(GETPROGRAMINFOLOG, glGetProgramInfoLog)                                                                         \
    X(USEPROGRAM, glUseProgram)                                                                                       \
    X(BINDATTRIBLOCATION, glBindAttribLocation)                                                                       \
    X(GETATTRIBLOCATION, glGetAttribLocation)                                                                         \
    X(GETUNIFORMLOCATION, glGetUniformLocation)                                                                       \
    X(GETUNIFORMIV, glGetUniformiv)                                                                                   \
    X(GETUNIFORMFV, glGetUniformfv)                                                                                   \
    X(UNIFORM1I, glUniform1i)                                                                                         \
    X(UNIFORM1IV, glUniform1iv)                                                                                       \
    X(UNIFORM1F, glUniform1f)                                                                                         \
    X(UNIFORM2I, glUniform2i)                                                                                         \
    X(UNIFORM2F, glUniform2f)                                                                                         \
    X(UNIFORM3F, glUniform3f)                                                                                         \
    X(UNIFORM4F, glUniform4f)                                                                                         \
    X(UNIFORM1FV, glUniform1fv)                                                                                       \
    X(UNIFORM4FV, glUniform4fv)                                                                                       \
    X(UNIFORMMATRIX4FV, glUniformMatrix4fv)                                                                           \
    X(GENFRAMEBUFFERS, glGenFramebuffers)                                                                             \
    X(GENRENDERBUFFERS, glGenRenderbuffers)                                                                           \
    X(DELETEFRAMEBUFFERS, glDeleteFramebuffers)                                                                       \
    X(DELETERENDERBUFFERS, glDeleteRenderbuffers)                                                                     \
    X(BINDFRAMEBUFFER, glBindFramebuffer)                                                                             \
    X(BINDRENDERBUFFER, glBindRenderbuffer)                                                                           \
    X(FRAMEBUFFERRENDERBUFFER, glFramebufferRenderbuffer)                                                             \
    X(FRAMEBUFFERTEXTURE2D, glFramebufferTexture2D)                                                                   \
    X(RENDERBUFFERSTORAGE, glRenderbufferStorage)                                                                     \
    X(RENDERBUFFERSTORAGEMULTISAMPLE, glRenderbufferStorageMultisample)                                               \
    X(BLITFRAMEBUFFER, glBlitFramebuffer)                                                                             \
    X(CHECKFRAMEBUFFERSTATUS, glCheckFramebufferStatus)                                                               \
    X(DEBUGMESSAGECALLBACK, glDebugMessageCallback)                                                                   \
    X(DEBUGMESSAGECONTROL, glDebugMessageControl)

// Token pasting builds both halves of the declaration: the suffix lands between PFNGL and PROC to
// name a typedef from glcorearb.h, and the function name lands after gfxgl_. The row X(DEPTHFUNC,
// glDepthFunc) becomes "extern PFNGLDEPTHFUNCPROC gfxgl_glDepthFunc;". The suffix is spelled out
// separately in capitals because the preprocessor cannot change case. It has to belong to the same
// function as the name: the loader casts each address to this type, so a suffix that names some
// other existing typedef would still compile here and give the pointer a wrong signature. The
// semicolon is part of the macro because the list puts none between its rows.
#define GFX_GL_DECLARE(T, name) extern PFNGL##T##PROC gfxgl_##name;
// The same list is expanded three times: here for the declarations, in the loader source for the
// definitions, and inside gfx_gl_load_entry_points for the lookups, so the three cannot drift
// apart. The #define lines below are kept by hand, so a new function needs a row in the list and a
// #define as well; without the latter, callers writing the plain GL name would not reach the
// pointer. The loader source expands the list after those defines are in force, which works
// because each row's name goes straight to # or ##. An extra macro layer in between would expand
// it first and yield gfxgl_gfxgl_glDepthFunc.
GFX_GL_FUNCS(GFX_GL_DECLARE)
#undef GFX_GL_DECLARE

#define glGetString gfxgl_glGetString
#define glGetStringi gfxgl_glGetStringi
#define glGetIntegerv gfxgl_glGetIntegerv
#define glGetFloatv gfxgl_glGetFloatv
#define glGetBooleanv gfxgl_glGetBooleanv
#define glGetError gfxgl_glGetError
#define glEnable gfxgl_glEnable
#define glDisable gfxgl_glDisable
#define glIsEnabled gfxgl_glIsEnabled
#define glFlush gfxgl_glFlush
#define glFinish gfxgl_glFinish
#define glViewport gfxgl_glViewport
#define glScissor gfxgl_glScissor
#define glDepthFunc gfxgl_glDepthFunc
#define glDepthMask gfxgl_glDepthMask
#define glDepthRange gfxgl_glDepthRange
#define glDepthRangef gfxgl_glDepthRangef
#define glPolygonOffset gfxgl_glPolygonOffset
#define glBlendFunc gfxgl_glBlendFunc
#define glColorMask gfxgl_glColorMask
#define glCullFace gfxgl_glCullFace
#define glFrontFace gfxgl_glFrontFace
#define glStencilFunc gfxgl_glStencilFunc
#define glStencilOp gfxgl_glStencilOp
#define glStencilMask gfxgl_glStencilMask
#define glClear gfxgl_glClear
#define glClearColor gfxgl_glClearColor
#define glClearDepth gfxgl_glClearDepth
#define glClearStencil gfxgl_glClearStencil
#define glPixelStorei gfxgl_glPixelStorei
#define glReadPixels gfxgl_glReadPixels
#define glReadBuffer gfxgl_glReadBuffer
#define glDrawBuffer gfxgl_glDrawBuffer
#define glGenTextures gfxgl_glGenTextures
#define glDeleteTextures gfxgl_glDeleteTextures
#define glBindTexture gfxgl_glBindTexture
#define glActiveTexture gfxgl_glActiveTexture
#define glTexImage2D gfxgl_glTexImage2D
#define glTexSubImage2D gfxgl_glTexSubImage2D
#define glTexParameteri gfxgl_glTexParameteri
#define glTexParameterf gfxgl_glTexParameterf
#define glGetTexParameteriv gfxgl_glGetTexParameteriv
#define glGetTexParameterfv gfxgl_glGetTexParameterfv
#define glGetTexLevelParameteriv gfxgl_glGetTexLevelParameteriv
#define glGenerateMipmap gfxgl_glGenerateMipmap
#define glCopyTexSubImage2D gfxgl_glCopyTexSubImage2D
#define glTexImage2DMultisample gfxgl_glTexImage2DMultisample
#define glGenBuffers gfxgl_glGenBuffers
#define glDeleteBuffers gfxgl_glDeleteBuffers
#define glBindBuffer gfxgl_glBindBuffer
#define glBufferData gfxgl_glBufferData
#define glBufferSubData gfxgl_glBufferSubData
#define glGenVertexArrays gfxgl_glGenVertexArrays
#define glDeleteVertexArrays gfxgl_glDeleteVertexArrays
#define glBindVertexArray gfxgl_glBindVertexArray
#define glEnableVertexAttribArray gfxgl_glEnableVertexAttribArray
#define glDisableVertexAttribArray gfxgl_glDisableVertexAttribArray
#define glVertexAttribPointer gfxgl_glVertexAttribPointer
#define glDrawArrays gfxgl_glDrawArrays
#define glDrawElements gfxgl_glDrawElements
#define glCreateShader gfxgl_glCreateShader
#define glDeleteShader gfxgl_glDeleteShader
#define glShaderSource gfxgl_glShaderSource
#define glCompileShader gfxgl_glCompileShader
#define glGetShaderiv gfxgl_glGetShaderiv
#define glGetShaderInfoLog gfxgl_glGetShaderInfoLog
#define glCreateProgram gfxgl_glCreateProgram
#define glDeleteProgram gfxgl_glDeleteProgram
#define glAttachShader gfxgl_glAttachShader
#define glDetachShader gfxgl_glDetachShader
#define glLinkProgram gfxgl_glLinkProgram
#define glGetProgramiv gfxgl_glGetProgramiv
#define glGetProgramInfoLog gfxgl_glGetProgramInfoLog
#define glUseProgram gfxgl_glUseProgram
#define glBindAttribLocation gfxgl_glBindAttribLocation
#define glGetAttribLocation gfxgl_glGetAttribLocation
#define glGetUniformLocation gfxgl_glGetUniformLocation
#define glGetUniformiv gfxgl_glGetUniformiv
#define glGetUniformfv gfxgl_glGetUniformfv
#define glUniform1i gfxgl_glUniform1i
#define glUniform1iv gfxgl_glUniform1iv
#define glUniform1f gfxgl_glUniform1f
#define glUniform2i gfxgl_glUniform2i
#define glUniform2f gfxgl_glUniform2f
#define glUniform3f gfxgl_glUniform3f
#define glUniform4f gfxgl_glUniform4f
#define glUniform1fv gfxgl_glUniform1fv
#define glUniform4fv gfxgl_glUniform4fv
#define glUniformMatrix4fv gfxgl_glUniformMatrix4fv
#define glGenFramebuffers gfxgl_glGenFramebuffers
#define glGenRenderbuffers gfxgl_glGenRenderbuffers
#define glDeleteFramebuffers gfxgl_glDeleteFramebuffers
#define glDeleteRenderbuffers gfxgl_glDeleteRenderbuffers
#define glBindFramebuffer gfxgl_glBindFramebuffer
#define glBindRenderbuffer gfxgl_glBindRenderbuffer
#define glFramebufferRenderbuffer gfxgl_glFramebufferRenderbuffer
#define glFramebufferTexture2D gfxgl_glFramebufferTexture2D
#define glRenderbufferStorage gfxgl_glRenderbufferStorage
#define glRenderbufferStorageMultisample gfxgl_glRenderbufferStorageMultisample
#define glBlitFramebuffer gfxgl_glBlitFramebuffer
#define glCheckFramebufferStatus gfxgl_glCheckFramebufferStatus
#define glDebugMessageCallback gfxgl_glDebugMessageCallback
#define glDebugMessageControl gfxgl_glDebugMessageControl

// Extensions the device asks about; filled by gfx_gl_load_entry_points.
typedef struct GfxGlCaps {
    // Both numbers come from the text of GL_VERSION rather than from the integer version queries,
    // which contexts older than 3.0 do not have. They have to be compared as a pair: "at least
    // 3.2" means major > 3, or major == 3 and minor >= 2, since testing minor >= 2 alone would
    // turn away 4.0 and accept 2.1's successor-less neighbours wrongly. Zero in both means that no
    // version has been parsed, either because loading has not run or because it failed. The loader
    // itself uses major to choose how extensions are listed: from 3 upwards it asks for them one
    // index at a time, provided that glGetStringi was resolved.
    int major, minor;            // the context's version
    // OpenGL ES numbers its versions separately from desktop OpenGL, so major and minor mean
    // little until this flag has been looked at: "OpenGL ES 3.2 text" gives 3, 2 and true, while
    // "3.2.0 text" gives 3, 2 and false, and the two contexts offer different features. The match
    // is made at the very start of the string, so the words appearing later in it do not count.
    // The flag is written before the number is parsed and can therefore be true even when loading
    // returned false. The extension scan does not look at it; both kinds of context go through the
    // same two branches.
    bool es;                     // the version string names OpenGL ES
    // These are three names for one ability, clamping fragment depth to the depth range instead of
    // clipping at the near and far planes. Each flag records that its exact name was listed, so a
    // driver that lists just GL_NV_depth_clamp leaves the other two false, and a caller that wants
    // the feature under whichever name has to test all three. None of them is derived from the
    // version: desktop OpenGL has had depth clamping in core since 3.2, yet a 3.2 context that
    // does not list the ARB name still leaves that flag false. Version and flags therefore have to
    // be considered together.
    bool ARB_depth_clamp, EXT_depth_clamp, NV_depth_clamp;
    // Both names cover the wrap mode that mirrors a texture once and then clamps to the edge
    // texel. It entered desktop core in 4.4, and as with depth clamping the version does not set
    // the flag. The older GL_EXT_texture_mirror_clamp is a different extension and does not set
    // the EXT flag here: its name has 27 characters against the 35 of
    // GL_EXT_texture_mirror_clamp_to_edge, so the length test in the loader rejects it before any
    // bytes are compared.
    bool ARB_texture_mirror_clamp_to_edge, EXT_texture_mirror_clamp_to_edge;
    // The ARB extension brings framebuffer objects, blitting and multisampled renderbuffers
    // together, as core 3.0 does. The EXT family splits them into three, so EXT_framebuffer_object
    // alone promises neither a blit nor multisampling, and each of those needs its own flag
    // tested. The flags also say nothing about the pointers: the list above asks for unsuffixed
    // names such as glGenFramebuffers, whereas the EXT extensions define names ending in EXT. A
    // true EXT flag is thus no proof that the matching pointer is non-null.
    bool ARB_framebuffer_object, EXT_framebuffer_object, EXT_framebuffer_blit, EXT_framebuffer_multisample;
    // Desktop contexts older than 3.0 can use this extension to get integer operations and other
    // newer features in their shaders; much of it became core in 3.0, so a false value on a newer
    // context does not mean that integers are missing. To add another flag, declare it as a plain
    // bool and give it a row in kGlExtensions in the loader source. The table holds pointers of
    // type bool GfxGlCaps::*, which cannot point to a bit-field or to a member of another type,
    // and a flag without a row would stay false whatever the driver lists.
    bool EXT_gpu_shader4;
} GfxGlCaps;

// There is one copy for the whole process, just as there is one set of entry-point pointers, so
// both describe the context that was current during the latest load and not each context
// separately. It starts zeroed, and every load clears it again after resolving the pointers and
// before querying anything, so flags from an earlier context do not survive into the next. Until a
// load has succeeded, a false flag cannot be told apart from a missing extension, so it should be
// read after gfx_gl_load_entry_points has returned true. Nothing here locks it; a thread reading
// it during a reload could see it half filled.
extern GfxGlCaps gfx_gl_caps;

// Resolves every entry point through the given loader and reads the version
// and the extensions. Returns false when the context reports no version.
bool gfx_gl_load_entry_points(void *(*load)(const char *name));

// Parses "M.m" from a GL version string (an "OpenGL ES " prefix and any
// text before the first digit are skipped). Returns false when none is found.
bool gfx_gl_parse_version(const char *s, int *major, int *minor, bool *es);
