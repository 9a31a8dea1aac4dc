// The scripting runtime's hot loops.
// BM_ProximityUpdate/N: one frame of the proximity step for N trackers walking back and
// forth through 64 sphere volumes laid out along x in a tree of 8 leaves, each tracker
// moving 0.5 units a frame (so every one is tested every frame).
// BM_GroupZeroDelivery: one group-0 message reaching 2,000 receivers.
// BM_CheckpointStoreRestore: a checkpoint of 2,048 checkpointable script objects
// stored and restored.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/CRC32.h"
#include "core/Print.h"
#include "core/VOP.h"
#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "game/EventReceivers.h"
#include "game/ICheckpointable.h"
#include "game/SCoreGameSettings.h"
#include "scene/SceneNode.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/BSUtil.h"
#include "scriptobjects/PlacedTriggers.h"
#include "scriptobjects/ProximityManagement.h"
#include "scriptobjects/ProximityTracker.h"
#include "scriptobjects/ProximityTree.h"
#include "tests/support/PlacedObjectsData.h"

namespace {

// kLeaves has to be a power of two, because StripTree numbers its nodes as a full binary tree, and
// kVolumes a multiple of it. With 64 volumes, 8 leaves and a spacing of 4, a leaf holds 8 volumes
// and is 32 units wide.
constexpr int kVolumes = 64;
constexpr int kLeaves = 8;
constexpr float kSpacing = 4.0f;

// Handler of the BenchVolume class: it does no work of its own, so the frame's time stays with the
// proximity code.
bool Quiet(BSObject*, uint32_t, BSObjectCallbackMsg, void*) { return true; }

// Eight leaves side by side along x, each listing the eight volumes it holds.
class StripTree : public IProximityTree {
 public:
  int32_t GetRoot() const override { return 0; }
  // Node 0 .. 6 split (a balanced tree over the leaves 7 .. 14).
  bool IsLeaf(int32_t node) const override { return node >= kLeaves - 1; }
  int GetAxis(int32_t) const override { return 0; }
  float GetSplit(int32_t node) const override {
    // The leaves under a node span [first, last]; it splits in the middle.
    int first = node;
    int last = node;
    // Going down the left and right edges reaches the first and last leaf under the node in the
    // same number of steps, so testing first alone is enough.
    while (!IsLeaf(first)) {
      first = 2 * first + 1;
      last = 2 * last + 2;
    }
    // For the root, first is 7 and last is 14, so middleLeaf is 22 / 2 - 7 = 4 and the split is 4
    // * 32 - 2 = 126, halfway between volume 31 at x = 124 and volume 32 at x = 128. Half a
    // spacing is taken off so that no split cuts through a sphere of radius 1.5.
    const int middleLeaf = (first + last + 1) / 2 - (kLeaves - 1);
    return static_cast<float>(middleLeaf) * kSpacing * kVolumes / kLeaves - kSpacing / 2.0f;
  }
  int32_t GetChild(int32_t node, int which) const override { return 2 * node + 1 + which; }
  // Only x is compared, and both ends count as inside: x = 30 lies in leaf 7 (-2 to 30) and in
  // leaf 8 (30 to 62).
  bool LeafContains(int32_t leaf, const CVector3& p) const override {
    const float low = static_cast<float>(leaf - (kLeaves - 1)) * kSpacing * kVolumes / kLeaves - kSpacing / 2.0f;
    return p.x >= low && p.x <= low + kSpacing * kVolumes / kLeaves;
  }
  uint32_t GetNumEntries(int32_t) const override { return kVolumes / kLeaves; }
  // Entries run on from leaf to leaf in the order ProximityScene adds its volumes: leaf 9, index 3
  // gives 2 * 8 + 3 = 19.
  uint16_t GetEntry(int32_t leaf, uint32_t index) const override {
    return static_cast<uint16_t>((leaf - (kLeaves - 1)) * (kVolumes / kLeaves) + static_cast<int>(index));
  }
};

// Sets up process-wide proximity state in its constructor and takes it down in its destructor, so
// two scenes must not be alive at once.
class ProximityScene {
 public:
  explicit ProximityScene(int trackers) {
    VOP_startmemory();
    PRINT_setchannelstate(PRINT_CHANNEL_ALERT, false);
    PlacedTriggers::InitClass();
    for (int i = 0; i < kVolumes; ++i) {
      m_objects.Add("Volume" + std::to_string(i), "BenchVolume",
                    {std::to_string(static_cast<float>(i) * kSpacing), "0", "0", "0", "VolumeShape=int:0",
                     "VolumeRadius=float:1.5"});
    }
    if (!m_objects.Load()) std::fprintf(stderr, "the bench's placed objects: %s\n", m_objects.Error().c_str());
    PlacedTriggers::CreateScriptObjects();
    SetProximityTree(&m_tree);
    m_count = trackers;
    m_nodes = std::make_unique<SceneNode[]>(static_cast<size_t>(trackers));
    m_trackers = std::make_unique<ProximityTracker[]>(static_cast<size_t>(trackers));
    for (int i = 0; i < trackers; ++i) {
      // Positions repeat after 250 trackers, so with 500 of them two start at each whole x from 0
      // to 249.
      m_nodes[i].SetPosition(CVector3(static_cast<float>(i % 250), 0.0f, 0.0f));
      m_trackers[i].Set(&m_nodes[i], ProximityTracker::kNpc);
      RegisterProximityTracker(&m_trackers[i]);
    }
  }
  ~ProximityScene() {
    // The proximity code was handed the addresses of the trackers and of m_tree, so both are
    // withdrawn before the trackers are freed and the members destroyed.
    ResetProximityManagement();
    SetProximityTree(nullptr);
    m_trackers.reset();
    PlacedTriggers::Shutdown();
    PRINT_setchannelstate(PRINT_CHANNEL_ALERT, true);
  }
  ProximityScene(const ProximityScene&) = delete;
  ProximityScene& operator=(const ProximityScene&) = delete;

