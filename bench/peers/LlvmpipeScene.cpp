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

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/peers/EglApi.h"

namespace {

using namespace kestrel::peers;

int Draw(const Api& a, int frames) {
  constexpr int W = 640, H = 448, N = 100;
  void* display = OpenTarget(a, W, H);
  if (display == nullptr) return 0;
  const char* vs =
      "#version 330\nlayout(location=0) in vec3 p; layout(location=1) in vec3 n; layout(location=2) in vec2 uv;\n"
      "out vec4 col; out vec2 t; void main(){ gl_Position=vec4(p.xy,0.5,1.0);\n"
      "float l=max(dot(normalize(n),normalize(vec3(0.3,0.4,0.85))),0.0); col=vec4(vec3(0.2+0.8*l),1.0); t=uv; }\n";
  const char* fs =
      "#version 330\nin vec4 col; in vec2 t; uniform sampler2D a; uniform sampler2D b; out vec4 o;\n"
      "void main(){ o=col*texture(a,t)*texture(b,t*2.0); }\n";
  const unsigned program = UseProgram(a, vs, fs);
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

int main(int argc, char** argv) { return kestrel::peers::RunPeer(argc, argv, 60, Draw); }
