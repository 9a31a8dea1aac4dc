/*
 * Binds EGL and OpenGL at run time and gives each peer its set-up steps. RunPeer is the way in: it
 * parses the frame count, has LoadApi fill an Api, and passes both to the peer's draw function.
 * That function calls OpenTarget first, since the GL calls need the current context it leaves
 * behind, then UseProgram, then uploads its own buffers and textures. The state they share is the
 * Api table plus whatever is bound in the GL context: frame buffer, viewport and program stay set
 * for the peer's draws.
 */
#pragma once
// What the llvmpipe peer programs share: the EGL and GL entry points they use, looked
// up by name at run time (so that building needs no Mesa), the few numbers they pass,
// and the off-screen target and shader program every peer sets up.

#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace kestrel::peers {

using EglProc = void (*)();
using GetProcAddress = EglProc (*)(const char*);

// EGL and GL entry points, each looked up by name.
struct Api {
  // The signatures spell the EGL and GL types as plain C ones: handles are void*, enums, bit masks
  // and object names unsigned, buffer sizes intptr_t. Look casts to whatever is declared here, so
  // the compiler cannot catch a signature that differs from the library's.
  void* (*eglGetPlatformDisplayEXT)(unsigned, void*, const int*) = nullptr;
  unsigned (*eglInitialize)(void*, int*, int*) = nullptr;
  unsigned (*eglBindAPI)(unsigned) = nullptr;
  void* (*eglCreateContext)(void*, void*, void*, const int*) = nullptr;
  unsigned (*eglMakeCurrent)(void*, void*, void*, void*) = nullptr;
  unsigned (*eglTerminate)(void*) = nullptr;
  void (*glGenFramebuffers)(int, unsigned*) = nullptr;
  void (*glBindFramebuffer)(unsigned, unsigned) = nullptr;
  void (*glGenRenderbuffers)(int, unsigned*) = nullptr;
  void (*glBindRenderbuffer)(unsigned, unsigned) = nullptr;
  void (*glRenderbufferStorage)(unsigned, unsigned, int, int) = nullptr;
  void (*glFramebufferRenderbuffer)(unsigned, unsigned, unsigned, unsigned) = nullptr;
  unsigned (*glCreateShader)(unsigned) = nullptr;
  void (*glShaderSource)(unsigned, int, const char* const*, const int*) = nullptr;
  void (*glCompileShader)(unsigned) = nullptr;
  unsigned (*glCreateProgram)() = nullptr;
  void (*glAttachShader)(unsigned, unsigned) = nullptr;
  void (*glLinkProgram)(unsigned) = nullptr;
  void (*glUseProgram)(unsigned) = nullptr;
  void (*glGenVertexArrays)(int, unsigned*) = nullptr;
  void (*glBindVertexArray)(unsigned) = nullptr;
  void (*glGenBuffers)(int, unsigned*) = nullptr;
  void (*glBindBuffer)(unsigned, unsigned) = nullptr;
  void (*glBufferData)(unsigned, intptr_t, const void*, unsigned) = nullptr;
  void (*glEnableVertexAttribArray)(unsigned) = nullptr;
  void (*glVertexAttribPointer)(unsigned, int, unsigned, unsigned char, int, const void*) = nullptr;
  void (*glGenTextures)(int, unsigned*) = nullptr;
  void (*glActiveTexture)(unsigned) = nullptr;
  void (*glBindTexture)(unsigned, unsigned) = nullptr;
  void (*glTexImage2D)(unsigned, int, int, int, int, int, unsigned, unsigned, const void*) = nullptr;
  void (*glTexParameteri)(unsigned, unsigned, int) = nullptr;
  int (*glGetUniformLocation)(unsigned, const char*) = nullptr;
  void (*glUniform1i)(int, int) = nullptr;
  void (*glViewport)(int, int, int, int) = nullptr;
  void (*glEnable)(unsigned) = nullptr;
  void (*glClear)(unsigned) = nullptr;
  void (*glDrawElements)(unsigned, int, unsigned, const void*) = nullptr;
  void (*glFinish)() = nullptr;
  void (*glBlendFunc)(unsigned, unsigned) = nullptr;
  void (*glDrawArrays)(unsigned, int, int) = nullptr;
};

