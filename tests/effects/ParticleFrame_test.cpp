// Procedural particle systems drawn through the software GPU: an additive, an alpha-
// blended and a subtractive system (the last with trails) in front of an opaque one
// (one large grey particle), seen by a camera, compared with a picture that was looked
// at.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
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

// A soft round 8 x 8 white image whose alpha falls from the middle to the rim, in the
// GPU's RGBA8 tiles (per 4 x 4 tile: the alpha-red pairs, then the green-blue pairs).
std::vector<uint8_t> PuffFile() {
  kestrel::tools::ShapeEntry shape;
  shape.name = "puff";
  shape.type = SHAPE_TYPE_RGBA8;
  shape.width = shape.height = 8;
  shape.tiled = true;
  for (int tile = 0; tile < 4; ++tile) {
    std::vector<uint8_t> ar, gb;
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 4; ++x) {
        const float dx = float((tile % 2) * 4 + x) - 3.5f, dy = float((tile / 2) * 4 + y) - 3.5f;
        const float fall = 1.0f - std::sqrt(dx * dx + dy * dy) / 4.0f;
        ar.insert(ar.end(), {static_cast<uint8_t>(fall > 0 ? fall * 255.0f : 0.0f), 255});
        gb.insert(gb.end(), {255, 255});
      }
    }
    shape.pixels.insert(shape.pixels.end(), ar.begin(), ar.end());
    shape.pixels.insert(shape.pixels.end(), gb.begin(), gb.end());
  }
  return kestrel::tools::WriteShapeFile({shape});
}

class ParticleFrame : public testing::Test {
 protected:
  void SetUp() override {
    current.Start();
    CDestructorQueue::InitClass();
    const std::vector<uint8_t> bytes = PuffFile();
    m_file = VOP_alloc("puff", static_cast<int32_t>(bytes.size()), 0);
    std::memcpy(m_file, bytes.data(), bytes.size());
  }
  void TearDown() override {
    CPSManager::Reset();
    m_defs.clear();
    VOP_free(m_file);
    current.Stop();
  }
  // A definition of the puff texture: a burst rising from the origin, seeded.
  CProcParticleDef& Define(int renderType, CProcParticleDef::Color start, CProcParticleDef::Color end) {
    m_defs.emplace_back(new CProcParticleDef);
    CProcParticleDef& def = *m_defs.back();
    def.SetTextureAsset(m_file, 4096);
    EXPECT_TRUE(def.Initialize());
    def.SetId(0x100 + static_cast<uint32_t>(m_defs.size()));
    def.SetRandomSeed(11 + static_cast<int>(m_defs.size()));
    def.SetRenderType(renderType);
    def.SetEmitDelay(2);
    def.SetEmitRate(5);
    def.SetPartLifetime(1.5f, 0.5f);
    def.SetAlpha(128, 128, 0);
    def.SetColorStart(start);
    def.SetColorEnd(end);
    def.SetVelMin(CVector3(-0.4f, -0.2f, 0.5f));
    def.SetVelMax(CVector3(0.4f, 0.2f, 1.5f));
    def.SetSizeMin(0.15f, 0.15f);
    def.SetSizeMax(0.25f, 0.25f);
    def.SetEndScaleX(2.0f);
    def.SetSpinMax(0.5f);
    return def;
  }
  testsupport::CurrentScreen current;
  std::vector<std::unique_ptr<CProcParticleDef>> m_defs;
  void* m_file = nullptr;
};

TEST_F(ParticleFrame, AdditiveBlendedAndSubtractiveSystemsDrawOverTheGround) {
  CProcParticleDef& fire = Define(0, {128, 90, 30}, {110, 20, 0});
  CProcParticleDef& smoke = Define(2, {40, 40, 40}, {90, 90, 90});
  CProcParticleDef& shadow = Define(1, {128, 128, 128}, {64, 64, 64});
  shadow.SetTrailLength(3);
  shadow.SetTrailSpace(3.0f);
  shadow.SetAccel(CVector3(0, 0, -1.0f));
  CProcParticleDef& ground = Define(9, {64, 64, 64}, {64, 64, 64});
  ground.SetVelMin(CVector3(0, 0, 0));
  ground.SetVelMax(CVector3(0, 0, 0));
  ground.SetSizeMin(4.0f, 4.0f);
  ground.SetSizeMax(4.0f, 4.0f);
  ground.SetEndScaleX(1.0f);
  ground.SetSpinMax(0.0f);
  ground.SetEmitRate(1);
  ground.SetEmitDelay(100);
  ground.SetPartLifetime(100.0f, 1.0f);
  ground.SetPreRoll(true);
  const struct {
    CProcParticleDef* def;
    float x, y;
  } placed[] = {{&ground, 0.0f, 4.0f}, {&fire, -1.6f, 0.0f}, {&smoke, 0.0f, 0.0f}, {&shadow, 1.6f, 0.0f}};
  std::vector<CParticleSystem*> systems;
  for (const auto& p : placed) {
    CParticleSystem* system = CParticleSystem::Create(*p.def);
    ASSERT_NE(system, nullptr);
    CMatrix at(true);
    at.SetPos(CVector3(p.x, p.y, -1.0f));
    system->SetTMLocalToWorld(at);
    systems.push_back(system);
  }
  for (int tick = 0; tick < 45; ++tick) {
    CPSManager::Update(1.0f);
    for (CParticleSystem* system : systems) {
      system->BeginUpdate(1.0f);
      system->PostUpdate(1.0f);
    }
  }

  // Z is up; the camera looks north along y from 6 south of the systems.
  CCamera camera;
  camera.SetNearPlane(0.1f);
  camera.SetFarPlane(100.0f);
  camera.CalculateAndSetPerspective(0.6108652f);
  camera.SetBasis(CVector3{1, 0, 0}, CVector3{0, 1, 0}, CVector3{0, 0, 1});
  camera.SetPosition(CVector3{0, -6, 0});
  camera.PostUpdate(0.0f);
  CViewport viewport{0.0f, 0.0f, 640.0f, 448.0f, 0};
  CDrawContext* context = current.Screen().NewDrawContext(camera, viewport);
  ASSERT_NE(context, nullptr);
  context->BeginDraw(true);
  context->InitCommands(CDrawContext::COMMANDS_ALL_BINS);
  for (CParticleSystem* system : systems) system->Draw(*context);
  context->ExecCommands(CDrawContext::COMMANDS_ALL_BINS);
  context->EndDraw();
  current.ExpectPicture(current.ShownFrame(), KESTREL_SOURCE_DIR "/tests/effects/images/particles.png");
  current.Screen().DeleteDrawContext(context);
}

}  // namespace
