/// @file
/// The GPU door: the part of OpenGL 1.1, its extensions and GLU that the engine supports, under
/// their usual names. Include this instead of <GL/gl.h>, <GL/glu.h> or <GL/glext.h>; nothing else
/// may be called. Each call goes to the engine's GPU layer, which passes it to OpenGL 1.1 (the gl1
/// backend) or carries it out over OpenGL ES 2 shaders (gles2). The entry points that the engine
/// resolves as extensions at start-up (ARB and EXT names) are reached through IOGL's extension
/// table like any other call here; a game calls them only when the extension is present.
///
/// Adding a call: its row in ORVEX_GL_CALLS (core OpenGL, gl1 links it), ORVEX_GL_EXTENSION_CALLS
/// (resolved at start-up) or ORVEX_GLU_CALLS, its name below, and its emulation in the gles2
/// backend (engine/gpu); constants are the GL values.
#pragma once

#include <cstddef>

#include "export.h"

// The GPU layer's own sources see the system's GL types and constants instead of these.
#ifndef ORVEX_GPU_BACKEND
///@{
/// A GL type, as the system's OpenGL headers declare it.
typedef unsigned int GLenum;
// One byte wide, so a GLboolean must not be handed to glGetIntegerv, which writes whole GLints;
// read such state into a GLint or ask glIsEnabled instead.
typedef unsigned char GLboolean;
typedef unsigned int GLbitfield;
// An alias of void, so const GLvoid* and const void* are the same type and the call lists below
// mix both spellings without any conversion.
typedef void GLvoid;
// Signed is spelled out because plain char is unsigned on some platforms, ARM Linux among them;
// there a bare char would turn -1 into 255.
typedef signed char GLbyte;
typedef short GLshort;
typedef int GLint;
typedef unsigned char GLubyte;
typedef unsigned short GLushort;
typedef unsigned int GLuint;
// Signed, so a negative count or size compiles and reaches GL as it is. Check a size computed by
// subtraction before passing it.
typedef int GLsizei;
typedef float GLfloat;
// Just a float: the type does not limit the range. Any clamping to 0..1 happens when GL takes the
// value.
typedef float GLclampf;
typedef double GLdouble;
typedef double GLclampd;
typedef char GLchar;
typedef char GLcharARB;
// The same type as GLuint, so the handle that glCreateProgramObjectARB returns can go straight to
// glIsProgram, which takes a GLuint. The compiler cannot tell a shader handle from a program
// handle, or either from a texture name.
typedef unsigned int GLhandleARB;
// As wide as a pointer on Linux, 8 bytes in a 64-bit build and 4 in a 32-bit one, so buffer sizes
// are not limited by GLsizei's 32 bits on 64-bit systems.
typedef long GLsizeiptr;
typedef long GLintptr;
// Identical to GLsizeiptr, which gives glBufferData and glBufferDataARB the same parameter types;
// either can stand in for the other in a function pointer.
typedef long GLsizeiptrARB;
typedef long GLintptrARB;
///@}