  void Frame() {
    ++m_frame;
    // Frames 1 to 199 go forward and 200 to 399 back, so a tracker's offset from its start swings
    // between 99.5 and -0.5. Those that start furthest along walk past the last leaf's end at 254
    // and back.
    const float step = (m_frame / 200) % 2 == 0 ? 0.5f : -0.5f;
    for (int i = 0; i < m_count; ++i) {
      CVector3 position = m_nodes[i].GetPosition();
      position.x += step;
      m_nodes[i].SetPosition(position);
    }
    UpdateProximityTriggerStatus();
  }

 private:
  // As a member it is built before the constructor's body runs, so the class exists by the time
  // the volumes naming BenchVolume are loaded and created.
  BSObjectClassInfo m_class{ZQ::CRC32::CalcString("BenchVolume"), &Quiet, BSObject::kScriptObject};
  testsupport::PlacedObjectsData m_objects;
  StripTree m_tree;
  int m_count = 0;
  // Declared before m_trackers so that the nodes outlive the trackers pointing at them.
  std::unique_ptr<SceneNode[]> m_nodes;
  std::unique_ptr<ProximityTracker[]> m_trackers;
  int m_frame = 0;
};

void BM_ProximityUpdate(benchmark::State& state) {
  ProximityScene scene(static_cast<int>(state.range(0)));
  for (auto _ : state) scene.Frame();
  // Counted per tracker, so the rates for 100 and 500 trackers can be compared directly.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ProximityUpdate)->Arg(100)->Arg(500);

class Listener : public IEventReceiver {
 public:
  bool HandleEventOrMessage(IEvent&) override {
    ++heard;
    return true;
  }
  int heard = 0;
};

void BM_GroupZeroDelivery(benchmark::State& state) {
  VOP_startmemory();
  constexpr int kReceivers = 2000;
  // Each listener has its own allocation, so the reference given to EventReceivers::Add stays good
  // while the vector grows.
  std::vector<std::unique_ptr<Listener>> listeners;
  for (int i = 0; i < kReceivers; ++i) {
    listeners.push_back(std::make_unique<Listener>());
    EventReceivers::Add(*listeners.back());
  }
  for (auto _ : state) BSSendMessageToGroup(0, 0x1234, nullptr, nullptr, nullptr, nullptr);
  state.SetItemsProcessed(state.iterations() * kReceivers);
  // The listeners die with this function, so each is taken off the receiver list first.
  for (auto& listener : listeners) EventReceivers::Remove(*listener);
}
BENCHMARK(BM_GroupZeroDelivery);

// A checkpointable object with a state word and a flag, as the trigger classes write.
class Saved : public ICheckpointable {
 public:
  static constexpr uint32_t kHandler = 0xBE7C4001;
  explicit Saved(int index) : m_index(index) {}
  // Writes the command first, then the state word and the flag. RestoreState is handed the command
  // and reads only the two values after it, so order and widths must match in both.
  void SaveState() override {
    Command command{kHandler, m_index};
    command.SerializeValue(g_GameSettings);
    g_GameSettings.SerializeValue(m_state, 32);
    g_GameSettings.SerializeValue(m_flag);
  }
  void RestoreState(const Command&) override {
    g_GameSettings.SerializeValue(m_state, 32);
    g_GameSettings.SerializeValue(m_flag);
  }
  static std::vector<std::unique_ptr<Saved>>* s_all;
  // Turns a stored index back into its object. This works because objects are pushed in index
  // order; a negative or too large index, or no list set, gives null.
  static ICheckpointable* Find(int32_t index) {
    return s_all != nullptr && index >= 0 && static_cast<size_t>(index) < s_all->size()
               ? (*s_all)[static_cast<size_t>(index)].get()
               : nullptr;
  }

 private:
  int m_index;
  int m_state = 2;
  bool m_flag = true;
};
std::vector<std::unique_ptr<Saved>>* Saved::s_all = nullptr;

SCoreGameSettings g_core;

void BM_CheckpointStoreRestore(benchmark::State& state) {
  VOP_startmemory();
  PRINT_setchannelstate(PRINT_CHANNEL_ALERT, false);
  SCoreGameSettings* savedCore = g_GameSettings.GetCoreSettings();
  g_GameSettings.AttachCoreSettings(&g_core);
  g_core.TotalReset();
  // Each run starts with a new manager, created before the objects and destroyed after they are
  // cleared.
  CheckpointMgr::DestroyForTests();
  CheckpointMgr::InitClass();
  CheckpointMgr::RegisterRestoreHandler(Saved::kHandler, &Saved::Find);
  // The manager keeps 2,000 objects; the 48 past them are refused, as a level's would be.
  constexpr int kObjects = 2048;
  std::vector<std::unique_ptr<Saved>> objects;
  Saved::s_all = &objects;
  for (int i = 0; i < kObjects; ++i) objects.push_back(std::make_unique<Saved>(i));
  for (auto _ : state) {
    CheckpointMgr::GetSingleton()->StoreCheckpoint();
    benchmark::DoNotOptimize(CheckpointMgr::GetSingleton()->RestoreCheckpoint());
  }
  // Uses the manager's own count, since the refused objects are neither stored nor restored; it is
  // read before the objects are cleared.
  state.SetItemsProcessed(state.iterations() * CheckpointMgr::GetSingleton()->GetObjectCount());
  objects.clear();
  Saved::s_all = nullptr;
  CheckpointMgr::DestroyForTests();
  g_GameSettings.AttachCoreSettings(savedCore);
  PRINT_setchannelstate(PRINT_CHANNEL_ALERT, true);
}
BENCHMARK(BM_CheckpointStoreRestore);

}  // namespace
