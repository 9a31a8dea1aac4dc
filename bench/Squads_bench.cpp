// Squads per frame on the demo level's area network: BM_SquadsFrame runs the squad
// manager's frame for 16 standard squads of 5 members each, every squad walking back and
// forth between two objective points 30 units apart (each point hands the squad on to
// the other) with the Allied and Axis squads alternating, so that squads near each
// other look for threats. One iteration is one frame: the squads' update (their lock
// tests, the anchors' strides with a path search and a formation of five refined
// places, the objective tests) and then every member stepping onto his place, as the
// members' walk would bring them there. Counters: the CPU time of a frame, its share of
// the 16.68 ms frame, and the strides taken per frame.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ai/squads/Gps.h"
#include "ai/squads/GpsManager.h"
#include "ai/agent/GpsMemberController.h"
#include "ai/squads/ObjectiveController.h"
#include "ai/squads/ObjectiveManager.h"
#include "ai/squads/ObjectivePoint.h"
#include "ai/squads/ObjectivePointFields.h"
#include "ai/nav/PathfinderManager.h"
#include "ai/agent/SoldierAI.h"
#include "ai/squads/SquadBhv.h"
#include "bench/support/ThreadCpuTime.h"
#include "core/CRC32.h"
#include "core/GameTicks.h"
#include "core/Print.h"
#include "core/VOP.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/BSUtil.h"
#include "scriptobjects/PlacedTriggerFields.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/support/RecordTriggers.h"
#include "tools/writers/AreaNetworkWriter.h"
#include "tools/writers/NamesWithCrc.h"

namespace {

using namespace AI::Pathfinding;
namespace Point = AI::ObjectivePointField;
namespace Squad = AI::SquadDefinitionField;

constexpr int kSquads = 16;
constexpr int kMembers = 5;
constexpr double kFrameMilliseconds = 1000.0 * kSecondsPerTick;

class MemberBody : public SceneNode {};

struct Member {
  MemberBody body;
  SoldierAI agent;
};

uint32_t Crc(const std::string& name) { return ZQ::CRC32::CalcString(name.c_str()); }

// The demo level's network, its squads, their points and members.
class SquadScene {
 public:
  SquadScene() {
    VOP_startmemory();
    PRINT_setchannelstate(PRINT_CHANNEL_ALERT, false);
    ImportDemoNetwork();
    GpsManager::InitClass();
    AI::ObjectivePoint::InitClass();
    AI::ObjectiveManager::Instance().Init(kSquads);
    GpsManager::Instance().Init(kSquads);
    // Each squad's definition, then its two points (north A, south B).
    std::vector<testsupport::RecordTrigger> sources;
    for (int s = 0; s < kSquads; ++s) {
      // Each squad walks 30 units north and back.
      const std::string name = "Squad" + std::to_string(s);
      sources.push_back({"",
                         name,
                         {testsupport::IntField(Squad::kSquadId, static_cast<int32_t>(Crc(name))),
                          testsupport::IntField(Squad::kFirstPointId, static_cast<int32_t>(Crc(name + "A")))}});
      for (int p = 0; p < 2; ++p) {
        testsupport::RecordTrigger point{"",
                                         name + (p == 0 ? "A" : "B"),
                                         {testsupport::IntField(Point::kId, static_cast<int32_t>(Crc(name + (p == 0 ? "A" : "B")))),
                                          testsupport::IntField(Point::kNextId, static_cast<int32_t>(Crc(name + (p == 0 ? "B" : "A")))),
                                          testsupport::IntField(Point::kSquadId, static_cast<int32_t>(Crc(name))),
                                          testsupport::FloatField(Point::kSquadRadius, 4.0f),
                                          testsupport::FloatField(Point::kMicroObjectiveThreshold, 1.5f),
                                          testsupport::FloatField(Point::kEngagementDistance, 20.0f),
                                          testsupport::FloatField(Point::kBreakingDistance, 40.0f),
                                          testsupport::FloatField(PlacedTriggerField::kVolumeRadius, 3.0f)}};
        point.matrix.SetPos(SquadSouth(s) + CVector3(0.0f, p == 0 ? 30.0f : 0.0f, 0.0f));
        sources.push_back(std::move(point));
      }
    }
    m_triggers = std::make_unique<testsupport::RecordTriggers>(sources);
    if (!m_triggers->IsMade()) {
      std::fprintf(stderr, "Squads_bench: the squads' records were not made: %s\n", m_triggers->Error().c_str());
      std::abort();
    }
    const std::string pointClass = kestrel::tools::NameWithCrc("ObjectivePoint", Point::kClassKey);
    for (int s = 0; s < kSquads; ++s) {
      const CVector3 south = SquadSouth(s);
      const std::string name = "Squad" + std::to_string(s);
      GpsManager::Instance().CreateSquad(&(*m_triggers)[static_cast<size_t>(3 * s)]);
      for (int p = 0; p < 2; ++p) {
        TriggerObject& trigger = (*m_triggers)[static_cast<size_t>(3 * s + 1 + p)];
        BSObject* object = CreateBSObject(pointClass.c_str(), &trigger);
        trigger.SetBSObject(object);
        BSObjectTriggerEvent(object, ScriptEvent::kLevelStart, nullptr, nullptr);
      }
      for (int m = 0; m < kMembers; ++m) {
        m_members.push_back(std::make_unique<Member>());
        Member& member = *m_members.back();
        CMatrix place(true);
        place.SetPos(south + CVector3(static_cast<float>(m) - 2.0f, 0.0f, 0.0f));
        member.body.SetTMLocalToWorld(place);
        member.agent.SetTeam(s % 2 == 0 ? 1 : 2);
        member.agent.Init(&member.body, Crc(name), 0);
      }
    }
  }
  ~SquadScene() {
    m_members.clear();
    GpsManager::Instance().Shutdown();
    for (size_t i = 0; i < m_triggers->Count(); ++i) {
      if (i % 3 != 0) DestroyBSObject((*m_triggers)[i].GetBSObject());
    }
    m_triggers.reset();
    AI::ObjectiveManager::Instance().Shutdown();
    PathfinderManager::Instance()->Shutdown();
    VOP_free(m_block);
    PRINT_setchannelstate(PRINT_CHANNEL_ALERT, true);
  }
  SquadScene(const SquadScene&) = delete;
  SquadScene& operator=(const SquadScene&) = delete;