///@{
/// A GL constant of the subset, with its OpenGL value.
#define GL_FALSE 0
// Compare a GLboolean answer with GL_FALSE, or just test it, rather than demanding exactly this
// value where integers from other sources are mixed in.
#define GL_TRUE 1
// A feedback format with two floats (x, y) for each vertex, in window coordinates. A line record
// is then its token and two vertices: 1 + 2 + 2 = 5 floats.
#define GL_2D 0x0600
// The feedback format with depth added: a line record grows to 1 + 3 + 3 = 7 floats. Code walking
// the buffer must step by the size of the format given to glFeedbackBuffer, or it reads
// coordinates as tokens.
#define GL_3D 0x0601
#define GL_ACCUM_BUFFER_BIT 0x00000200
// The answer to this query is an enum, not an index: with the second unit active it is
// GL_TEXTURE1, 0x84C1. Subtract GL_TEXTURE0 to get 1.
#define GL_ACTIVE_TEXTURE 0x84E0
#define GL_ALPHA 0x1906
#define GL_ALPHA_TEST 0x0BC0
#define GL_ALPHA_TEST_FUNC 0x0BC1
#define GL_ALPHA_TEST_REF 0x0BC2
// The comparison that passes whatever the values are. For glDepthFunc it is not the same as
// disabling GL_DEPTH_TEST: with the test enabled, depth is still written.
#define GL_ALWAYS 0x0207
#define GL_AMBIENT 0x1200
// Sets both colours in one glMaterialfv call. It is for setting only: glGetMaterialfv takes
// GL_AMBIENT and GL_DIFFUSE one at a time.
#define GL_AMBIENT_AND_DIFFUSE 0x1602
#define GL_ARRAY_BUFFER 0x8892
// The same number as GL_ARRAY_BUFFER, so the core and ARB buffer calls name one and the same
// binding point.
#define GL_ARRAY_BUFFER_ARB 0x8892
// A query name for glGetIntegerv, which answers with the bound buffer's name or 0. It is not a
// target for glBindBufferARB.
#define GL_ARRAY_BUFFER_BINDING_ARB 0x8894
#define GL_ATTRIB_STACK_DEPTH 0x0BB0
#define GL_BACK 0x0405
// Describes the byte order of pixels in memory, for the format parameter. The internal format of
// such a texture is still GL_RGB or GL_RGB8.
#define GL_BGR 0x80E0
#define GL_BGRA 0x80E1
#define GL_BLEND 0x0BE2
// Asks for the destination factor that glBlendFunc set; the result is a factor such as
// GL_ONE_MINUS_SRC_ALPHA. Read it together with GL_BLEND_SRC to restore the pair, since
// glBlendFunc sets both at once.
#define GL_BLEND_DST 0x0BE0
#define GL_BLEND_SRC 0x0BE1
#define GL_CLAMP 0x2900
#define GL_CLAMP_TO_EDGE 0x812F
#define GL_CLIENT_ACTIVE_TEXTURE_ARB 0x84E1
// Belongs to glPushClientAttrib only. Client and server masks are separate sets of bits, so the
// same number given to glPushAttrib would save a different group.
#define GL_CLIENT_VERTEX_ARRAY_BIT 0x00000002
// One of the array switches for glEnableClientState and glDisableClientState; glEnable does not
// take it.
#define GL_COLOR_ARRAY 0x8076
#define GL_COLOR_ATTACHMENT0_EXT 0x8CE0
// Serves two calls: for glClear it names the buffer to clear, for glPushAttrib the group of
// colour-buffer state. Bits are combined with or: colour, depth and stencil together make 0x4000 |
// 0x0100 | 0x0400 = 0x4500.
#define GL_COLOR_BUFFER_BIT 0x00004000
#define GL_COLOR_CLEAR_VALUE 0x0C22
// While enabled, the current colour overwrites the material it tracks, so a glMaterialfv for that
// part does not last. The subset has no glColorMaterial, which leaves GL's initial choice in
// force: ambient and diffuse, on both faces.
#define GL_COLOR_MATERIAL 0x0B57
// Records a list without running it, so nothing appears until glCallList. The subset has no mode
// that records and draws at once.
#define GL_COMPILE 0x1300
// With neither glCullFace nor glFrontFace in the subset, GL's initial rules apply: back faces are
// dropped, and a face is front when its corners run counter-clockwise on the screen. A mirroring
// scale turns that round.
#define GL_CULL_FACE 0x0B44
#define GL_CURRENT_BIT 0x00000001
// Yields four floats, alpha included, even after glColor3f, which sets alpha to 1.
// GL_CURRENT_NORMAL yields three and GL_CURRENT_TEXTURE_COORDS four; size the array accordingly.
#define GL_CURRENT_COLOR 0x0B00
#define GL_CURRENT_NORMAL 0x0B02
#define GL_CURRENT_PROGRAM 0x8B8D
#define GL_CURRENT_TEXTURE_COORDS 0x0B03
#define GL_DEPTH_ATTACHMENT_EXT 0x8D00
#define GL_DEPTH_BITS 0x0D56
// The subset has no glClearDepth, so clearing uses GL's initial depth of 1, the far plane; GL_LESS
// then lets the first surface in front of it through.
#define GL_DEPTH_BUFFER_BIT 0x00000100
#define GL_DEPTH_COMPONENT24 0x81A6
#define GL_DEPTH_FUNC 0x0B74
// Disabling this also stops depth from being written, not just from being compared, so things
// drawn meanwhile cannot hide later ones.
#define GL_DEPTH_TEST 0x0B71
#define GL_DIFFUSE 0x1201
// While a buffer is bound here, the indices argument of glDrawElements is a byte offset into it
// rather than an address: index 6 of unsigned shorts starts at offset 12. Bind 0 before drawing
// from an index array in memory.
#define GL_ELEMENT_ARRAY_BUFFER_ARB 0x8893
#define GL_ENABLE_BIT 0x00002000
#define GL_FEEDBACK 0x1C01
#define GL_FILL 0x1B02
#define GL_FLOAT 0x1406
#define GL_FOG 0x0B60
#define GL_FOG_COLOR 0x0B66
// Used, like GL_FOG_START, by linear fog alone. GL starts with an exponential mode, so GL_FOG_MODE
// must be set to GL_LINEAR before these distances have any effect.
#define GL_FOG_END 0x0B64
#define GL_FOG_HINT 0x0C54
#define GL_FOG_MODE 0x0B65
#define GL_FOG_START 0x0B63
#define GL_FRAGMENT_SHADER_ARB 0x8B30
#define GL_FRAMEBUFFER_BINDING_EXT 0x8CA6
// The one answer of glCheckFramebufferStatusEXT that means the framebuffer can be drawn to; treat
// every other value as failure.
#define GL_FRAMEBUFFER_COMPLETE_EXT 0x8CD5
#define GL_FRAMEBUFFER_EXT 0x8D40
#define GL_FRONT 0x0404
#define GL_FRONT_AND_BACK 0x0408
#define GL_GEQUAL 0x0206
#define GL_GREATER 0x0204
#define GL_LESS 0x0201
// Light names are consecutive, so a loop can use GL_LIGHT0 + i; the subset names those for i = 0,
// 1 and 2.
#define GL_LIGHT0 0x4000
#define GL_LIGHT1 0x4001
#define GL_LIGHT2 0x4002
#define GL_LIGHTING 0x0B50
#define GL_LIGHTING_BIT 0x00000040
#define GL_LIGHT_MODEL_AMBIENT 0x0B53
#define GL_LIGHT_MODEL_LOCAL_VIEWER 0x0B51
#define GL_LIGHT_MODEL_TWO_SIDE 0x0B52
#define GL_LINE 0x1B01
// Has two uses with one value: a texture filter for glTexParameteri and the linear falloff for
// GL_FOG_MODE.
#define GL_LINEAR 0x2601
#define GL_LINEAR_ATTENUATION 0x1208
// Valid as a minifying filter only, as it chooses between mipmap levels; GL_TEXTURE_MAG_FILTER
// takes GL_NEAREST or GL_LINEAR. It needs the full chain of levels, such as gluBuild2DMipmaps
// makes, otherwise the texture counts as incomplete and is not applied.
#define GL_LINEAR_MIPMAP_LINEAR 0x2703
#define GL_LINEAR_MIPMAP_NEAREST 0x2701
#define GL_LINES 0x0001
// Marks a feedback line at which the stipple pattern restarts, such as the first of a strip. Its
// record has the same layout as GL_LINE_TOKEN's, and a reader that handles only one of the two
// tokens loses lines.
#define GL_LINE_RESET_TOKEN 0x0707
#define GL_LINE_SMOOTH 0x0B20
#define GL_LINE_SMOOTH_HINT 0x0C52
#define GL_LINE_STRIP 0x0003
#define GL_LINE_TOKEN 0x0702
#define GL_LINE_WIDTH 0x0B21
// The list being recorded, 0 outside glNewList and glEndList; a way to find out whether calls are
// being captured at the moment.
#define GL_LIST_INDEX 0x0B33
#define GL_LUMINANCE 0x1909
#define GL_LUMINANCE_ALPHA 0x190A
#define GL_MATRIX_MODE 0x0BA0
#define GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT 0x84FF
#define GL_MAX_TEXTURE_SIZE 0x0D33
// Counts fixed-function texture units. Valid unit enums run from GL_TEXTURE0_ARB up to this count
// less one: for 4 units, up to 0x84C3.
#define GL_MAX_TEXTURE_UNITS_ARB 0x84E2
#define GL_MODELVIEW 0x1700
// Fills 16 values, column by column, so the translation sits in elements 12, 13 and 14. What
// glGetDoublev reads here can go back through glLoadMatrixd unchanged.
#define GL_MODELVIEW_MATRIX 0x0BA6
// Counts the matrices on the stack including the current one, so it is 1 when nothing has been
// pushed. Comparing it before and after a piece of drawing shows an unbalanced glPushMatrix.
#define GL_MODELVIEW_STACK_DEPTH 0x0BA3
#define GL_MODULATE 0x2100
#define GL_NEAREST 0x2600
#define GL_NEAREST_MIPMAP_NEAREST 0x2700
#define GL_NICEST 0x1102
// Rescales normals to unit length after the model-view matrix. Lighting needs it when glScalef is
// in use: under a scale of 2 normals come out half as long and the surface too dark.
#define GL_NORMALIZE 0x0BA1
#define GL_NORMAL_ARRAY 0x8075
#define GL_NO_ERROR 0
#define GL_OBJECT_COMPILE_STATUS_ARB 0x8B81
// The length counts the closing zero, so a log with text gives at least 2. Allocate this many
// characters before glGetInfoLogARB.
#define GL_OBJECT_INFO_LOG_LENGTH_ARB 0x8B84
#define GL_OBJECT_LINK_STATUS_ARB 0x8B82
#define GL_ONE 1
// Paired with GL_SRC_ALPHA for ordinary transparency: at alpha 0.25 the result is 0.25 of the new
// colour plus 0.75 of what is already there. Draw back to front, as the result depends on the
// order.
#define GL_ONE_MINUS_SRC_ALPHA 0x0303
// Row alignment of pixels that GL writes to memory, 4 at the start. A 5-pixel RGB row has 15 bytes
// but takes 16; set 1 for tightly packed rows, or allow for the padding in the buffer.
#define GL_PACK_ALIGNMENT 0x0D05
#define GL_PERSPECTIVE_CORRECTION_HINT 0x0C50
#define GL_POINT 0x1B00
// The value 0 is a real drawing mode, so 0 cannot serve as a mark for "no mode" in code that
// stores one.
#define GL_POINTS 0x0000
#define GL_POLYGON_BIT 0x00000008
#define GL_POLYGON_MODE 0x0B40
// The position is transformed by the model-view matrix of the moment glLightfv is called. To keep
// a light fixed in the world, set it again after loading each frame's view. A fourth component of
// 0 makes it a direction.
#define GL_POSITION 0x1203
#define GL_PROJECTION 0x1701
#define GL_PROJECTION_MATRIX 0x0BA7
#define GL_QUADS 0x0007
#define GL_RED_BITS 0x0D52
// Returning to this mode from GL_FEEDBACK is what yields the result: glRenderMode then returns the
// number of floats written, or a negative number when the buffer was too small.
#define GL_RENDER 0x1C00
#define GL_RENDERBUFFER_EXT 0x8D41
#define GL_RENDERER 0x1F01
#define GL_REPEAT 0x2901
#define GL_REPLACE 0x1E01
#define GL_RGB 0x1907
// Asks for 8 bits a channel, where plain GL_RGB as an internal format leaves the precision to the
// driver.
#define GL_RGB8 0x8051
#define GL_RGBA 0x1908
#define GL_RGBA8 0x8058
#define GL_SAMPLE_BUFFERS 0x80A8
#define GL_SCISSOR_TEST 0x0C11
#define GL_SHININESS 0x1601
#define GL_SPECULAR 0x1202
#define GL_SPOT_DIRECTION 0x1204
#define GL_SPOT_EXPONENT 0x1205
// Takes 0 to 90 degrees, measured from the axis to the edge, so 30 gives a cone 60 degrees wide;
// the special value 180, GL's initial one, shines in all directions.
#define GL_SPOT_CUTOFF 0x1206
#define GL_SRC_ALPHA 0x0302
#define GL_SRC_COLOR 0x0300
// A hint that the data is set once and drawn often. It does not forbid updates: glBufferSubDataARB
// works on such a buffer too.
#define GL_STATIC_DRAW 0x88E4
#define GL_STATIC_DRAW_ARB 0x88E4
#define GL_STENCIL_BITS 0x0D57
#define GL_STENCIL_BUFFER_BIT 0x00000400
// A packed vertex of 2 + 3 + 3 = 8 floats, 32 bytes: texture coordinates at byte 0, normal at 8,
// position at 20. A vertex structure used with glInterleavedArrays must keep exactly this order
// and have no padding when the stride is 0.
#define GL_T2F_N3F_V3F 0x2A2B
#define GL_TEXTURE0 0x84C0
#define GL_TEXTURE0_ARB 0x84C0
// Units are numbered upwards from GL_TEXTURE0, so unit i is GL_TEXTURE0 + i. A sampler uniform
// takes the bare index i instead.
#define GL_TEXTURE1 0x84C1
#define GL_TEXTURE1_ARB 0x84C1
#define GL_TEXTURE_2D 0x0DE1
#define GL_TEXTURE_ALPHA_SIZE 0x805F
#define GL_TEXTURE_BINDING_2D 0x8069
#define GL_TEXTURE_BIT 0x00040000
// A separate switch for each texture unit: it acts on the one chosen by glClientActiveTextureARB,
// not by glActiveTextureARB.
#define GL_TEXTURE_COORD_ARRAY 0x8078
#define GL_TEXTURE_ENV 0x2300
#define GL_TEXTURE_ENV_MODE 0x2200
#define GL_TEXTURE_HEIGHT 0x1001
#define GL_TEXTURE_INTERNAL_FORMAT 0x1003
#define GL_TEXTURE_LUMINANCE_SIZE 0x8060
#define GL_TEXTURE_MAG_FILTER 0x2800
#define GL_TEXTURE_MAX_ANISOTROPY_EXT 0x84FE
// GL's initial value for this filter uses mipmaps, so a texture given just level 0 must have it
// set to GL_LINEAR or GL_NEAREST before it shows.
#define GL_TEXTURE_MIN_FILTER 0x2801
#define GL_TEXTURE_WIDTH 0x1000
#define GL_TEXTURE_WRAP_S 0x2802
#define GL_TEXTURE_WRAP_T 0x2803
#define GL_TRIANGLES 0x0004
// Row alignment of pixels that GL reads from memory, 4 at the start. Uploading a tightly packed
// RGB image 5 wide under that setting skews it, since GL skips a byte after each row of 15; set 1
// for such data.
#define GL_UNPACK_ALIGNMENT 0x0CF5
#define GL_UNSIGNED_BYTE 0x1401
#define GL_UNSIGNED_INT 0x1405
// As an index type it reaches vertex 65535 at most; a mesh with more than 65536 vertices needs
// GL_UNSIGNED_INT.
#define GL_UNSIGNED_SHORT 0x1403
#define GL_VENDOR 0x1F00
#define GL_VERSION 0x1F02
#define GL_VERTEX_ARRAY 0x8074
#define GL_VERTEX_SHADER_ARB 0x8B31
// Fills four integers: x, y, width and height, with the origin at the window's lower left.
#define GL_VIEWPORT 0x0BA2
#define GL_VIEWPORT_BIT 0x00000800
#define GL_ZERO 0
///@}
#endif

