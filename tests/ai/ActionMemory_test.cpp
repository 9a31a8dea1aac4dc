// Where queued actions live: every kind of action is made in the game's memory (the
// console arena, through the allocator front end) and gives it all back when the queue
// lets it go; with that memory used up no action is made (the constructor never runs,
// the allocator says so), the queue refuses the missing action and stays as it was,
// and the memory comes back as the queued actions finish.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "ai/agent/AIActionList.h"
#include "ai/agent/CAIDAction.h"
#include "ai/tactics/CCinematicAction.h"
#include "ai/agent/CLocomotionAction.h"
#include "ai/agent/CStationaryAction.h"
#include "ai/agent/FireActions.h"
#include "core/MemoryLibrary.h"
#include "core/VOP.h"
#include "platform/arena/ConsoleArena.h"
#include "tests/core/PrivateHeap.h"

namespace action_memory_test {
namespace {

// What the front end has handed out: blocks of the small pools and bytes of the heap
// that serves class 0.
struct MemoryInUse {
  uint32_t poolBlocks = 0;
  int32_t heapFree = 0;
  bool operator==(const MemoryInUse&) const = default;
  friend void PrintTo(const MemoryInUse& use, std::ostream* out) {
    *out << use.poolBlocks << " pool blocks, " << use.heapFree << " heap bytes free";
  }
};

MemoryInUse TakeMemoryInUse() {
  MemoryInUse use;
  for (const MemPool& pool : g_smallPool) use.poolBlocks += pool.UsedCount();
  use.heapFree = MEM_totalunused(0);
  return use;
}

TEST(ActionMemory, EveryKindOfActionLivesInTheGameMemoryAndGivesItBackWhenLetGo) {
  struct Case {
    const char* kind;
    std::function<std::unique_ptr<AIAction>()> make;
  };
  const Case cases[] = {
      {"stationary", [] { return std::make_unique<CStationaryAction>(); }},
      {"cinematic", [] { return std::make_unique<CCinematicAction>(); }},
      {"locomotion", [] { return std::make_unique<CLocomotionAction>(CLocomotionAction::WayPoints{CVector3(1, 2, 0)}); }},
      {"burst", [] { return std::make_unique<CFireAction>(3, 0); }},
      {"fire on the move", [] { return std::make_unique<CLocomotionFireAction>(); }},
      {"weapon chore", [] { return std::make_unique<CWeaponAction>(CWeaponAction::kReload); }},
      {"voice call", [] { return std::make_unique<CAIDAction>(0); }},
  };
  VOP_startmemory();
  for (const Case& c : cases) {
    AIActionList queue;
    const MemoryInUse before = TakeMemoryInUse();
    std::unique_ptr<AIAction> action = c.make();
    ASSERT_NE(action, nullptr) << c.kind;
    EXPECT_TRUE(kestrel::InConsoleArena(action.get())) << c.kind;
    EXPECT_NE(TakeMemoryInUse(), before) << c.kind;
    ASSERT_TRUE(queue.AddAction(c.make()));
    ASSERT_TRUE(queue.AddLinkedAction(std::move(action)));
    queue.ClearActionList();
    EXPECT_EQ(TakeMemoryInUse(), before) << c.kind << ": the action and its chain go back";
  }
}

// An action too big for the small pools, so that its memory comes from the heap the
// front end is pointed at; it records its making in a shared count and ends after one
// run.
class BulkyAction : public AIAction {
 public:
  explicit BulkyAction(int& made) { ++made; }
  uint32_t GetType() const override { return ActionTypeCode("BULK"); }
  bool Run(float, SoldierAI*) override { return false; }

 private:
  uint8_t m_payload[1000] = {};
};
static_assert(sizeof(BulkyAction) > kSmallBlockLimit);

// Points the front end at a heap for the scope.
class FrontEndHeap {
 public:
  explicit FrontEndHeap(int id) : m_previous(VOP_setclassid(id)) {}
  ~FrontEndHeap() { VOP_setclassid(m_previous); }
  FrontEndHeap(const FrontEndHeap&) = delete;
  FrontEndHeap& operator=(const FrontEndHeap&) = delete;

 private:
  int32_t m_previous;
};

TEST(ActionMemory, WithTheMemoryUsedUpNoActionIsMadeAndTheQueueKeepsWhatItHas) {
  VOP_startmemory();
  PrivateHeap heap(6 * 1024);
  const int32_t freeAtStart = MEM_totalunused(heap.id());
  AIActionList queue;
  int made = 0;
  {
    FrontEndHeap use(heap.id());
    std::unique_ptr<BulkyAction> action;
    testing::internal::CaptureStdout();
    while ((action = std::make_unique<BulkyAction>(made)) != nullptr && queue.GetNumActions() < 10) {
      queue.AddAction(std::move(action));
    }
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_EQ(action, nullptr) << "ten bulky actions do not fit the heap";
    EXPECT_EQ(queue.GetNumActions(), made) << "every action made was queued";
    ASSERT_GT(queue.GetNumActions(), 0);
    EXPECT_NE(printed.find("MEMORY ALLOCATION ERROR"), std::string::npos) << printed;
    EXPECT_FALSE(queue.AddAction(std::move(action)));
    EXPECT_FALSE(queue.AddLinkedAction(std::make_unique<BulkyAction>(made)));
    EXPECT_EQ(made, queue.GetNumActions()) << "no action is made without memory";
    EXPECT_TRUE(queue.GetLastAction()->GetLinkedAction() == nullptr) << "nothing was linked";
  }
  // Each queued action ends after its one run and gives its memory back.
  const int queued = queue.GetNumActions();
  for (int frame = 0; frame < queued; ++frame) queue.RunAction(1.0f, nullptr);
  EXPECT_EQ(queue.GetNumActions(), 0);
  EXPECT_EQ(MEM_totalunused(heap.id()), freeAtStart);
  FrontEndHeap use(heap.id());
  EXPECT_TRUE(queue.AddAction(std::make_unique<BulkyAction>(made))) << "the memory serves again";
  queue.ClearActionList();
}

}  // namespace
}  // namespace action_memory_test
