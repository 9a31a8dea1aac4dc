// The peer figure for GxFill_bench: the fill scene (bench/support/FillScene.h) drawn
// through Mesa's software rasteriser (llvmpipe), headless on a surfaceless EGL
// display: four full-screen quads of 640 x 448, each its vertex colour times three
// bilinear 256 x 256 RGBA8 textures, blended by source alpha, no depth test; the
// colour buffer cleared, the quads drawn and glFinish per frame, nothing read back.
//
// Run by GxFill_bench with LP_NUM_THREADS set; prints "ms_per_frame <value>" and
// "cpu_ms_per_frame <value>" (the CPU time of all its threads), each also over the
// pixels a frame shades ("ns_per_pixel", "cpu_ns_per_pixel"), or "unavailable
// <reason>" and exits 0 when EGL or the driver is not installed.
//
//   llvmpipe_fill [frames]

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "bench/peers/EglApi.h"
#include "bench/support/FillScene.h"

namespace {

using namespace kestrel::peers;
namespace scene = kestrel::bench::fill_scene;

// CPU time of every thread of the process (llvmpipe's rasteriser threads included).
double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Per vertex: position (2), colour (4), three coordinates (2 each).
constexpr int kFloatsPerVertex = 2 + 4 + 2 * scene::kTextures;

std::vector<float> SceneVertices() {
  std::vector<float> out;
  const int triangleCorners[6] = {0, 1, 2, 0, 2, 3};  // each quad as two triangles
  for (int q = 0; q < scene::kQuads; ++q) {
    for (int k : triangleCorners) {
      const scene::Corner c = scene::QuadCorner(q, k);
      // The screen's top is clip-space y 1.
      out.push_back(2.0f * c.x - 1.0f);
      out.push_back(1.0f - 2.0f * c.y);
      for (uint8_t component : c.rgba) out.push_back(component / 255.0f);
      for (int t = 0; t < scene::kTextures; ++t) {
        out.push_back(c.st[t][0]);
        out.push_back(c.st[t][1]);
      }
    }
  }
  return out;
}

void LoadTextures(const Api& a, unsigned program) {
  std::vector<uint8_t> texels(size_t{4} * scene::kTextureSide * scene::kTextureSide);
  unsigned textures[scene::kTextures] = {};
  a.glGenTextures(scene::kTextures, textures);
  const char* names[scene::kTextures] = {"a", "b", "c"};
  for (int t = 0; t < scene::kTextures; ++t) {
    for (int y = 0; y < scene::kTextureSide; ++y) {
      for (int x = 0; x < scene::kTextureSide; ++x) {
        scene::Texel(t, x, y, &texels[4 * (size_t{static_cast<size_t>(y)} * scene::kTextureSide + x)]);
      }
    }
    a.glActiveTexture(kTexture0 + t);
    a.glBindTexture(kTexture2D, textures[t]);
    a.glTexImage2D(kTexture2D, 0, static_cast<int>(kRgba8), scene::kTextureSide, scene::kTextureSide, 0, kRgba,
                   kUnsignedByte, texels.data());
    a.glTexParameteri(kTexture2D, kMinFilter, static_cast<int>(kLinear));
    a.glTexParameteri(kTexture2D, kMagFilter, static_cast<int>(kLinear));
    a.glTexParameteri(kTexture2D, kWrapS, static_cast<int>(kRepeat));
    a.glTexParameteri(kTexture2D, kWrapT, static_cast<int>(kRepeat));
    a.glUniform1i(a.glGetUniformLocation(program, names[t]), t);
  }
}

int Draw(const Api& a, int frames) {
  void* display = OpenTarget(a, scene::kWidth, scene::kHeight);
  if (display == nullptr) return 0;
  const char* vs =
      "#version 330\nlayout(location=0) in vec2 p; layout(location=1) in vec4 c;\n"
      "layout(location=2) in vec2 t0; layout(location=3) in vec2 t1; layout(location=4) in vec2 t2;\n"
      "out vec4 col; out vec2 u0; out vec2 u1; out vec2 u2;\n"
      "void main(){ gl_Position=vec4(p,0.5,1.0); col=c; u0=t0; u1=t1; u2=t2; }\n";
  const char* fs =
      "#version 330\nin vec4 col; in vec2 u0; in vec2 u1; in vec2 u2;\n"
      "uniform sampler2D a; uniform sampler2D b; uniform sampler2D c; out vec4 o;\n"
      "void main(){ o=col*texture(a,u0)*texture(b,u1)*texture(c,u2); }\n";
  const unsigned program = UseProgram(a, vs, fs);
  const std::vector<float> vertices = SceneVertices();
  unsigned vao = 0, buffer = 0;
  a.glGenVertexArrays(1, &vao);
  a.glBindVertexArray(vao);
  a.glGenBuffers(1, &buffer);
  a.glBindBuffer(kArrayBuffer, buffer);
  a.glBufferData(kArrayBuffer, static_cast<intptr_t>(vertices.size() * 4), vertices.data(), kStaticDraw);
  constexpr int kStride = kFloatsPerVertex * 4;
  a.glEnableVertexAttribArray(0);
  a.glVertexAttribPointer(0, 2, kFloat, 0, kStride, reinterpret_cast<const void*>(0));
  a.glEnableVertexAttribArray(1);
  a.glVertexAttribPointer(1, 4, kFloat, 0, kStride, reinterpret_cast<const void*>(8));
  for (unsigned t = 0; t < scene::kTextures; ++t) {
    a.glEnableVertexAttribArray(2 + t);
    a.glVertexAttribPointer(2 + t, 2, kFloat, 0, kStride, reinterpret_cast<const void*>(24 + 8 * size_t{t}));
  }
  LoadTextures(a, program);
  a.glEnable(kBlend);
  a.glBlendFunc(kSrcAlpha, kOneMinusSrcAlpha);
  const int vertexCount = static_cast<int>(vertices.size() / kFloatsPerVertex);
  auto start = std::chrono::steady_clock::now();
  double cpuStart = 0.0;
  for (int f = -5; f < frames; ++f) {
    if (f == 0) {
      start = std::chrono::steady_clock::now();
      cpuStart = ProcessCpuSeconds();
    }
    a.glClear(kColorBufferBit);
    a.glDrawArrays(kTriangles, 0, vertexCount);
    a.glFinish();
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double ms = seconds * 1000.0 / frames;
  const double cpuMs = (ProcessCpuSeconds() - cpuStart) * 1000.0 / frames;
  const double pixels = static_cast<double>(scene::kShadedPixelsPerFrame);
  std::printf("ms_per_frame %.3f\ncpu_ms_per_frame %.3f\nns_per_pixel %.2f\ncpu_ns_per_pixel %.2f\n", ms, cpuMs,
              ms * 1e6 / pixels, cpuMs * 1e6 / pixels);
  a.eglTerminate(display);
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return kestrel::peers::RunPeer(argc, argv, 30, Draw); }