// The subset: X(return type, name without its gl or glu prefix, parameters, arguments).
// clang-format off
/// The calls of OpenGL 1.1 and the later core versions in the subset.
#define ORVEX_GL_CALLS(X)                                                                                    \
    X(void, AlphaFunc, (GLenum func, GLclampf ref), (func, ref))                                             \
    X(void, Begin, (GLenum mode), (mode))                                                                    \
    X(void, BindBuffer, (GLenum target, GLuint buffer), (target, buffer))                                    \
    X(void, BindTexture, (GLenum target, GLuint texture), (target, texture))                                 \
    X(void, BlendFunc, (GLenum sfactor, GLenum dfactor), (sfactor, dfactor))                                 \
    X(void, BufferData, (GLenum target, GLsizeiptr size, const void* data, GLenum usage), (target, size,     \
        data, usage))                                                                                        \
    X(void, CallList, (GLuint list), (list))                                                                 \
    X(void, CallLists, (GLsizei n, GLenum type, const GLvoid* lists), (n, type, lists))                      \
    X(void, Clear, (GLbitfield mask), (mask))                                                                \
    X(void, ClearColor, (GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha), (red, green, blue,    \
        alpha))                                                                                              \
    X(void, ClientActiveTexture, (GLenum texture), (texture))                                                \
    X(void, Color3f, (GLfloat red, GLfloat green, GLfloat blue), (red, green, blue))                         \
    X(void, Color3fv, (const GLfloat* v), (v))                                                               \
    X(void, Color3ub, (GLubyte red, GLubyte green, GLubyte blue), (red, green, blue))                        \
    X(void, Color4f, (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha), (red, green, blue, alpha))   \
    X(void, Color4ub, (GLubyte red, GLubyte green, GLubyte blue, GLubyte alpha), (red, green, blue,          \
        alpha))                                                                                              \
    X(void, ColorPointer, (GLint size, GLenum type, GLsizei stride, const GLvoid* ptr), (size, type,         \
        stride, ptr))                                                                                        \
    X(void, CopyTexImage2D, (GLenum target, GLint level, GLenum internalformat, GLint x, GLint y,            \
        GLsizei width, GLsizei height, GLint border), (target, level, internalformat, x, y, width,           \
        height, border))                                                                                     \
    X(void, DeleteBuffers, (GLsizei n, const GLuint* buffers), (n, buffers))                                 \
    X(void, DeleteLists, (GLuint list, GLsizei range), (list, range))                                        \
    X(void, DeleteTextures, (GLsizei n, const GLuint* textures), (n, textures))                              \
    X(void, DepthFunc, (GLenum func), (func))                                                                \
    X(void, Disable, (GLenum cap), (cap))                                                                    \
    X(void, DisableClientState, (GLenum cap), (cap))                                                         \
    X(void, DrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count))                     \
    X(void, DrawElements, (GLenum mode, GLsizei count, GLenum type, const GLvoid* indices), (mode, count,    \
        type, indices))                                                                                      \
    X(void, Enable, (GLenum cap), (cap))                                                                     \
    X(void, EnableClientState, (GLenum cap), (cap))                                                          \
    X(void, End, (), ())                                                                                     \
    X(void, EndList, (), ())                                                                                 \
    X(void, FeedbackBuffer, (GLsizei size, GLenum type, GLfloat* buffer), (size, type, buffer))              \
    X(void, Finish, (), ())                                                                                  \
    X(void, Flush, (), ())                                                                                   \
    X(void, Fogf, (GLenum pname, GLfloat param), (pname, param))                                             \
    X(void, Fogfv, (GLenum pname, const GLfloat* params), (pname, params))                                   \
    X(void, Fogi, (GLenum pname, GLint param), (pname, param))                                               \
    X(void, GenBuffers, (GLsizei n, GLuint* buffers), (n, buffers))                                          \
    X(GLuint, GenLists, (GLsizei range), (range))                                                            \
    X(void, GenTextures, (GLsizei n, GLuint* textures), (n, textures))                                       \
    X(void, GetDoublev, (GLenum pname, GLdouble* params), (pname, params))                                   \
    X(GLenum, GetError, (), ())                                                                              \
    X(void, GetFloatv, (GLenum pname, GLfloat* params), (pname, params))                                     \
    X(void, GetIntegerv, (GLenum pname, GLint* params), (pname, params))                                     \
    X(void, GetLightfv, (GLenum light, GLenum pname, GLfloat* params), (light, pname, params))               \
    X(void, GetMaterialfv, (GLenum face, GLenum pname, GLfloat* params), (face, pname, params))              \
    X(const GLubyte*, GetString, (GLenum name), (name))                                                      \
    X(void, GetTexEnviv, (GLenum target, GLenum pname, GLint* params), (target, pname, params))              \
    X(void, GetTexImage, (GLenum target, GLint level, GLenum format, GLenum type, GLvoid* pixels),           \
        (target, level, format, type, pixels))                                                               \
    X(void, GetTexLevelParameteriv, (GLenum target, GLint level, GLenum pname, GLint* params), (target,      \
        level, pname, params))                                                                               \
    X(void, GetTexParameteriv, (GLenum target, GLenum pname, GLint* params), (target, pname, params))        \
    X(void, Hint, (GLenum target, GLenum mode), (target, mode))                                              \
    X(void, InterleavedArrays, (GLenum format, GLsizei stride, const GLvoid* pointer), (format, stride,      \
        pointer))                                                                                            \
    X(GLboolean, IsEnabled, (GLenum cap), (cap))                                                             \
    X(GLboolean, IsList, (GLuint list), (list))                                                              \
    X(GLboolean, IsProgram, (GLuint program), (program))                                                     \
    X(GLboolean, IsTexture, (GLuint texture), (texture))                                                     \
    X(void, LightModelfv, (GLenum pname, const GLfloat* params), (pname, params))                            \
    X(void, LightModeli, (GLenum pname, GLint param), (pname, param))                                        \
    X(void, Lightf, (GLenum light, GLenum pname, GLfloat param), (light, pname, param))                      \
    X(void, Lightfv, (GLenum light, GLenum pname, const GLfloat* params), (light, pname, params))            \
    X(void, LineWidth, (GLfloat width), (width))                                                             \
    X(void, ListBase, (GLuint base), (base))                                                                 \
    X(void, LoadIdentity, (), ())                                                                            \
    X(void, LoadMatrixd, (const GLdouble* m), (m))                                                           \
    X(void, Materialf, (GLenum face, GLenum pname, GLfloat param), (face, pname, param))                     \
    X(void, Materialfv, (GLenum face, GLenum pname, const GLfloat* params), (face, pname, params))           \
    X(void, MatrixMode, (GLenum mode), (mode))                                                               \
    X(void, MultMatrixf, (const GLfloat* m), (m))                                                            \
    X(void, NewList, (GLuint list, GLenum mode), (list, mode))                                               \
    X(void, Normal3f, (GLfloat nx, GLfloat ny, GLfloat nz), (nx, ny, nz))                                    \
    X(void, Normal3fv, (const GLfloat* v), (v))                                                              \
    X(void, NormalPointer, (GLenum type, GLsizei stride, const GLvoid* ptr), (type, stride, ptr))            \
    X(void, Ortho, (GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble near_val,         \
        GLdouble far_val), (left, right, bottom, top, near_val, far_val))                                    \
    X(void, PixelStorei, (GLenum pname, GLint param), (pname, param))                                        \
    X(void, PolygonMode, (GLenum face, GLenum mode), (face, mode))                                           \
    X(void, PopAttrib, (), ())                                                                               \
    X(void, PopClientAttrib, (), ())                                                                         \
    X(void, PopMatrix, (), ())                                                                               \
    X(void, PushAttrib, (GLbitfield mask), (mask))                                                           \
    X(void, PushClientAttrib, (GLbitfield mask), (mask))                                                     \
    X(void, PushMatrix, (), ())                                                                              \
    X(void, ReadPixels, (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,        \
        GLvoid* pixels), (x, y, width, height, format, type, pixels))                                        \
    X(GLint, RenderMode, (GLenum mode), (mode))                                                              \
    X(void, Rotated, (GLdouble angle, GLdouble x, GLdouble y, GLdouble z), (angle, x, y, z))                 \
    X(void, Rotatef, (GLfloat angle, GLfloat x, GLfloat y, GLfloat z), (angle, x, y, z))                     \
    X(void, Scalef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))                                            \
    X(void, Scissor, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))               \
    X(void, TexCoord2f, (GLfloat s, GLfloat t), (s, t))                                                      \
    X(void, TexCoord2fv, (const GLfloat* v), (v))                                                            \
    X(void, TexCoordPointer, (GLint size, GLenum type, GLsizei stride, const GLvoid* ptr), (size, type,      \
        stride, ptr))                                                                                        \
    X(void, TexEnvi, (GLenum target, GLenum pname, GLint param), (target, pname, param))                     \
    X(void, TexImage2D, (GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,    \
        GLint border, GLenum format, GLenum type, const GLvoid* pixels), (target, level, internalFormat,     \
        width, height, border, format, type, pixels))                                                        \
    X(void, TexParameterf, (GLenum target, GLenum pname, GLfloat param), (target, pname, param))             \
    X(void, TexParameteri, (GLenum target, GLenum pname, GLint param), (target, pname, param))               \
    X(void, TexSubImage2D, (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width,         \
        GLsizei height, GLenum format, GLenum type, const GLvoid* pixels), (target, level, xoffset,          \
        yoffset, width, height, format, type, pixels))                                                       \
    X(void, Translated, (GLdouble x, GLdouble y, GLdouble z), (x, y, z))                                     \
    X(void, Translatef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))                                        \
    X(void, Vertex2f, (GLfloat x, GLfloat y), (x, y))                                                        \
    X(void, Vertex3f, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))                                          \
    X(void, Vertex3fv, (const GLfloat* v), (v))                                                              \
    X(void, VertexPointer, (GLint size, GLenum type, GLsizei stride, const GLvoid* ptr), (size, type,        \
        stride, ptr))                                                                                        \
    X(void, Viewport, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))