  // One frame: the squads' update, then the members on their places.
  void Frame() {
    GpsManager::Instance().Update(1.0f);
    for (const auto& member : m_members) {
      const GpsMemberController* controller = member->agent.GetSquadMemberController();
      if (controller == nullptr || !controller->IsMicroObjectiveSet()) continue;
      CVector3 place;
      controller->GetMicroObjective(place);
      CMatrix matrix(true);
      matrix.SetPos(place);
      member->body.SetTMLocalToWorld(matrix);
    }
  }
  // Strides taken so far by all squads: each anchor move restarts its clock.
  int CountMoves() const {
    int moves = 0;
    int index = 0;
    for (Gps* squad = GpsManager::Instance().GetNextSquad(index); squad != nullptr;
         squad = GpsManager::Instance().GetNextSquad(index)) {
      const auto* behavior = static_cast<const SquadBhv*>(squad->GetBehavior());
      if (behavior->GetTimeSinceLastMove() == 0.0f) ++moves;
    }
    return moves;
  }
  bool Ready() const { return GpsManager::Instance().GetCount() == kSquads; }

 private:
  // Where a squad starts: two rows of eight in the north rooms.
  static CVector3 SquadSouth(int s) {
    return CVector3(-120.0f + 30.0f * static_cast<float>(s % 8), s < 8 ? 35.0f : 38.0f, 0.0f);
  }
  void ImportDemoNetwork() {
    std::ifstream file(KESTREL_SOURCE_DIR "/demo/data/2/2_1/areas.txt");
    std::stringstream text;
    text << file.rdbuf();
    kestrel::tools::AreaNetworkSource source;
    std::string error;
    std::vector<uint8_t> bytes;
    if (!kestrel::tools::ParseAreaNetworkSource(text.str(), source, error) ||
        !kestrel::tools::WriteAreaNetworkBlock(source, bytes, error))
      return;
    PathfinderManager::Instance()->Init();
    m_block = VOP_alloc("bench network", static_cast<int32_t>(bytes.size()), 0);
    std::memcpy(m_block, bytes.data(), bytes.size());
    PathfinderManager::Instance()->ImportAreaPathNodeNetwork(static_cast<BPDHeader*>(m_block),
                                                             static_cast<uint32_t>(bytes.size()), "demo network");
  }

  void* m_block = nullptr;
  std::unique_ptr<testsupport::RecordTriggers> m_triggers;
  std::vector<std::unique_ptr<Member>> m_members;
};

using kestrel::bench::ThreadCpuMilliseconds;

void BM_SquadsFrame(benchmark::State& state) {
  SquadScene scene;
  if (!scene.Ready()) {
    state.SkipWithError("the squads were not made");
    return;
  }
  int64_t frames = 0, moves = 0;
  const double start = ThreadCpuMilliseconds();
  for (auto _ : state) {
    scene.Frame();
    moves += scene.CountMoves();
    ++frames;
  }
  const double perFrame = (ThreadCpuMilliseconds() - start) / static_cast<double>(frames);
  state.counters["frame_ms"] = perFrame;
  state.counters["frame_share_pct"] = 100.0 * perFrame / kFrameMilliseconds;
  state.counters["strides_per_frame"] = static_cast<double>(moves) / static_cast<double>(frames);
}
BENCHMARK(BM_SquadsFrame)->Iterations(3000);

}  // namespace
