// The colour a particle's quad shows through the software GPU, by texture kind and
// render type: a plain RGBA texture and a split palette (32-bit entries read as two
// intensity-alpha halves on two maps) give the same texture x vertex colour, and the
// alpha-swap render types read both through swap table 1 (all alpha for a split
// palette, red-red-red-alpha otherwise).

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/VOP.h"
#include "effects/CPSManager.h"
#include "effects/CParticleSystem.h"
#include "effects/CProcParticleDef.h"
#include "gfxlib/Shape.h"
#include "render/CCamera.h"
#include "render/CDrawContext.h"
#include "render/CViewport.h"
#include "scene/CDestructorQueue.h"
#include "tests/support/CurrentScreen.h"
#include "tools/writers/ShapeWriter.h"

namespace {

// The texel every picture uses: red 200, green 100, blue 50, opaque.
constexpr uint8_t kRed = 200, kGreen = 100, kBlue = 50, kAlpha = 255;

// 8 x 8 RGBA8 texels in the GPU's tiles (per 4 x 4 tile the alpha-red pairs, then the
// green-blue pairs).
std::vector<uint8_t> PlainFile() {
  kestrel::tools::ShapeEntry shape;
  shape.name = "plain";
  shape.type = SHAPE_TYPE_RGBA8;
  shape.width = shape.height = 8;
  shape.tiled = true;
  for (int tile = 0; tile < 4; ++tile) {
    for (int i = 0; i < 16; ++i) shape.pixels.insert(shape.pixels.end(), {kAlpha, kRed});
    for (int i = 0; i < 16; ++i) shape.pixels.insert(shape.pixels.end(), {kGreen, kBlue});
  }
  return kestrel::tools::WriteShapeFile({shape});
}

// 8 x 8 four-bit indices, all entry 0 of a split palette: the first half's entries
// are alpha-red pairs, the second half's (from the next 32-byte boundary) green-blue.
std::vector<uint8_t> SplitPaletteFile() {
  kestrel::tools::ShapeEntry shape;
  shape.name = "split";
  shape.type = SHAPE_TYPE_C4;
  shape.width = shape.height = 8;
  shape.tiled = true;
  shape.pixels.assign(32, 0);
  shape.paletteType = 0x33;
  shape.paletteEntries = 16;
  shape.palette.assign(64, 0);
  shape.palette[0] = kAlpha;
  shape.palette[1] = kRed;
  shape.palette[32] = kGreen;
  shape.palette[33] = kBlue;
  return kestrel::tools::WriteShapeFile({shape});
}

class ParticleColours : public testing::Test {
 protected:
  void SetUp() override {
    current.Start();
    CDestructorQueue::InitClass();
  }
  void TearDown() override {
    CPSManager::Reset();
    for (void* file : m_files) VOP_free(file);
    current.Stop();
  }

  // The middle pixel of a frame showing one large still particle of a grey vertex
  // colour (128: the texture as it is) and full alpha, filling the middle of the view.
  std::vector<uint8_t> MiddlePixel(const std::vector<uint8_t>& texture, int renderType) {
    void* file = VOP_alloc("texture", static_cast<int32_t>(texture.size()), 0);
    m_files.push_back(file);
    std::memcpy(file, texture.data(), texture.size());
    CProcParticleDef def;
    def.SetTextureAsset(file, static_cast<uint32_t>(texture.size()));
    EXPECT_TRUE(def.Initialize());
    def.SetId(0x200);
    def.SetRandomSeed(5);
    def.SetRenderType(renderType);
    def.SetEmitRate(1);
    def.SetEmitDelay(100);
    def.SetPartLifetime(100.0f, 1.0f);
    def.SetPreRoll(true);
    def.SetAlpha(128, 128, 128);
    def.SetColorStart({128, 128, 128});
    def.SetColorEnd({128, 128, 128});
    def.SetSizeMin(1.0f, 1.0f);
    def.SetSizeMax(1.0f, 1.0f);
    CParticleSystem* system = CParticleSystem::Create(def);
    if (system == nullptr) return {};
    CMatrix at(true);
    system->SetTMLocalToWorld(at);
    CPSManager::Update(1.0f);
    system->BeginUpdate(1.0f);
    system->PostUpdate(1.0f);

    CCamera camera;
    camera.SetNearPlane(0.1f);
    camera.SetFarPlane(100.0f);
    camera.CalculateAndSetPerspective(0.6108652f);
    camera.SetBasis(CVector3{1, 0, 0}, CVector3{0, 1, 0}, CVector3{0, 0, 1});
    camera.SetPosition(CVector3{0, -6, 0});
    camera.PostUpdate(0.0f);
    CViewport viewport{0.0f, 0.0f, 640.0f, 448.0f, 0};
    CDrawContext* context = current.Screen().NewDrawContext(camera, viewport);
    if (context == nullptr) return {};
    context->BeginDraw(true);
    context->InitCommands(CDrawContext::COMMANDS_ALL_BINS);
    system->Draw(*context);
    context->ExecCommands(CDrawContext::COMMANDS_ALL_BINS);
    context->EndDraw();
    const std::vector<uint8_t> frame = current.ShownFrame();
    current.Screen().DeleteDrawContext(context);
    CPSManager::Reset();
    const size_t middle = (size_t{224} * 640 + 320) * 3;
    if (frame.size() < middle + 3) return {};
    return {frame[middle], frame[middle + 1], frame[middle + 2]};
  }

  testsupport::CurrentScreen current;
  std::vector<void*> m_files;
};

TEST_F(ParticleColours, SplitPalettesAndAlphaSwapsGiveThePartsColours) {
  const struct {
    bool split;
    int renderType;
    uint8_t red, green, blue;
  } cases[] = {
      {false, 2, kRed, kGreen, kBlue},    // texture x vertex colour
      {true, 2, kRed, kGreen, kBlue},     // the three stages rebuild the same colour
      {false, 7, kRed, kRed, kRed},       // red-red-red-alpha
      {true, 7, 255, 255, 255},           // all alpha: texture and vertex alpha both full
      {true, 8, 255, 255, 255},
  };
  // The picture passes through the video encoder's colour conversion.
  constexpr int kTolerance = 6;
  for (const auto& c : cases) {
    const std::vector<uint8_t> pixel = MiddlePixel(c.split ? SplitPaletteFile() : PlainFile(), c.renderType);
    ASSERT_EQ(pixel.size(), 3u) << c.split << " " << c.renderType;
    EXPECT_LE(std::abs(pixel[0] - c.red), kTolerance) << c.split << " " << c.renderType << " " << int{pixel[0]};
    EXPECT_LE(std::abs(pixel[1] - c.green), kTolerance) << c.split << " " << c.renderType << " " << int{pixel[1]};
    EXPECT_LE(std::abs(pixel[2] - c.blue), kTolerance) << c.split << " " << c.renderType << " " << int{pixel[2]};
  }
}

}  // namespace