/// The extension calls in the subset: the engine resolves them at start-up, and a game calls one
/// only when IOGL reports its extension present.
#define ORVEX_GL_EXTENSION_CALLS(X)                                                                          \
    X(void, ActiveTextureARB, (GLenum texture), (texture))                                                   \
    X(void, AttachObjectARB, (GLhandleARB containerObj, GLhandleARB obj), (containerObj, obj))               \
    X(void, BindBufferARB, (GLenum target, GLuint buffer), (target, buffer))                                 \
    X(void, BindFramebufferEXT, (GLenum target, GLuint framebuffer), (target, framebuffer))                  \
    X(void, BindRenderbufferEXT, (GLenum target, GLuint renderbuffer), (target, renderbuffer))               \
    X(void, BufferDataARB, (GLenum target, GLsizeiptrARB size, const void* data, GLenum usage), (target,     \
        size, data, usage))                                                                                  \
    X(void, BufferSubDataARB, (GLenum target, GLintptrARB offset, GLsizeiptrARB size, const void* data),     \
        (target, offset, size, data))                                                                        \
    X(GLenum, CheckFramebufferStatusEXT, (GLenum target), (target))                                          \
    X(void, ClientActiveTextureARB, (GLenum texture), (texture))                                             \
    X(void, CompileShaderARB, (GLhandleARB shaderObj), (shaderObj))                                          \
    X(GLhandleARB, CreateProgramObjectARB, (), ())                                                           \
    X(GLhandleARB, CreateShaderObjectARB, (GLenum shaderType), (shaderType))                                 \
    X(void, DeleteBuffersARB, (GLsizei n, const GLuint* buffers), (n, buffers))                              \
    X(void, DeleteFramebuffersEXT, (GLsizei n, const GLuint* framebuffers), (n, framebuffers))               \
    X(void, DeleteObjectARB, (GLhandleARB obj), (obj))                                                       \
    X(void, DeleteRenderbuffersEXT, (GLsizei n, const GLuint* renderbuffers), (n, renderbuffers))            \
    X(void, FramebufferRenderbufferEXT, (GLenum target, GLenum attachment, GLenum renderbuffertarget,        \
        GLuint renderbuffer), (target, attachment, renderbuffertarget, renderbuffer))                        \
    X(void, FramebufferTexture2DEXT, (GLenum target, GLenum attachment, GLenum textarget, GLuint texture,    \
        GLint level), (target, attachment, textarget, texture, level))                                       \
    X(void, GenBuffersARB, (GLsizei n, GLuint* buffers), (n, buffers))                                       \
    X(void, GenFramebuffersEXT, (GLsizei n, GLuint* framebuffers), (n, framebuffers))                        \
    X(void, GenRenderbuffersEXT, (GLsizei n, GLuint* renderbuffers), (n, renderbuffers))                     \
    X(GLint, GetAttribLocationARB, (GLhandleARB programObj, const GLcharARB* name), (programObj, name))      \
    X(void, GetBufferSubDataARB, (GLenum target, GLintptrARB offset, GLsizeiptrARB size, void* data),        \
        (target, offset, size, data))                                                                        \
    X(void, GetInfoLogARB, (GLhandleARB obj, GLsizei maxLength, GLsizei* length, GLcharARB* infoLog),        \
        (obj, maxLength, length, infoLog))                                                                   \
    X(void, GetObjectParameterivARB, (GLhandleARB obj, GLenum pname, GLint* params), (obj, pname, params))   \
    X(GLint, GetUniformLocationARB, (GLhandleARB programObj, const GLcharARB* name), (programObj, name))     \
    X(GLboolean, IsBufferARB, (GLuint buffer), (buffer))                                                     \
    X(void, LinkProgramARB, (GLhandleARB programObj), (programObj))                                          \
    X(void, RenderbufferStorageEXT, (GLenum target, GLenum internalformat, GLsizei width,                    \
        GLsizei height), (target, internalformat, width, height))                                            \
    X(void, ShaderSourceARB, (GLhandleARB shaderObj, GLsizei count, const GLcharARB** string,                \
        const GLint* length), (shaderObj, count, string, length))                                            \
    X(void, Uniform1fARB, (GLint location, GLfloat v0), (location, v0))                                      \
    X(void, Uniform1iARB, (GLint location, GLint v0), (location, v0))                                        \
    X(void, Uniform2fARB, (GLint location, GLfloat v0, GLfloat v1), (location, v0, v1))                      \
    X(void, Uniform3fARB, (GLint location, GLfloat v0, GLfloat v1, GLfloat v2), (location, v0, v1, v2))      \
    X(void, UseProgramObjectARB, (GLhandleARB programObj), (programObj))                                     \
    X(void, VertexAttrib1fARB, (GLuint index, GLfloat x), (index, x))                                        \
    X(void, VertexAttrib2fARB, (GLuint index, GLfloat x, GLfloat y), (index, x, y))                          \
    X(void, VertexAttrib3fARB, (GLuint index, GLfloat x, GLfloat y, GLfloat z), (index, x, y, z))            \
    X(void, Uniform4fvARB, (GLint location, GLsizei count, const GLfloat* value), (location, count, value))  \
    X(void, VertexAttribPointerARB, (GLuint index, GLint size, GLenum type, GLboolean normalized,             \
        GLsizei stride, const void* pointer), (index, size, type, normalized, stride, pointer))              \
    X(void, EnableVertexAttribArrayARB, (GLuint index), (index))                                             \
    X(void, DisableVertexAttribArrayARB, (GLuint index), (index))

