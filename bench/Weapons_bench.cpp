// Bullets in flight and explosions, in CPU time per frame of the scene's update: 200
// projectile bullets with their prediction rays crossing a walled room until the
// last has hit a wall, and a grenade going off among 40 damageable bodies while 20
// pieces of debris fall. Each also runs on the demo level's collision (argument 1),
// the file kestrel-pack builds from the level's source: 200 bullets fanned out from
// its west end across its rooms, and the blast on its floor.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "bench/support/FixedBox.h"
#include "scene/DamageEvent.h"
#include "objects/BulletProperties.h"
#include "objects/CProjectileBullet.h"
#include "objects/CThrownBullet.h"
#include "objects/CThrownObject.h"
#include "platform/physics/Physics.h"
#include "scene/CDestructorQueue.h"
#include "core/VOP.h"
#include "scene/CScene.h"
#include "scene/CollisionGroups.h"
#include "tools/writers/LevelWriter.h"
#include "tools/writers/PackFiles.h"
#include "world/CompartmentCollision.h"
#include "world/HavokBase.h"

namespace {

namespace kit = kestrel::physics;

// Owner given to the room's boxes and to the demo level's collision, a plain node with no
// behaviour of its own.
class Wall : public SceneNode {};

// Accepts damage and adds up the amounts, so each blast does the work of delivering its events.
// The sum runs on over all iterations, as nothing here resets it.
class Barrel : public SceneNode {
 public:
  bool CanHandleDamage() const override { return true; }
  void HandleDamage(const DamageEvent& event) override { taken += event.GetAmount(); }
  float taken = 0.0f;
};

// A room of four walls 20 units from the centre, a floor, and bodies inside; or the
// demo level's collision (its floors, walls and crates) and the bodies.
struct Level {
  // The physics world comes first because AddBox puts its bodies into Physics::g_phkWorld. A
  // failed demo load does not stop construction; Ready reports it.
  explicit Level(bool demo) {
    CreateHavokWorld();
    if (demo) {
      LoadDemoLevel();
      return;
    }
    // Half extents, then centre: the wall at x = 20 is 0.5 thick each way, so its inner face is at
    // 19.5, and the floor's top is at z = -0.5.
    const struct {
      kit::Vec3 half, position;
    } walls[] = {{{0.5f, 20, 5}, {20, 0, 0}},  {{0.5f, 20, 5}, {-20, 0, 0}}, {{20, 0.5f, 5}, {0, 20, 0}},
                 {{20, 0.5f, 5}, {0, -20, 0}}, {{20, 20, 0.5f}, {0, 0, -1}}};
    for (const auto& w : walls) AddBox(w.half, w.position, &wall);
  }
  // Teardown runs against the order of set-up: scene nodes go first, then the bodies while their
  // world still exists, then the level collision before the file memory it was made from, and the
  // world last.
  ~Level() {
    CScene::g_scene.Reset();
    CDestructorQueue::Reset();
    for (kit::ObjectId body : bodies) kit::RemoveEntity(body);
    CompartmentCollision::DeInitCollision(levelCollision);
    if (levelFile != nullptr) VOP_free(levelFile);
    ReleaseHavokWorld();
  }
  // Builds the level's files in memory from its text source and keeps only the collision member.
  // Every failure returns quietly and leaves levelCollision at its default.
  void LoadDemoLevel() {
    const std::string folder = KESTREL_SOURCE_DIR "/demo/data/2/2_1";
    std::vector<uint8_t> source;
    kestrel::tools::LevelFiles files;
    std::string error;
    if (!kestrel::tools::ReadFileBytes(folder + "/level.txt", source) ||
        !kestrel::tools::BuildLevelFiles(std::string(source.begin(), source.end()), folder, files, error)) {
      return;
    }
    for (const kestrel::tools::PackedArchiveMember& member : files.archive) {
      if (member.name.find("_Coll_C0.cdb") == std::string::npos) continue;
      VOP_startmemory();
      // The archive's bytes die with the local files on return, so the collision is set up on a
      // 16-byte aligned copy that stays until the destructor.
      levelFile = static_cast<uint8_t*>(VOP_allocalign("bench level collision", static_cast<int32_t>(member.data.size()), 16, 0));
      std::memcpy(levelFile, member.data.data(), member.data.size());
      levelCollision = CompartmentCollision::InitCollision(levelFile, static_cast<uint32_t>(member.data.size()),
                                                           member.name.c_str(), &wall);
      break;  // the level has one base collision file
    }
  }
  // Ask this before adding other bodies: the room has its five boxes by now, but in the demo level
  // one added barrel would make it true even after a failed load.
  bool Ready() const { return bodies.size() > 0 || levelCollision.body != 0; }
  // The owner is stored on the body as a bare address; the body does not own the node.
  void AddBox(const kit::Vec3& half, const kit::Vec3& position, SceneNode* owner) {
    const kit::ObjectId body = benchsupport::AddFixedBox(Physics::g_phkWorld, half, position);
    kit::AddProperty(body, Physics::kPropertyOwner, reinterpret_cast<uintptr_t>(owner));
    bodies.push_back(body);
  }
  // Bodies hold this member's address, so a Level must stay where it was constructed.
  Wall wall;
  std::vector<kit::ObjectId> bodies;
  CompartmentCollision::Body levelCollision;
  uint8_t* levelFile = nullptr;
};

// Processor time used by the process; only the difference between two calls has meaning here.
double CpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

void BM_ProjectilesInFlight(benchmark::State& state) {
  const bool demo = state.range(0) != 0;
  Level level(demo);
  if (!level.Ready()) return state.SkipWithError("the demo level's collision could not be built");
  // From the room's centre, or 1.5 up at the demo level's west end.
  const CVector3 origin = demo ? CVector3(-120, 0, 1.5f) : CVector3(0, 0, 1);
  ProjectileBulletProperties definition;
  definition.life = 100.0f;
  double cpu = 0.0;
  int64_t frames = 0;
  for (auto _ : state) {
    std::vector<CProjectileBullet*> bullets;
    for (int i = 0; i < 200; ++i) {
      auto* bullet = new CProjectileBullet;
      // The step is a 200th of a full turn (6.28318 / 200), so the bullets spread over a whole
      // circle: number 50 flies along +y and number 100 along -x.
      const float angle = static_cast<float>(i) * 0.0314159f;
      bullet->Init(0, 0, &definition, origin, CVector3(std::cos(angle), std::sin(angle), 0.0f), 9.0f, 5, 0.0f,
                   nullptr, false);
      bullets.push_back(bullet);
    }
    int alive = 200;
    while (alive > 0) {
      // Only the update and the deferred destruction are timed; firing and counting the bullets
      // stay out of the figure.
      const double start = CpuSeconds();
      CScene::g_scene.Update(1.0f);
      CDestructorQueue::Execute();
      cpu += CpuSeconds() - start;
      ++frames;
      alive = 0;
      // Survivors are counted afresh each frame among the root's direct children, and the volley
      // ends when none is a bullet.
      for (SceneNode* node = CScene::g_scene.GetRoot().GetFirstChild(); node != nullptr; node = node->GetNextSibling()) {
        if (node->AsBullet() != nullptr) ++alive;
      }
    }
    CDestructorQueue::Reset();
  }
  // Mean over all frames of all volleys: 0.5 s over 1000 frames gives 0.5 ms. The benchmark's own
  // time is for a whole volley, firing included.
  state.counters["cpu_ms_per_frame"] = frames > 0 ? 1000.0 * cpu / static_cast<double>(frames) : 0.0;
  state.counters["frames"] = static_cast<double>(frames);
}
BENCHMARK(BM_ProjectilesInFlight)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ExplosionWithDebris(benchmark::State& state) {
  Level level(state.range(0) != 0);
  if (!level.Ready()) return state.SkipWithError("the demo level's collision could not be built");
  // Sized once and never grown, since each body keeps the address of its barrel and a reallocation
  // would move them.
  std::vector<Barrel> barrels(40);
  for (int i = 0; i < 40; ++i) {
    // Eight columns by five rows, 1.5 apart: barrel 0 is at (-6, -3) and barrel 39 at (4.5, 3).
    // The farthest centre is about 6.7 from the grenade's start, inside the blast radius of 8.
    const kit::Vec3 position{static_cast<float>(i % 8) * 1.5f - 6.0f, static_cast<float>(i / 8) * 1.5f - 3.0f, 0.5f};
    barrels[static_cast<size_t>(i)].SetPosition(CVector3(position.x, position.y, position.z));
    level.AddBox({0.4f, 0.4f, 0.5f}, position, &barrels[static_cast<size_t>(i)]);
  }
  ThrownBulletProperties grenade;
  grenade.flags = ThrownBulletProperties::kTimed;
  grenade.blastRadius = 8.0f;
  double cpu = 0.0;
  int64_t frames = 0;
  for (auto _ : state) {
    auto* bullet = new CThrownBullet;
    bullet->Init(0, 0, &grenade, CVector3(0, 0, 1), CVector3(1, 0, 0), 0.0f, 10, 0.0f, nullptr, false);
    bullet->SetFuse(0.5f);
    for (int i = 0; i < 20; ++i) {
      auto* piece = new CThrownObject;
      piece->m_lifeTime = 2.0f;
      piece->Init();
      piece->SetPosition(CVector3(0, 0, 2));
      // Spreads the pieces over a 5 by 4 grid of sideways speeds, all rising at 3: piece 0 gets
      // (-2, -2, 3) and piece 19 gets (2, 1, 3).
      piece->SetVelocity(CVector3(static_cast<float>(i % 5) - 2.0f, static_cast<float>(i / 5) - 2.0f, 3.0f));
      CScene::g_scene.Add(*piece, nullptr);
    }
    for (int frame = 0; frame < 3; ++frame) {
      const double start = CpuSeconds();
      CScene::g_scene.Update(1.0f);
      CDestructorQueue::Execute();
      cpu += CpuSeconds() - start;
      ++frames;
    }
    // Clears what is left of the grenade and debris so that the next round starts with an empty
    // scene. The barrels were never added to the scene and serve every round.
    CScene::g_scene.Reset();
    CDestructorQueue::Reset();
  }
  state.counters["cpu_ms_per_frame"] = frames > 0 ? 1000.0 * cpu / static_cast<double>(frames) : 0.0;
}
BENCHMARK(BM_ExplosionWithDebris)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
