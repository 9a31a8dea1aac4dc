// The peer figure for GxParticles_bench: the particle scene's quads
// (bench/support/ParticleScene.h), as the benchmark regenerated them and wrote them to
// a vertex file in clip space, drawn through Mesa's software rasteriser (llvmpipe),
// headless on a surfaceless EGL display: every quad the soft puff times its vertex
// colour (doubled), blended by source alpha, no depth test. Per frame the vertices are
// uploaded again (as the particles are streamed anew every frame), the colour buffer
// cleared, the quads drawn and glFinish called; nothing is read back.
//
// Run by GxParticles_bench with LP_NUM_THREADS set; prints "ms_per_frame <value>" and
// "cpu_ms_per_frame <value>", or "unavailable <reason>" and exits 0 when EGL or the
// driver is not installed, and "refused <reason>" for a vertex file it cannot read.
//
//   llvmpipe_particles frames vertex-file

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "bench/peers/EglApi.h"
#include "bench/support/ParticleScene.h"

namespace {

using namespace kestrel::peers;
namespace scene = kestrel::bench::particle_scene;

constexpr unsigned kStreamDraw = 0x88E0;
// Quads at most: a file claiming more is refused.
constexpr uint32_t kMostVertices = 4u << 20;

const char* g_path = nullptr;

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The file's vertices; false (with a message printed) when it is missing, short or
// claims an impossible count.
bool ReadVertices(std::vector<scene::FileVertex>& out) {
  FILE* file = g_path != nullptr ? std::fopen(g_path, "rb") : nullptr;
  if (file == nullptr) {
    std::printf("refused vertex file %s cannot be opened\n", g_path != nullptr ? g_path : "(none)");
    return false;
  }
  uint32_t count = 0;
  bool ok = std::fread(&count, 4, 1, file) == 1 && count % 4 == 0 && count <= kMostVertices;
  if (ok) {
    out.resize(count);
    ok = std::fread(out.data(), sizeof(scene::FileVertex), count, file) == count;
  }
  std::fclose(file);
  if (!ok) std::printf("refused vertex file %s is truncated or its vertex count is wrong\n", g_path);
  return ok;
}

void LoadPuff(const Api& a, unsigned program) {
  std::vector<uint8_t> texels(size_t{4} * scene::kTextureSide * scene::kTextureSide);
  for (int y = 0; y < scene::kTextureSide; ++y)
    for (int x = 0; x < scene::kTextureSide; ++x)
      scene::Texel(x, y, &texels[4 * (static_cast<size_t>(y) * scene::kTextureSide + static_cast<size_t>(x))]);
  unsigned texture = 0;
  a.glGenTextures(1, &texture);
  a.glActiveTexture(kTexture0);
  a.glBindTexture(kTexture2D, texture);
  a.glTexImage2D(kTexture2D, 0, static_cast<int>(kRgba8), scene::kTextureSide, scene::kTextureSide, 0, kRgba,
                 kUnsignedByte, texels.data());
  a.glTexParameteri(kTexture2D, kMinFilter, static_cast<int>(kLinear));
  a.glTexParameteri(kTexture2D, kMagFilter, static_cast<int>(kLinear));
  a.glUniform1i(a.glGetUniformLocation(program, "puff"), 0);
}

int Draw(const Api& a, int frames) {
  std::vector<scene::FileVertex> vertices;
  if (!ReadVertices(vertices)) return 0;
  void* display = OpenTarget(a, scene::kWidth, scene::kHeight);
  if (display == nullptr) return 0;
  // The colour word's bytes in memory are alpha, blue, green, red.
  const char* vs =
      "#version 330\nlayout(location=0) in vec4 p; layout(location=1) in vec4 c; layout(location=2) in vec2 t;\n"
      "out vec4 col; out vec2 u; void main(){ gl_Position=p; col=c.wzyx; u=t/128.0; }\n";
  const char* fs =
      "#version 330\nin vec4 col; in vec2 u; uniform sampler2D puff; out vec4 o;\n"
      "void main(){ vec4 x=texture(puff,u); o=clamp(vec4(col.rgb*x.rgb*2.0, col.a*x.a),0.0,1.0); }\n";
  const unsigned program = UseProgram(a, vs, fs);
  std::vector<uint32_t> indices;
  for (uint32_t q = 0; q < vertices.size() / 4; ++q)
    for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(4 * q + k);
  unsigned vao = 0, buffers[2] = {};
  a.glGenVertexArrays(1, &vao);
  a.glBindVertexArray(vao);
  a.glGenBuffers(2, buffers);
  a.glBindBuffer(kElementArrayBuffer, buffers[1]);
  a.glBufferData(kElementArrayBuffer, static_cast<intptr_t>(indices.size() * 4), indices.data(), kStaticDraw);
  a.glBindBuffer(kArrayBuffer, buffers[0]);
  constexpr int kStride = sizeof(scene::FileVertex);
  a.glEnableVertexAttribArray(0);
  a.glVertexAttribPointer(0, 4, kFloat, 0, kStride, reinterpret_cast<const void*>(0));
  a.glEnableVertexAttribArray(1);
  a.glVertexAttribPointer(1, 4, kUnsignedByte, 1, kStride, reinterpret_cast<const void*>(16));
  a.glEnableVertexAttribArray(2);
  a.glVertexAttribPointer(2, 2, kUnsignedByte, 0, kStride, reinterpret_cast<const void*>(20));
  LoadPuff(a, program);
  a.glEnable(kBlend);
  a.glBlendFunc(kSrcAlpha, kOneMinusSrcAlpha);
  const intptr_t bytes = static_cast<intptr_t>(vertices.size() * sizeof(scene::FileVertex));
  auto start = std::chrono::steady_clock::now();
  double cpuStart = 0.0;
  for (int f = -5; f < frames; ++f) {
    if (f == 0) {
      start = std::chrono::steady_clock::now();
      cpuStart = ProcessCpuSeconds();
    }
    a.glBufferData(kArrayBuffer, bytes, vertices.data(), kStreamDraw);
    a.glClear(kColorBufferBit);
    a.glDrawElements(kTriangles, static_cast<int>(indices.size()), kUnsignedInt, nullptr);
    a.glFinish();
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double ms = seconds * 1000.0 / frames;
  const double cpuMs = (ProcessCpuSeconds() - cpuStart) * 1000.0 / frames;
  std::printf("ms_per_frame %.3f\ncpu_ms_per_frame %.3f\nquads %zu\n", ms, cpuMs, vertices.size() / 4);
  a.eglTerminate(display);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  g_path = argc > 2 ? argv[2] : nullptr;
  return kestrel::peers::RunPeer(argc, argv, 30, Draw);
}