/// The calls of GLU in the subset.
#define ORVEX_GLU_CALLS(X)                                                                                   \
    X(GLint, Build2DMipmaps, (GLenum target, GLint internalFormat, GLsizei width, GLsizei height,            \
        GLenum format, GLenum type, const void* data), (target, internalFormat, width, height, format,       \
        type, data))                                                                                         \
    X(void, LookAt, (GLdouble eyeX, GLdouble eyeY, GLdouble eyeZ, GLdouble centerX, GLdouble centerY,        \
        GLdouble centerZ, GLdouble upX, GLdouble upY, GLdouble upZ), (eyeX, eyeY, eyeZ, centerX, centerY,    \
        centerZ, upX, upY, upZ))                                                                             \
    X(void, Perspective, (GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar), (fovy, aspect,     \
        zNear, zFar))
// clang-format on

/// @cond
#define ORVEX_GL_DECLARE(Result, Name, Parameters, Arguments) ORVEX_API Result OrvexGl##Name Parameters;
// Makes one declaration from a list row: LookAt becomes "ORVEX_API void OrvexGluLookAt(GLdouble
// eyeX, ...);". The parameter list passes as one macro argument because its commas are inside
// parentheses. Arguments is not used here, but a row has four fields, so each macro given to the
// lists must accept four. The semicolon belongs to the macro, since the rows have no separators.
#define ORVEX_GLU_DECLARE(Result, Name, Parameters, Arguments) ORVEX_API Result OrvexGlu##Name Parameters;
extern "C" {
// The first row turns into OrvexGlAlphaFunc(GLenum func, GLclampf ref). Under C linkage the
// symbols are unmangled and cannot be overloaded, so a name must not appear again with other
// parameters; core and ARB variants such as BindBuffer and BindBufferARB stay apart by their
// suffix. With ORVEX_GPU_BACKEND defined, the GL types must already have been declared by the
// system's headers.
ORVEX_GL_CALLS(ORVEX_GL_DECLARE)
ORVEX_GL_EXTENSION_CALLS(ORVEX_GL_DECLARE)
ORVEX_GLU_CALLS(ORVEX_GLU_DECLARE)
}
#undef ORVEX_GL_DECLARE
#undef ORVEX_GLU_DECLARE
/// @endcond

