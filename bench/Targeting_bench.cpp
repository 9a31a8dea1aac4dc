// Target selection per frame: BM_TargetingFrame runs the targeting of 30 Axis agents
// among the level's full list of 200 targets (the agents themselves and 170 Allied
// targets) on a 100 m square crossed by 24 walls in a physics world, so that sight
// rays are cast and blocked. Each frame every agent's targeting advances by a frame of
// two ticks (so each may recompute every frame) and chooses its target; the Allied
// targets walk a step each frame so that the choices keep changing. The agents have
// no bodies, so they see all round and every group matches. Counters: the CPU time of
// a frame, its share of the 16.68 ms frame, and the agents holding a target.

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <vector>

#include "ai/TargetableObject.h"
#include "ai/TargetingSystem.h"
#include "bench/support/SoldierBench.h"
#include "core/GameTicks.h"
#include "platform/physics/Physics.h"
#include "scene/CollisionGroups.h"
#include "world/HavokBase.h"

namespace {

namespace kit = kestrel::physics;

constexpr int kAgents = 30;
constexpr int kEnemies = TargetableObject::kMaxTargets - kAgents;
constexpr int kWalls = 24;
constexpr float kSide = 100.0f;
constexpr float kRange = 60.0f;
constexpr double kFrameMilliseconds = 1000.0 * kSecondsPerTick;

// A listed target standing where it is put, seen 1.5 m above it.
class Figure : public TargetableObject {
 public:
  Figure(const CVector3& at, ETeam team) : TargetableObject(true), m_at(at), m_team(team) {}
  void MoveTo(const CVector3& at) { m_at = at; }
  const CVector3& At() const { return m_at; }
  TargetingSystem& Targeting() { return m_targeting; }

  CVector3 GetVisualAimLocation(const SoldierAI*) const override { return m_at + CVector3(0.0f, 0.0f, 1.5f); }
  CVector3 GetWeaponAimLocation(const SoldierAI*) const override { return m_at; }
  void GetGroundLocation(CVector3& out) const override { out = m_at; }
  ETeam GetTargetTeam() const override { return m_team; }
  float GetHealth() const override { return 100.0f; }
  void HandleMeleeHit(SoldierAI*, float) override {}
  float EvaluateScore(const TargetableObject* observer) const override {
    return observer != nullptr ? ScoreAtDistance(GetDistance(*observer)) : 0.0f;
  }
  float EvaluateScoreVersusTanks(const TargetableObject* observer) const override { return EvaluateScore(observer); }
  TargetingSystem* GetTargetingSystem() const override {
    return m_team == kAxis ? const_cast<TargetingSystem*>(&m_targeting) : nullptr;
  }
  int32_t GetAILOD() const override { return 0; }
  AI::RuntimeRig::RigController* GetRigController() const override { return nullptr; }

 private:
  CVector3 m_at;
  ETeam m_team;
  TargetingSystem m_targeting;
};

// A fixed sequence of places over the square (no random state is touched).
CVector3 Place(int i, int salt) {
  const uint32_t h = static_cast<uint32_t>(i * 2654435761u + static_cast<uint32_t>(salt) * 40503u);
  return CVector3(static_cast<float>(h % 1000u) * kSide / 1000.0f,
                  static_cast<float>((h / 1000u) % 1000u) * kSide / 1000.0f, 0.0f);
}

class TargetingScene {
 public:
  TargetingScene() {
    TargetableObject::Reset();
    m_ready = CreateHavokWorld();
    if (!m_ready) return;
    for (int w = 0; w < kWalls; ++w) m_walls.push_back(benchsupport::AddWall(Place(w, 7), w % 2 == 0));
    for (int a = 0; a < kAgents; ++a)
      m_agents.push_back(std::make_unique<Figure>(Place(a, 1), TargetableObject::kAxis));
    for (int e = 0; e < kEnemies; ++e) {
      m_enemies.push_back(std::make_unique<Figure>(Place(e, 3), TargetableObject::kAllied));
    }
    for (auto& agent : m_agents) agent->Targeting().Init(TargetableObject::kAxis, kRange, agent.get(), nullptr);
  }
  ~TargetingScene() {
    m_agents.clear();
    m_enemies.clear();
    for (kit::ObjectId wall : m_walls) kit::RemoveEntity(wall);
    if (m_ready) ReleaseHavokWorld();
    TargetableObject::Reset();
  }
  bool Ready() const { return m_ready && TargetableObject::GetTargetCount() == TargetableObject::kMaxTargets; }

  void Frame() {
    ++m_frame;
    for (auto& enemy : m_enemies) {
      CVector3 at = enemy->At();
      at.x += (m_frame / 120) % 2 == 0 ? 0.05f : -0.05f;
      enemy->MoveTo(at);
    }
    for (auto& agent : m_agents) {
      agent->Targeting().Update(2.0f * kAgentSecondsPerTick);
      agent->Targeting().ComputeBestTarget();
    }
  }
  int CountHolding() const {
    int holding = 0;
    for (const auto& agent : m_agents) holding += agent->Targeting().GetLastComputedTarget() != nullptr ? 1 : 0;
    return holding;
  }


 private:
  bool m_ready = false;
  int m_frame = 0;
  std::vector<kit::ObjectId> m_walls;
  std::vector<std::unique_ptr<Figure>> m_agents;
  std::vector<std::unique_ptr<Figure>> m_enemies;
};

double ThreadCpuMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1.0e6;
}

void BM_TargetingFrame(benchmark::State& state) {
  TargetingScene scene;
  if (!scene.Ready()) {
    state.SkipWithError("the targeting scene was not made");
    return;
  }
  int64_t frames = 0, holding = 0;
  const double start = ThreadCpuMilliseconds();
  for (auto _ : state) {
    scene.Frame();
    holding += scene.CountHolding();
    ++frames;
  }
  const double perFrame = (ThreadCpuMilliseconds() - start) / static_cast<double>(frames);
  state.counters["frame_ms"] = perFrame;
  state.counters["frame_share_pct"] = 100.0 * perFrame / kFrameMilliseconds;
  state.counters["agents_holding"] = static_cast<double>(holding) / static_cast<double>(frames);
}
BENCHMARK(BM_TargetingFrame)->Iterations(3000);

}  // namespace
