// The peer figure for GxScene_bench: the same kind of scene drawn through Mesa's
// software rasteriser (llvmpipe), headless on a surfaceless EGL display. 640 x 448,
// a 100 x 100 grid of quads (20,000 triangles) covering the viewport, per-vertex
// directional lighting, two 256 x 256 RGBA8 textures filtered linearly and
// modulated, depth test on, one draw and glFinish per frame, nothing read back.
//
// Run by GxScene_bench with LP_NUM_THREADS set; prints "ms_per_frame <value>", or
// "unavailable <reason>" and exits 0 when EGL or the driver is not installed (the
// libraries are opened at run time, so building needs none of them).
//
//   llvmpipe_scene [frames]

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using EglProc = void (*)();
using GetProcAddress = EglProc (*)(const char*);

// EGL and GL entry points, each looked up by name.
struct Api {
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
};

template <typename F>
bool Look(GetProcAddress get, const char* name, F& f) {
  f = reinterpret_cast<F>(get(name));
  return f != nullptr;
}

bool LoadApi(Api& a, const char** missing) {
  void* egl = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
  if (egl == nullptr) {
    *missing = "libEGL.so.1";
    return false;
  }
  const auto get = reinterpret_cast<GetProcAddress>(dlsym(egl, "eglGetProcAddress"));
  if (get == nullptr) {
    *missing = "eglGetProcAddress";
    return false;
  }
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
  KESTREL_LOOK(glFinish)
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
                   kTriangles = 0x0004, kUnsignedInt = 0x1405;

int Draw(const Api& a, int frames) {
  void* display = a.eglGetPlatformDisplayEXT(kEglPlatformSurfaceless, nullptr, nullptr);
  int major = 0, minor = 0;
  if (display == nullptr || !a.eglInitialize(display, &major, &minor)) {
    std::printf("unavailable no surfaceless EGL display\n");
    return 0;
  }
  a.eglBindAPI(kEglOpenGLApi);
  void* context = a.eglCreateContext(display, nullptr, nullptr, nullptr);
  if (context == nullptr || !a.eglMakeCurrent(display, nullptr, nullptr, context)) {
    std::printf("unavailable no OpenGL context\n");
    return 0;
  }
  constexpr int W = 640, H = 448, N = 100;
  unsigned fbo = 0, rb[2] = {};
  a.glGenFramebuffers(1, &fbo);
  a.glBindFramebuffer(kFramebuffer, fbo);
  a.glGenRenderbuffers(2, rb);
  a.glBindRenderbuffer(kRenderbuffer, rb[0]);
  a.glRenderbufferStorage(kRenderbuffer, kRgba8, W, H);
  a.glFramebufferRenderbuffer(kFramebuffer, kColorAttachment0, kRenderbuffer, rb[0]);
  a.glBindRenderbuffer(kRenderbuffer, rb[1]);
  a.glRenderbufferStorage(kRenderbuffer, kDepth24, W, H);
  a.glFramebufferRenderbuffer(kFramebuffer, kDepthAttachment, kRenderbuffer, rb[1]);
  const char* vs =
      "#version 330\nlayout(location=0) in vec3 p; layout(location=1) in vec3 n; layout(location=2) in vec2 uv;\n"
      "out vec4 col; out vec2 t; void main(){ gl_Position=vec4(p.xy,0.5,1.0);\n"
      "float l=max(dot(normalize(n),normalize(vec3(0.3,0.4,0.85))),0.0); col=vec4(vec3(0.2+0.8*l),1.0); t=uv; }\n";
  const char* fs =
      "#version 330\nin vec4 col; in vec2 t; uniform sampler2D a; uniform sampler2D b; out vec4 o;\n"
      "void main(){ o=col*texture(a,t)*texture(b,t*2.0); }\n";
  const unsigned s1 = a.glCreateShader(kVertexShader), s2 = a.glCreateShader(kFragmentShader);
  const unsigned program = a.glCreateProgram();
  a.glShaderSource(s1, 1, &vs, nullptr);
  a.glCompileShader(s1);
  a.glShaderSource(s2, 1, &fs, nullptr);
  a.glCompileShader(s2);
  a.glAttachShader(program, s1);
  a.glAttachShader(program, s2);
  a.glLinkProgram(program);
  a.glUseProgram(program);
  std::vector<float> vertices;
  for (int y = 0; y <= N; ++y) {
    for (int x = 0; x <= N; ++x) {
      const float fx = x / static_cast<float>(N), fy = y / static_cast<float>(N);
      const float v[8] = {fx * 2 - 1, fy * 2 - 1, 0, std::sin(fx * 6), std::cos(fy * 6), 1, fx * 4, fy * 4};
      vertices.insert(vertices.end(), v, v + 8);
    }
  }
  std::vector<unsigned> indices;
  for (int y = 0; y < N; ++y) {
    for (int x = 0; x < N; ++x) {
      const unsigned c0 = y * (N + 1) + x, c1 = c0 + 1, c2 = c0 + N + 1, c3 = c2 + 1;
      const unsigned quad[6] = {c0, c1, c2, c1, c3, c2};
      indices.insert(indices.end(), quad, quad + 6);
    }
  }
  unsigned vao = 0, buffers[2] = {};
  a.glGenVertexArrays(1, &vao);
  a.glBindVertexArray(vao);
  a.glGenBuffers(2, buffers);
  a.glBindBuffer(kArrayBuffer, buffers[0]);
  a.glBufferData(kArrayBuffer, static_cast<intptr_t>(vertices.size() * 4), vertices.data(), kStaticDraw);
  a.glBindBuffer(kElementArrayBuffer, buffers[1]);
  a.glBufferData(kElementArrayBuffer, static_cast<intptr_t>(indices.size() * 4), indices.data(), kStaticDraw);
  for (unsigned i = 0; i < 3; ++i) a.glEnableVertexAttribArray(i);
  a.glVertexAttribPointer(0, 3, kFloat, 0, 32, reinterpret_cast<const void*>(0));
  a.glVertexAttribPointer(1, 3, kFloat, 0, 32, reinterpret_cast<const void*>(12));
  a.glVertexAttribPointer(2, 2, kFloat, 0, 32, reinterpret_cast<const void*>(24));
  std::vector<uint32_t> texels(256 * 256);
  unsigned textures[2] = {};
  a.glGenTextures(2, textures);
  for (unsigned t = 0; t < 2; ++t) {
    for (uint32_t i = 0; i < texels.size(); ++i) texels[i] = 0xFF000000u | ((i * 2654435761u) >> (8 + t * 4));
    a.glActiveTexture(kTexture0 + t);
    a.glBindTexture(kTexture2D, textures[t]);
    a.glTexImage2D(kTexture2D, 0, static_cast<int>(kRgba8), 256, 256, 0, kRgba, kUnsignedByte, texels.data());
    a.glTexParameteri(kTexture2D, kMinFilter, static_cast<int>(kLinear));
    a.glTexParameteri(kTexture2D, kMagFilter, static_cast<int>(kLinear));
  }
  a.glUniform1i(a.glGetUniformLocation(program, "a"), 0);
  a.glUniform1i(a.glGetUniformLocation(program, "b"), 1);
  a.glViewport(0, 0, W, H);
  a.glEnable(kDepthTest);
  auto start = std::chrono::steady_clock::now();
  for (int f = -5; f < frames; ++f) {
    if (f == 0) start = std::chrono::steady_clock::now();
    a.glClear(kColorBufferBit | kDepthBufferBit);
    a.glDrawElements(kTriangles, static_cast<int>(indices.size()), kUnsignedInt, nullptr);
    a.glFinish();
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("ms_per_frame %.3f\n", seconds * 1000.0 / frames);
  a.eglTerminate(display);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
  Api api;
  const char* missing = "";
  if (!LoadApi(api, &missing)) {
    std::printf("unavailable %s not found\n", missing);
    return 0;
  }
  return Draw(api, frames);
}