// The usual names lead to the GPU layer's entry points; the layer's own sources call the driver
// by these names and so do without them.
#ifndef ORVEX_GPU_BACKEND
///@{
/// A call of the subset under its usual name.
#define glAlphaFunc OrvexGlAlphaFunc
// These macros take no parameters, so they replace the bare name: &glBegin and passing it as a
// function pointer work too. They also rename any member or variable spelled the same, and the
// declarations of a system GL header included afterwards. A new row in the call lists needs a line
// here, or its usual name stays undeclared.
#define glBegin OrvexGlBegin
// This and glBindBufferARB lead to two separate entry points, one from the core list and one from
// the extension list, although their targets have equal values.
#define glBindBuffer OrvexGlBindBuffer
#define glBindTexture OrvexGlBindTexture
#define glBlendFunc OrvexGlBlendFunc
#define glBufferData OrvexGlBufferData
#define glCallList OrvexGlCallList
// Adds the base from glListBase to each number in the array. With a base of 1000 and the unsigned
// bytes of a text, "A" (65) runs list 1065, which is how a font with one list per character is
// drawn.
#define glCallLists OrvexGlCallLists
#define glClear OrvexGlClear
// Only stores the colour; the screen changes at the next glClear.
#define glClearColor OrvexGlClearColor
// Chooses the unit for glTexCoordPointer and the texture coordinate array switch. Binding textures
// and their environment follow glActiveTextureARB, so code using a second unit sets both and puts
// both back.
#define glClientActiveTexture OrvexGlClientActiveTexture
#define glColor3f OrvexGlColor3f
#define glColor3fv OrvexGlColor3fv
#define glColor3ub OrvexGlColor3ub
#define glColor4f OrvexGlColor4f
#define glColor4ub OrvexGlColor4ub
#define glColorPointer OrvexGlColorPointer
// Reads from the framebuffer bound at the moment, starting at the lower-left corner x, y, so it
// must run after the drawing it is to capture and before the buffers are swapped.
#define glCopyTexImage2D OrvexGlCopyTexImage2D
#define glDeleteBuffers OrvexGlDeleteBuffers
// Frees consecutive names, matching glGenLists: a block of 256 lists from 1000 covers 1000 to 1255
// and goes in one call.
#define glDeleteLists OrvexGlDeleteLists
#define glDeleteTextures OrvexGlDeleteTextures
#define glDepthFunc OrvexGlDepthFunc
#define glDisable OrvexGlDisable
#define glDisableClientState OrvexGlDisableClientState
#define glDrawArrays OrvexGlDrawArrays
#define glDrawElements OrvexGlDrawElements
#define glEnable OrvexGlEnable
#define glEnableClientState OrvexGlEnableClientState
#define glEnd OrvexGlEnd
#define glEndList OrvexGlEndList
// Must come before glRenderMode(GL_FEEDBACK). GL keeps the pointer and writes to it while drawing,
// so the array has to outlive the whole pass.
#define glFeedbackBuffer OrvexGlFeedbackBuffer
#define glFinish OrvexGlFinish
#define glFlush OrvexGlFlush
#define glFogf OrvexGlFogf
#define glFogfv OrvexGlFogfv
#define glFogi OrvexGlFogi
#define glGenBuffers OrvexGlGenBuffers
// Returns the first of a consecutive block of names, or 0 when none could be made; test for 0
// before adding offsets to it.
#define glGenLists OrvexGlGenLists
#define glGenTextures OrvexGlGenTextures
#define glGetDoublev OrvexGlGetDoublev
// Returns one recorded error and clears it. Read until GL_NO_ERROR before the call under test, or
// an older error is blamed on it; do not call it between glBegin and glEnd.
#define glGetError OrvexGlGetError
#define glGetFloatv OrvexGlGetFloatv
#define glGetIntegerv OrvexGlGetIntegerv
#define glGetLightfv OrvexGlGetLightfv
#define glGetMaterialfv OrvexGlGetMaterialfv
#define glGetString OrvexGlGetString
#define glGetTexEnviv OrvexGlGetTexEnviv
// Writes the whole level without knowing the array's size. Ask for GL_TEXTURE_WIDTH and
// GL_TEXTURE_HEIGHT first and allow for GL_PACK_ALIGNMENT.
#define glGetTexImage OrvexGlGetTexImage
#define glGetTexLevelParameteriv OrvexGlGetTexLevelParameteriv
#define glGetTexParameteriv OrvexGlGetTexParameteriv
#define glHint OrvexGlHint
#define glInterleavedArrays OrvexGlInterleavedArrays
#define glIsEnabled OrvexGlIsEnabled
#define glIsList OrvexGlIsList
// Stands in the core list, while programs are made by the ARB entry points of the extension list;
// it takes the same numeric handle.
#define glIsProgram OrvexGlIsProgram
#define glIsTexture OrvexGlIsTexture
#define glLightModelfv OrvexGlLightModelfv
#define glLightModeli OrvexGlLightModeli
#define glLightf OrvexGlLightf
#define glLightfv OrvexGlLightfv
#define glLineWidth OrvexGlLineWidth
#define glListBase OrvexGlListBase
#define glLoadIdentity OrvexGlLoadIdentity
// The subset loads a matrix in doubles only. A float matrix goes in through glLoadIdentity
// followed by glMultMatrixf.
#define glLoadMatrixd OrvexGlLoadMatrixd
#define glMaterialf OrvexGlMaterialf
#define glMaterialfv OrvexGlMaterialfv
// Stays in force until changed, so code that switches to GL_PROJECTION must switch back, or the
// next glTranslatef moves the projection.
#define glMatrixMode OrvexGlMatrixMode
// Multiplies on the right of the current matrix, so the transform given last acts on the vertices
// first: glTranslatef followed by glRotatef turns the object about its own origin and then moves
// it.
#define glMultMatrixf OrvexGlMultMatrixf
#define glNewList OrvexGlNewList
#define glNormal3f OrvexGlNormal3f
#define glNormal3fv OrvexGlNormal3fv
#define glNormalPointer OrvexGlNormalPointer
// Multiplies the current matrix instead of replacing it; without glLoadIdentity first, repeated
// calls pile up.
#define glOrtho OrvexGlOrtho
#define glPixelStorei OrvexGlPixelStorei
#define glPolygonMode OrvexGlPolygonMode
// Restores the groups saved by the latest glPushAttrib, so each push needs one pop on every way
// out of a function, early returns included.
#define glPopAttrib OrvexGlPopAttrib
#define glPopClientAttrib OrvexGlPopClientAttrib
#define glPopMatrix OrvexGlPopMatrix
#define glPushAttrib OrvexGlPushAttrib
#define glPushClientAttrib OrvexGlPushClientAttrib
#define glPushMatrix OrvexGlPushMatrix
// Rows come bottom first, so an image stored from the top down needs its rows reversed.
#define glReadPixels OrvexGlReadPixels
#define glRenderMode OrvexGlRenderMode
#define glRotated OrvexGlRotated
#define glRotatef OrvexGlRotatef
#define glScalef OrvexGlScalef
// Counts y from the bottom of the window. A box 20 high whose top is 10 below the top edge of a
// 600-pixel window starts at y = 600 - 10 - 20 = 570. The box limits glClear as well while
// GL_SCISSOR_TEST is enabled.
#define glScissor OrvexGlScissor
#define glTexCoord2f OrvexGlTexCoord2f
#define glTexCoord2fv OrvexGlTexCoord2fv
// With a buffer bound to GL_ARRAY_BUFFER the last argument is an offset into it, fixed at the time
// of this call; binding another buffer later does not move the pointer.
#define glTexCoordPointer OrvexGlTexCoordPointer
#define glTexEnvi OrvexGlTexEnvi
#define glTexImage2D OrvexGlTexImage2D
#define glTexParameterf OrvexGlTexParameterf
#define glTexParameteri OrvexGlTexParameteri
// Replaces part of an existing image, so glTexImage2D must have set up that level first, and the
// rectangle must lie within it.
#define glTexSubImage2D OrvexGlTexSubImage2D
#define glTranslated OrvexGlTranslated
#define glTranslatef OrvexGlTranslatef
#define glVertex2f OrvexGlVertex2f
#define glVertex3f OrvexGlVertex3f
#define glVertex3fv OrvexGlVertex3fv
#define glVertexPointer OrvexGlVertexPointer
#define glViewport OrvexGlViewport
#define glActiveTextureARB OrvexGlActiveTextureARB
#define glAttachObjectARB OrvexGlAttachObjectARB
#define glBindBufferARB OrvexGlBindBufferARB
// Binding 0 returns drawing to the window. The viewport is not changed with the binding, so set it
// for the new target's size.
#define glBindFramebufferEXT OrvexGlBindFramebufferEXT
#define glBindRenderbufferEXT OrvexGlBindRenderbufferEXT
#define glBufferDataARB OrvexGlBufferDataARB
#define glBufferSubDataARB OrvexGlBufferSubDataARB
#define glCheckFramebufferStatusEXT OrvexGlCheckFramebufferStatusEXT
#define glClientActiveTextureARB OrvexGlClientActiveTextureARB
// Reports nothing by itself: ask glGetObjectParameterivARB for GL_OBJECT_COMPILE_STATUS_ARB
// afterwards, and fetch the log on failure.
#define glCompileShaderARB OrvexGlCompileShaderARB
#define glCreateProgramObjectARB OrvexGlCreateProgramObjectARB
#define glCreateShaderObjectARB OrvexGlCreateShaderObjectARB
#define glDeleteBuffersARB OrvexGlDeleteBuffersARB
#define glDeleteFramebuffersEXT OrvexGlDeleteFramebuffersEXT
// Takes shaders and programs alike. A shader still attached to a program is only marked and goes
// when it is detached or the program is deleted, so it can be deleted right after linking.
#define glDeleteObjectARB OrvexGlDeleteObjectARB
#define glDeleteRenderbuffersEXT OrvexGlDeleteRenderbuffersEXT
#define glFramebufferRenderbufferEXT OrvexGlFramebufferRenderbufferEXT
#define glFramebufferTexture2DEXT OrvexGlFramebufferTexture2DEXT
#define glGenBuffersARB OrvexGlGenBuffersARB
#define glGenFramebuffersEXT OrvexGlGenFramebuffersEXT
#define glGenRenderbuffersEXT OrvexGlGenRenderbuffersEXT
// Answers -1 for a name the linked program does not use, which includes attributes the compiler
// dropped; -1 must not go on to the attribute calls, whose index is unsigned.
#define glGetAttribLocationARB OrvexGlGetAttribLocationARB
#define glGetBufferSubDataARB OrvexGlGetBufferSubDataARB
#define glGetInfoLogARB OrvexGlGetInfoLogARB
#define glGetObjectParameterivARB OrvexGlGetObjectParameterivARB
// Valid only after linking, and for that program alone. An unused name gives -1, which the uniform
// calls ignore without an error, so a misspelt name shows up only as a missing effect.
#define glGetUniformLocationARB OrvexGlGetUniformLocationARB
#define glIsBufferARB OrvexGlIsBufferARB
// Linking again resets the uniforms and may move their locations, so look the locations up and set
// the values anew.
#define glLinkProgramARB OrvexGlLinkProgramARB
#define glRenderbufferStorageEXT OrvexGlRenderbufferStorageEXT
// With a null length array each string must end in a zero; pass lengths for text that is only a
// slice of a larger buffer.
#define glShaderSourceARB OrvexGlShaderSourceARB
// Acts on the program in use, as no program is passed; call glUseProgramObjectARB first or the
// value goes to another program or raises an error.
#define glUniform1fARB OrvexGlUniform1fARB
// Also sets samplers, with the unit's index: 1 for the texture bound under GL_TEXTURE1, not the
// enum 0x84C1.
#define glUniform1iARB OrvexGlUniform1iARB
#define glUniform2fARB OrvexGlUniform2fARB
#define glUniform3fARB OrvexGlUniform3fARB
// Passing 0 goes back to the fixed-function pipeline, which drawing without shaders relies on.
#define glUseProgramObjectARB OrvexGlUseProgramObjectARB
#define glVertexAttrib1fARB OrvexGlVertexAttrib1fARB
#define glVertexAttrib2fARB OrvexGlVertexAttrib2fARB
#define glVertexAttrib3fARB OrvexGlVertexAttrib3fARB
// The count is in vectors of four floats, not in floats. A skinned mesh at the limit of 30 joints
// sends 30 * 3 = 90 vectors, 360 floats, which leaves 38 of the 128 guaranteed.
#define glUniform4fvARB OrvexGlUniform4fvARB
#define glVertexAttribPointerARB OrvexGlVertexAttribPointerARB
// The switch is global to the context and not part of a program. Disable each index after the
// draw, or a later draw may read through a pointer whose memory or buffer has gone.
#define glEnableVertexAttribArrayARB OrvexGlEnableVertexAttribArrayARB
#define glDisableVertexAttribArrayARB OrvexGlDisableVertexAttribArrayARB
// Returns 0 on success and a GLU error code otherwise, the reverse of a boolean. It scales sizes
// that are not powers of two to ones that are, so the stored width may differ from the one passed.
#define gluBuild2DMipmaps OrvexGluBuild2DMipmaps
// Multiplies the current matrix, so load the identity into the model-view matrix first. The up
// vector must not be parallel to the line of sight, or no sideways direction can be derived.
#define gluLookAt OrvexGluLookAt
// Takes the vertical angle in degrees and the aspect as width over height: 800 by 600 is 1.333,
// and integer division would give 1. zNear must be above 0, and raising it gains more depth
// precision than lowering zFar.
#define gluPerspective OrvexGluPerspective
///@}
#endif