// F is deduced from the Api field passed in, so the generic pointer is cast to that field's own
// signature. A name the lookup returns null for leaves f null and gives false.
template <typename F>
inline bool Look(GetProcAddress get, const char* name, F& f) {
  f = reinterpret_cast<F>(get(name));
  return f != nullptr;
}

// Fills a and returns true, or stops at the first name not found and points *missing at it. The
// names are string literals, so the caller may print them at any time. *missing is written only on
// failure, and fields after the failing one stay null.
inline bool LoadApi(Api& a, const char** missing) {
  // The handle is not closed on success, because the pointers stored in a lead into the loaded
  // library for the rest of the program.
  void* egl = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
  if (egl == nullptr) {
    *missing = "libEGL.so.1";
    return false;
  }
  // Only eglGetProcAddress comes from dlsym; the GL and the other EGL entry points are then
  // obtained through it, so no GL library has to be opened by name.
  const auto get = reinterpret_cast<GetProcAddress>(dlsym(egl, "eglGetProcAddress"));
  if (get == nullptr) {
    *missing = "eglGetProcAddress";
    return false;
  }
// The one name serves as both the looked-up string and the Api field, so the two cannot drift
// apart. A new entry point needs a field in Api and a line in this list; without the line its
// pointer stays null and calling it crashes.
#define KESTREL_LOOK(name)                         \
  if (!Look(get, #name, a.name)) {                 \
    *missing = #name;                              \
    return false;                                  \
  }
  KESTREL_LOOK(eglGetPlatformDisplayEXT) KESTREL_LOOK(eglInitialize) KESTREL_LOOK(eglBindAPI)
  KESTREL_LOOK(eglCreateContext) KESTREL_LOOK(eglMakeCurrent) KESTREL_LOOK(eglTerminate)
  KESTREL_LOOK(glGenFramebuffers) KESTREL_LOOK(glBindFramebuffer) KESTREL_LOOK(glGenRenderbuffers)
  KESTREL_LOOK(glBindRenderbuffer) KESTREL_LOOK(glRenderbufferStorage) KESTREL_LOOK(glFramebufferRenderbuffer)
  KESTREL_LOOK(glCreateShader) KESTREL_LOOK(glShaderSource) KESTREL_LOOK(glCompileShader)
  KESTREL_LOOK(glCreateProgram) KESTREL_LOOK(glAttachShader) KESTREL_LOOK(glLinkProgram)
  KESTREL_LOOK(glUseProgram) KESTREL_LOOK(glGenVertexArrays) KESTREL_LOOK(glBindVertexArray)
  KESTREL_LOOK(glGenBuffers) KESTREL_LOOK(glBindBuffer) KESTREL_LOOK(glBufferData)
  KESTREL_LOOK(glEnableVertexAttribArray) KESTREL_LOOK(glVertexAttribPointer) KESTREL_LOOK(glGenTextures)
  KESTREL_LOOK(glActiveTexture) KESTREL_LOOK(glBindTexture) KESTREL_LOOK(glTexImage2D)
  KESTREL_LOOK(glTexParameteri) KESTREL_LOOK(glGetUniformLocation) KESTREL_LOOK(glUniform1i)
  KESTREL_LOOK(glViewport) KESTREL_LOOK(glEnable) KESTREL_LOOK(glClear) KESTREL_LOOK(glDrawElements)
  KESTREL_LOOK(glFinish) KESTREL_LOOK(glBlendFunc) KESTREL_LOOK(glDrawArrays)
#undef KESTREL_LOOK
  return true;
}

// The few EGL and GL numbers used.
constexpr unsigned kEglPlatformSurfaceless = 0x31DD, kEglOpenGLApi = 0x30A2;
constexpr unsigned kFramebuffer = 0x8D40, kRenderbuffer = 0x8D41, kColorAttachment0 = 0x8CE0,
                   kDepthAttachment = 0x8D00, kRgba8 = 0x8058, kDepth24 = 0x81A6, kVertexShader = 0x8B31,
                   kFragmentShader = 0x8B30, kArrayBuffer = 0x8892, kElementArrayBuffer = 0x8893,
                   kStaticDraw = 0x88E4, kFloat = 0x1406, kTexture2D = 0x0DE1, kTexture0 = 0x84C0,
                   kRgba = 0x1908, kUnsignedByte = 0x1401, kMinFilter = 0x2801, kMagFilter = 0x2800,
                   kLinear = 0x2601, kDepthTest = 0x0B71, kColorBufferBit = 0x4000, kDepthBufferBit = 0x0100,
                   kTriangles = 0x0004, kUnsignedInt = 0x1405, kBlend = 0x0BE2,
                   kSrcAlpha = 0x0302, kOneMinusSrcAlpha = 0x0303, kRepeat = 0x2901,
                   kWrapS = 0x2802, kWrapT = 0x2803;

// A surfaceless display with a current OpenGL context drawing into a W x H RGBA8
// frame buffer with a 24-bit depth buffer; null after printing "unavailable ..."
// when there is none.
inline void* OpenTarget(const Api& a, int width, int height) {
  // The surfaceless platform needs no window system, hence the null native display.
  void* display = a.eglGetPlatformDisplayEXT(kEglPlatformSurfaceless, nullptr, nullptr);
  int major = 0, minor = 0;
  if (display == nullptr || !a.eglInitialize(display, &major, &minor)) {
    std::printf("unavailable no surfaceless EGL display\n");
    return nullptr;
  }
  // Has to come before eglCreateContext, which makes a context for the API bound at that moment;
  // EGL starts out with OpenGL ES bound.
  a.eglBindAPI(kEglOpenGLApi);
  // The null config is EGL's "no config": with no surface to match, the pixel formats are settled
  // by the renderbuffers below.
  void* context = a.eglCreateContext(display, nullptr, nullptr, nullptr);
  // Both surfaces are null, so there is no default frame buffer to draw into and the frame buffer
  // object below is required.
  if (context == nullptr || !a.eglMakeCurrent(display, nullptr, nullptr, context)) {
    std::printf("unavailable no OpenGL context\n");
    return nullptr;
  }
  // rb[0] becomes the colour buffer and rb[1] the depth buffer. glRenderbufferStorage acts on the
  // renderbuffer bound last, so each is bound before it is sized.
  unsigned fbo = 0, rb[2] = {};
  a.glGenFramebuffers(1, &fbo);
  a.glBindFramebuffer(kFramebuffer, fbo);
  a.glGenRenderbuffers(2, rb);
  a.glBindRenderbuffer(kRenderbuffer, rb[0]);
  a.glRenderbufferStorage(kRenderbuffer, kRgba8, width, height);
  a.glFramebufferRenderbuffer(kFramebuffer, kColorAttachment0, kRenderbuffer, rb[0]);
  a.glBindRenderbuffer(kRenderbuffer, rb[1]);
  a.glRenderbufferStorage(kRenderbuffer, kDepth24, width, height);
  a.glFramebufferRenderbuffer(kFramebuffer, kDepthAttachment, kRenderbuffer, rb[1]);
  // A context made current without a surface has no window size to take its viewport from, so it
  // is set here.
  a.glViewport(0, 0, width, height);
  return display;
}

// The program of the two shaders, in use.
inline unsigned UseProgram(const Api& a, const char* vertexShader, const char* fragmentShader) {
  const unsigned s1 = a.glCreateShader(kVertexShader), s2 = a.glCreateShader(kFragmentShader);
  const unsigned program = a.glCreateProgram();
  // A null length array tells GL that the source string ends at its null character.
  a.glShaderSource(s1, 1, &vertexShader, nullptr);
  a.glCompileShader(s1);
  a.glShaderSource(s2, 1, &fragmentShader, nullptr);
  a.glCompileShader(s2);
  a.glAttachShader(program, s1);
  a.glAttachShader(program, s2);
  a.glLinkProgram(program);
  // Peers set their sampler uniforms with glUniform1i, which acts on the program in use, so this
  // call has to precede their texture set-up.
  a.glUseProgram(program);
  return program;
}

// A peer program's main: the frame count from the first argument (`defaultFrames`
// without one), "unavailable" and status 0 when the GL library cannot be loaded (the
// benchmark then reports no peer), else the scene drawn.
inline int RunPeer(int argc, char** argv, int defaultFrames, int (*draw)(const Api&, int)) {
  // Peers divide their times by the frame count, so it is kept at 1 or more: "0", "-3" and "abc"
  // all give 1.
  const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : defaultFrames;
  Api api;
  const char* missing = "";
  if (!LoadApi(api, &missing)) {
    std::printf("unavailable %s not found\n", missing);
    return 0;
  }
  return draw(api, frames);
}

}  // namespace kestrel::peers
