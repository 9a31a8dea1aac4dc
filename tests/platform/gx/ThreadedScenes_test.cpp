// The pixel workers draw the same picture as one thread, bit for bit: one frame that
// goes through every fragment stage (texturing with filtering and two TEV stages,
// depth before and after texturing, alpha compare, blending, fog, lines and points,
// long strips with their own transform and rasteriser state, indexed positions from
// arrays that move between primitives, co-planar depth under a
// scissor, a texture copy drawn again within the frame, the
// display copy with its clear) is drawn with 1 and with several threads, and the
// frame buffers and copies are compared.

#include <cmath>
#include <cstring>
#include <vector>

#include "GpuSceneSupport.h"
#include "platform/arena/ByteSwap.h"

using namespace kestrel::gx;
using gxscene::GXScene;
using gxscene::Rgba;

namespace {

constexpr uint32_t kWidth = 640, kHeight = 528;
constexpr uint32_t kXfbBytes = kWidth * 2 * kHeight;

// A small deterministic generator, so both runs draw the same triangles.
struct Random {
  uint32_t state = 12345;
  uint32_t Next() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
  float Range(float low, float high) { return low + (high - low) * static_cast<float>(Next() % 10001) / 10000.0f; }
};

struct Picture {
  std::vector<Color8> color;
  std::vector<uint32_t> depth;
  std::vector<uint8_t> xfb;
  std::vector<uint8_t> copiedTexture;
};

class ThreadedScenes : public GXScene {
 protected:
  Picture Draw(uint32_t threads);
  void DrawFrame();
  void Triangle(Random& random, float size);
};

void ThreadedScenes::Triangle(Random& random, float size) {
  const float x = random.Range(-40, 680), y = random.Range(-40, 570);
  GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
  for (int k = 0; k < 3; ++k) {
    const uint32_t rgba = Rgba(static_cast<uint8_t>(random.Next()), static_cast<uint8_t>(random.Next()),
                               static_cast<uint8_t>(random.Next()), static_cast<uint8_t>(random.Next()));
    Vertex(x + random.Range(-size, size), y + random.Range(-size, size), random.Range(-1, 0), rgba,
           random.Range(-2, 3), random.Range(-2, 3));
  }
}

void ThreadedScenes::DrawFrame() {
  Random random;
  SetUpScene(true);
  // A 16 x 16 RGBA8 texture, bilinear and repeated, modulating the vertex colour; a
  // second stage adds a quarter of a konst colour.
  std::vector<uint8_t> image(16 * 16 * 4);
  for (uint8_t& byte : image) byte = static_cast<uint8_t>(random.Next());
  std::memcpy(gxscene::TextureMemory(), image.data(), image.size());
  GXTexObj texture;
  GXInitTexObj(&texture, gxscene::TextureMemory(), 16, 16, GX_TF_RGBA8, GX_REPEAT, GX_MIRROR, false);
  GXLoadTexObj(&texture, GX_TEXMAP0);
  GXSetNumTevStages(2);
  GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
  GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_TEXC, GX_CC_RASC, GX_CC_ZERO);
  GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_TEXA, GX_CA_RASA, GX_CA_ZERO);
  const auto stage1 = static_cast<GXTevStageID>(1);
  GXSetTevOrder(stage1, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
  GXSetTevKColor(GX_KCOLOR0, GXColor{255, 128, 64, 255});
  GXSetTevKColorSel(stage1, GX_TEV_KCSEL_K0);
  GXSetTevColorIn(stage1, GX_CC_CPREV, GX_CC_KONST, GX_CC_HALF, GX_CC_ZERO);
  GXSetTevAlphaIn(stage1, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);

  // Depth after texturing, then before it, each over overlapping triangles of all sizes.
  GXSetZMode(true, GX_LEQUAL, true);
  for (int i = 0; i < 150; ++i) Triangle(random, i % 10 == 0 ? 400.0f : 30.0f);
  GXSetZCompLoc(true);
  GXSetZMode(true, GX_GREATER, false);
  for (int i = 0; i < 60; ++i) Triangle(random, 60.0f);
  GXSetZCompLoc(false);

  // Alpha compare, blending and fog over what is there.
  GXSetZMode(true, GX_LEQUAL, false);
  GXSetAlphaCompare(GX_GREATER, 40, GX_AOP_AND, GX_ALWAYS, 0);
  GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
  GXSetFog(GX_FOG_PERSP_LIN, 0.2f, 0.9f, 0.1f, 1.0f, GXColor{20, 40, 200, 255});
  for (int i = 0; i < 80; ++i) Triangle(random, 80.0f);
  GXSetFog(GX_FOG_NONE, 0, 0, 0, 0, GXColor{});
  GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
  GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);

  // Lines and points.
  GXBegin(GX_LINES, GX_VTXFMT0, 40);
  for (int i = 0; i < 40; ++i) Vertex(random.Range(0, 640), random.Range(0, 528), -0.5f, 0xFFFFFFFFu);
  GXBegin(GX_POINTS, GX_VTXFMT0, 40);
  for (int i = 0; i < 40; ++i) Vertex(random.Range(0, 640), random.Range(0, 528), -0.5f, 0xFF00FFFFu);

  // Long strips, several to a batch and some longer than one, each with its own
  // position matrix (turned and moved), viewport and cull mode: every primitive is
  // assembled with the transform and rasteriser state it was given with.
  for (int k = 0; k < 6; ++k) {
    const float c = std::cos(0.15f * static_cast<float>(k)), s = std::sin(0.15f * static_cast<float>(k));
    const Mtx turned = {{c, -s, 0, 30.0f * static_cast<float>(k)}, {s, c, 0, 10.0f * static_cast<float>(k)},
                        {0, 0, 1, 0}};
    GXLoadPosMtxImm(turned, GX_PNMTX0);
    GXSetViewport(static_cast<float>(k) * 7.0f, static_cast<float>(k) * -5.0f, 640 - static_cast<float>(k) * 20.0f,
                  528, 0, 1);
    GXSetCullMode(k % 3 == 2 ? GX_CULL_BACK : GX_CULL_NONE);
    const uint16_t vertices = k == 3 ? 700 : 260;
    GXBegin(GX_TRIANGLESTRIP, GX_VTXFMT0, vertices);
    for (uint16_t i = 0; i < vertices; ++i) {
      const uint32_t rgba = Rgba(static_cast<uint8_t>(random.Next()), static_cast<uint8_t>(random.Next()),
                                 static_cast<uint8_t>(random.Next()), 255);
      Vertex(static_cast<float>(i) * 640.0f / vertices, 60.0f * static_cast<float>(k) + (i % 2 == 0 ? 0.0f : 50.0f),
             random.Range(-1, 0), rgba, random.Range(-2, 3), random.Range(-2, 3));
    }
  }
  const Mtx identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  GXLoadPosMtxImm(identity, GX_PNMTX0);
  GXSetViewport(0, 0, kWidth, kHeight, 0, 1);
  GXSetCullMode(GX_CULL_NONE);

  // Positions from an indexed array (big-endian floats in console memory) whose address
  // moves between primitives: each loads with the arrays it was given with.
  uint8_t* arrays = gxscene::ListMemory();
  for (uint32_t i = 0; i < 2 * 3 * 8; ++i) {
    const float value = i % 3 == 2 ? random.Range(-1, 0) : random.Range(0, 600);
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    kestrel::StoreBE32(arrays + 4 * i, bits);
  }
  GXSetVtxDesc(GX_VA_POS, GX_INDEX8);
  for (uint32_t k = 0; k < 6; ++k) {
    GXSetArray(GX_VA_POS, arrays + (k % 2) * 96, 12);
    GXBegin(GX_TRIANGLES, GX_VTXFMT0, 6);
    for (uint8_t i = 0; i < 6; ++i) {
      GXWriteU8(static_cast<uint8_t>((i + k) % 8));
      GXWriteU32(Rgba(static_cast<uint8_t>(40 * k), static_cast<uint8_t>(30 * i), 200, 255));
      GXWriteF32(random.Range(-2, 3));
      GXWriteF32(random.Range(-2, 3));
    }
  }
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);

  // Under a scissor, co-planar mode: the plane of one triangle, drawn culled, gives
  // the depth of the triangles after it.
  GXSetScissor(50, 60, 300, 200);
  GXSetCullMode(GX_CULL_ALL);
  Triangle(random, 200.0f);
  GXSetCullMode(GX_CULL_NONE);
  GXSetCoPlanar(true);
  GXSetZMode(true, GX_LEQUAL, true);
  for (int i = 0; i < 20; ++i) Triangle(random, 120.0f);
  GXSetCoPlanar(false);
  GXSetScissor(0, 0, kWidth, kHeight);

  // A corner copied into a texture (and cleared), then drawn again across the screen.
  GXSetCopyClear(GXColor{10, 20, 30, 255}, 0xFFFFFF);
  GXSetTexCopySrc(100, 100, 64, 64);
  GXSetTexCopyDst(64, 64, GX_TF_RGB565, false);
  GXCopyTex(gxscene::CopyMemory(), true);
  GXTexObj copied;
  GXInitTexObj(&copied, gxscene::CopyMemory(), 64, 64, GX_TF_RGB565, GX_CLAMP, GX_CLAMP, false);
  GXLoadTexObj(&copied, GX_TEXMAP0);
  GXSetZMode(false, GX_ALWAYS, false);
  Quad(300, 200, 600, 500, -0.5f, 0xFFFFFFFFu);

  // The display copy, with its clear.
  GXSetDispCopySrc(0, 0, kWidth, kHeight);
  GXSetDispCopyDst(kWidth, kHeight);
  GXCopyDisp(gxscene::CopyMemory() + 64 * 1024, true);
  // Something drawn after the copy, left in the frame buffer.
  Quad(10, 10, 200, 90, -0.25f, 0x80FF40FFu);
  GXDrawDone();
}

