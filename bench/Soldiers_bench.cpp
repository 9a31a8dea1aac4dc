// Soldiers per frame: 32 soldiers with skeletons, hit boxes and proxies running their
// update (world registration, animation, proxy, fader, weapons, burst) and post-update
// (joints followed by the carried objects), and one bullet tested against a posed
// body for each of them.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "anim/CharacterCollisionData.h"
#include "anim/Skeleton.h"
#include "anim/SkeletonData.h"
#include "core/VOP.h"
#include "objects/CProjectileBullet.h"
#include "objects/CSoldierObject.h"
#include "render/CCollision.h"
#include "tools/writers/CharacterCollisionWriter.h"
#include "tools/writers/SkeletonWriter.h"
#include "world/CollisionDefinition.h"
#include "world/HavokBase.h"

namespace {

constexpr int kSoldiers = 32;

const char* const kJoints =
    "joint JO_root -1 0 0 0\n"
    "joint JO_pelvis 0 0 0 1\n"
    "joint JO_thoracic 0 0 0 1.3\n"
    "joint JO_head 0 0 0 1.7\n"
    "joint JO_knee_L 0 0.2 0 0.5\n"
    "joint JO_knee_R 0 -0.2 0 0.5\n";

class BenchBullet : public CProjectileBullet {
 public:
  float GetDamage() const override { return 0.0f; }
};

struct Level {
  Level() {
    VOP_startmemory();
    CreateHavokWorld(HavokWorldSettings{});
    Physics::Character::CollisionDefinition::InitClass();
    kestrel::tools::SkeletonSource source;
    std::string error;
    kestrel::tools::ParseSkeletonSource(kJoints, source, error);
    image = kestrel::tools::WriteSkeletonImage(source);
    skeleton = ORVO::Character::SkeletonData::Load(image.data(), image.size());
    std::vector<kestrel::tools::CharacterCollisionBox> boxes(4);
    const char* names[] = {"JO_head", "JO_thoracic", "JO_knee_L", "JO_knee_R"};
    for (int i = 0; i < 4; ++i) {
      boxes[i].joint = names[i];
      for (float& size : boxes[i].sizes) size = 0.3f;
    }
    const std::vector<uint8_t> bytes = kestrel::tools::WriteCharacterCollisionBlock(boxes);
    block = static_cast<uint8_t*>(VOP_alloc("bench collision", static_cast<int32_t>(bytes.size()), 0));
    std::memcpy(block, bytes.data(), bytes.size());
    data = ORVO::Character::CollisionData::Load(block, static_cast<uint32_t>(bytes.size()), "bench collision");
    for (int i = 0; i < kSoldiers; ++i) {
      soldiers.push_back(std::make_unique<CSoldierObject>());
      CSoldierObject& soldier = *soldiers.back();
      soldier.GetSkeleton()->Bind(skeleton);
      soldier.GetAgent().SetTeam(CSoldierObject::kAxis);
      soldier.Init();
      soldier.InitAI(0, 0);
      soldier.BindLocationCollision(data);
      soldier.SetPosition(CVector3(static_cast<float>(i % 8) * 3.0f, static_cast<float>(i / 8) * 3.0f, 0.0f));
    }
  }
  ~Level() {
    soldiers.clear();
    Physics::Character::CollisionDefinition::ShutdownClass();
    ReleaseHavokWorld();
    ORVO::Character::SkeletonData::Reset();
    VOP_free(block);
  }
  std::vector<uint8_t> image;
  const ORVO::Character::SkeletonData* skeleton = nullptr;
  uint8_t* block = nullptr;
  const ORVO::Character::CollisionData* data = nullptr;
  std::vector<std::unique_ptr<CSoldierObject>> soldiers;
};

void BM_SoldiersUpdate(benchmark::State& state) {
  Level level;
  for (auto _ : state) {
    for (auto& soldier : level.soldiers) soldier->BeginUpdate(1.0f);
    for (auto& soldier : level.soldiers) soldier->PostUpdate(1.0f);
  }
  state.SetItemsProcessed(state.iterations() * kSoldiers);
}
BENCHMARK(BM_SoldiersUpdate);

void BM_SoldiersHeadShot(benchmark::State& state) {
  Level level;
  BenchBullet bullet;
  CCollision collision;
  for (auto _ : state) {
    for (auto& soldier : level.soldiers) {
      const CVector3 at = soldier->GetPosition();
      bullet.ResetPosition(at + CVector3(0.0f, 3.0f, 1.7f));
      bullet.SetPosition(at + CVector3(0.0f, 2.0f, 1.7f));
      collision.m_first = soldier.get();
      soldier->HandleBulletCollision(bullet, collision);
    }
  }
  state.SetItemsProcessed(state.iterations() * kSoldiers);
}
BENCHMARK(BM_SoldiersHeadShot);

}  // namespace
