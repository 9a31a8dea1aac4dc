// The vehicle crews' think per frame at the vehicles' capacities: BM_VehicleCrews begins
// level 2_1 of the demo disc (the game started on the disc, the level loaded, the player
// at the level's start), then makes its vehicles again from the level's own placed
// properties until 8 tanks (the Axis tank's property, revealed: its crew joins the
// Axis tank squad, whose post follows the player, and weighs the level's vehicle
// tactics; its hull is driven by the physics on its treads) and 3 jeeps (the player's
// jeep's property) stand in it, each copy 12 units west of the last. Each iteration is one frame of the
// game's frame loop (update, draw, the wait for the screen); what is measured is the
// CPU time of the 11 crews' updates in it: their targeting with its sight rays, the
// squad's place, the choice of a tactic, the drive legs and the guns. Counters: that
// time per frame, its share of the 16.68 ms frame, the crews, and the vehicles that
// moved over the frame.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/support/BenchMain.h"
#include "bench/support/ThreadCpuTime.h"
#include "core/GameTicks.h"
#include "core/Vesk.h"
#include "game/IEvent.h"
#include "platform/dvd/DVD.h"
#include "platform/gx/CommandProcessor.h"
#include "platform/gx/GpuPipeline.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/TriggerObject.h"
#include "tools/gfxview/LevelView.h"
#include "vehicles/CVehicle.h"
#include "vehicles/VehicleFactory.h"
#include "vehicles/VehicleSteps.h"

namespace {

using kestrel::bench::ThreadCpuMilliseconds;

constexpr int kTanks = VehicleFactory::kTreadedSlots;
constexpr int kJeeps = VehicleFactory::kWheeledSlots;
constexpr double kFrameMilliseconds = 1000.0 * kSecondsPerTick;
// Frames run before measuring: the crews join their squad and settle into a tactic.
constexpr int kSettleFrames = 120;
constexpr float kSpacing = 12.0f;

double g_crewMilliseconds = 0.0;
bool g_measuring = false;
IVehicleAgent* (*g_makeCrew)(CVehicle&) = nullptr;

// A vehicle's crew whose updates are timed; everything else is the crew's own.
class TimedCrew : public IVehicleAgent {
 public:
  explicit TimedCrew(IVehicleAgent* crew) : m_crew(crew) {}
  ~TimedCrew() override { delete m_crew; }
  TimedCrew(const TimedCrew&) = delete;
  TimedCrew& operator=(const TimedCrew&) = delete;
  void Init() override { m_crew->Init(); }
  void Update(float ticks) override {
    const double start = g_measuring ? ThreadCpuMilliseconds() : 0.0;
    m_crew->Update(ticks);
    if (g_measuring) g_crewMilliseconds += ThreadCpuMilliseconds() - start;
  }
  int32_t GetTeam() const override { return m_crew->GetTeam(); }
  void VehicleDied() override { m_crew->VehicleDied(); }
  void* AsKind(const SceneNodeKind& kind) override { return m_crew->AsKind(kind); }