Picture ThreadedScenes::Draw(uint32_t threads) {
  // A fresh FIFO and register state for each run; the pipeline under test replaces
  // the fixture's.
  StartFifo(kFifoSize);
  std::memset(gxscene::CopyMemory(), 0, 64 * 1024 + kXfbBytes);
  EmbeddedFrameBuffer frame;
  GpuPipeline drawing(frame, threads);
  EXPECT_EQ(drawing.Threads(), threads);
  SetCommandSink(&drawing);
  DrawFrame();
  SetCommandSink(&pipeline);
  Picture p;
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x) {
      p.color.push_back(frame.ReadColor(x, y));
      p.depth.push_back(frame.ReadDepth(x, y));
    }
  }
  const uint8_t* copies = gxscene::CopyMemory();
  p.copiedTexture.assign(copies, copies + 64 * 64 * 2);
  p.xfb.assign(copies + 64 * 1024, copies + 64 * 1024 + kXfbBytes);
  return p;
}

void ExpectSamePicture(const Picture& one, const Picture& other) {
  EXPECT_TRUE(one.color == other.color);
  EXPECT_TRUE(one.depth == other.depth);
  EXPECT_TRUE(one.copiedTexture == other.copiedTexture);
  EXPECT_TRUE(one.xfb == other.xfb);
  for (size_t i = 0; i < one.color.size(); ++i) {
    if (!(one.color[i] == other.color[i])) {
      ADD_FAILURE() << "first differing pixel " << i % kWidth << "," << i / kWidth;
      break;
    }
  }
}

}  // namespace

TEST_F(ThreadedScenes, FourThreadsDrawTheFrameOneThreadDraws) {
  const Picture one = Draw(1);
  const Picture four = Draw(4);
  // The frame draws something in most pixels, so the comparison is not of empty frames.
  uint32_t drawn = 0;
  for (const Color8& c : one.color) drawn += c == Color8{10, 20, 30, 255} ? 0 : 1;
  EXPECT_GT(drawn, 1000u);
  ExpectSamePicture(one, four);
}

// Few workers beside the thread that gives them the work, which draws too while it
// waits for them, and a copy cut into parts by the worker count.
TEST_F(ThreadedScenes, TwoAndThreeThreadsDrawTheFrameOneThreadDraws) {
  const Picture one = Draw(1);
  for (const uint32_t threads : {2u, 3u}) {
    SCOPED_TRACE(threads);
    ExpectSamePicture(one, Draw(threads));
  }
}

// More workers than the host has cores: some wait for a core while others take their
// tile groups, and the groups are shared unevenly.
TEST_F(ThreadedScenes, MoreThreadsThanCoresDrawTheFrameOneThreadDraws) {
  ExpectSamePicture(Draw(1), Draw(17));
}