 private:
  IVehicleAgent* m_crew;
};

IVehicleAgent* MakeTimedCrew(CVehicle& vehicle) {
  IVehicleAgent* crew = g_makeCrew != nullptr ? g_makeCrew(vehicle) : nullptr;
  return crew != nullptr ? new TimedCrew(crew) : nullptr;
}

TriggerObject* TriggerNamed(const char* name) {
  for (TriggerObject* const* trigger = GetTriggersBegin(); trigger != GetTriggersEnd(); ++trigger) {
    if (*trigger != nullptr && std::string((*trigger)->GetName()) == name) return *trigger;
  }
  return nullptr;
}

std::vector<CVehicle*> g_vehicles;

// Copies of the property's vehicle in its kind's pool, in a row west from its place,
// each revealed (a parked one comes into play).
std::string MakeCopies(GameObjectFactory& pool, const char* property, int count) {
  TriggerObject* trigger = TriggerNamed(property);
  if (trigger == nullptr) return std::string("level 2_1 has no placed vehicle ") + property;
  for (int i = 0; i < count; ++i) {
    CVehicle* vehicle = VehicleFactory::CreateVehicle(pool, trigger);
    if (vehicle == nullptr) return std::string("no vehicle made from ") + property;
    SimpleEvent reveal(ScriptMessage::kActivate);
    vehicle->HandleEventOrMessage(reveal);
    CMatrix at = vehicle->GetTMLocalToWorld();
    CVector3 position = at.GetPos();
    position.x -= kSpacing * static_cast<float>(i);
    at.SetPos(position);
    vehicle->SetTMLocalToWorld(at);
    vehicle->GetCollisionInstance().SetTransform(at);
    g_vehicles.push_back(vehicle);
  }
  return std::string();
}

// The level begun with its 11 vehicles, once; the error, if any.
const std::string& BeginVehicleLevel() {
  static kestrel::gx::EmbeddedFrameBuffer buffer;
  static kestrel::gx::GpuPipeline pipeline(buffer, 1);
  static const std::string error = [] {
    DVDSetDiscFolderForTest(KESTREL_DEMO_DISC);
    kestrel::gx::SetCommandSink(&pipeline);
    std::string message;
    const bool begun = gfxview::BeginLevel(&message);
    kestrel::bench::g_endProgram = VESK_restore;  // the exit chain, as the program's end runs it
    if (!begun) return message;
    gfxview::PlaceView({0.0f, -20.0f, 0.0f, 0.0f, 0.0f});
    // The level's own vehicles go; every vehicle is made again with a timed crew.
    g_makeCrew = kestrel::vehicles::g_steps.makeVehicleAgent;
    if (g_makeCrew == nullptr) return std::string("the AI installed no vehicle crews");
    kestrel::vehicles::g_steps.makeVehicleAgent = &MakeTimedCrew;
    VehicleFactory::Reset();
    CVehicle::Reset();
    std::string made = MakeCopies(VehicleFactory::GetTreadedPool(), "AxisTank", kTanks);
    if (made.empty()) made = MakeCopies(VehicleFactory::GetWheeledPool(), "PlayerJeep", kJeeps);
    return made;
  }();
  return error;
}

void BM_VehicleCrews(benchmark::State& state) {
  if (!BeginVehicleLevel().empty()) {
    state.SkipWithError(BeginVehicleLevel().c_str());
    return;
  }
  for (int frame = 0; frame < kSettleFrames; ++frame) gfxview::RunLevelFrame();
  int64_t moving = 0, frames = 0;
  std::vector<CVector3> last;
  for (const CVehicle* vehicle : g_vehicles) last.push_back(vehicle->GetPosition());
  g_crewMilliseconds = 0.0;
  for (auto _ : state) {
    g_measuring = true;
    gfxview::RunLevelFrame();
    g_measuring = false;
    state.PauseTiming();
    for (size_t i = 0; i < g_vehicles.size(); ++i) {
      const CVector3 now = g_vehicles[i]->GetPosition();
      if (now.DistanceSquaredXY(last[i]) > 1.0e-4f) ++moving;
      last[i] = now;
    }
    state.ResumeTiming();
    ++frames;
  }
  const double perFrame = static_cast<double>(frames);
  const double milliseconds = g_crewMilliseconds / perFrame;
  state.counters["crews_cpu_ms_per_frame"] = milliseconds;
  state.counters["share_of_16.68ms"] = milliseconds / kFrameMilliseconds;
  state.counters["crews"] = static_cast<double>(g_vehicles.size());
  state.counters["moving"] = static_cast<double>(moving) / perFrame;
}
BENCHMARK(BM_VehicleCrews)->Unit(benchmark::kMillisecond)->Iterations(600);

}  // namespace
