// The script-chosen animation: the rig type each archetype rides on, the rig found in
// the rig collection of the object a soldier is attached to (none when free, on the
// scene root, or when its rig is held), and the evaluation: the seat taken first (that
// evaluation answers false), then the step a request names queued once as a cinematic at the seat,
// the request left with the played marker, and nothing more until another step is
// named.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/tactics/AnimationTactic.h"
#include "ai/tactics/CCinematicAction.h"
#include "ai/tactics/CreativeManager.h"
#include "ai/rigs/IRigCollection.h"
#include "ai/rigs/RigManager.h"
#include "ai/agent/SoldierAI.h"
#include "ai/agent/TacticManager.h"
#include "scene/CScene.h"
#include "scene/SceneNode.h"
#include "scriptobjects/BSObject.h"
#include "tests/ai/PointFixture.h"

namespace animation_tactic_test {
namespace {

using AI::Creative::AnimationTactic;
using AI::RuntimeRig::IRigCollection;
using AI::RuntimeRig::IRigInstance;
using kestrel::tools::LevelStreamId;

TEST(AnimationTacticRegistry, TheTacticIsKnownByItsNameAndEachArchetypeRidesItsRigType) {
  ASSERT_TRUE(AI::Creative::Manager::InitClass());
  AnimationTactic* tactic = AnimationTactic::GetInstance();
  EXPECT_EQ(TacticManager::GetTacticByCRC(0xB9D676B0), tactic);
  EXPECT_STREQ(tactic->GetName(), "Tactic:AnimationTactic");
  EXPECT_TRUE(tactic->IsInterruptible(nullptr));
  struct Case {
    uint32_t archetype;
    uint32_t rigType;
  };
  for (const Case& c : {Case{0xFA3C5C2A, 0x8BB1045A}, Case{0x15165E3E, 0xBA779CD6}, Case{0x12345678, 0x12345678},
                        Case{0x8BB1045A, 0x8BB1045A}}) {
    EXPECT_EQ(AnimationTactic::RigTypeOfArchetype(c.archetype), c.rigType) << std::hex << c.archetype;
  }
}

// The soldier's node: his script object is a placed record naming his archetype.
class RiderNode : public SceneNode {
 public:
  BSObject* GetScriptObject() const override { return script; }
  BSObject* script = nullptr;
};

constexpr uint32_t kArchetypeField = 0x1234ABCD;

// A cart's collection with a bench seat and a rider's seat (the rider archetype's
// type), and a soldier of that archetype.
class CartRider : public navtest::PointFixture {
 protected:
  void SetUp() override {
    PointFixture::SetUp();
    LoadPoints({"rigdefinition Bench type=Bench radius=1", "rigdefinition Seat type=Rider radius=1 package0=RiderSteps",
                "rigcollection Cart radius=2 count=2", "rigtemplate CartBench Bench Cart 0 1 0.6 0",
                "rigtemplate CartSeat Seat Cart 0 -1 0.6 0"},
               {"RiderRecord ICSPoint 50 50 0 0 RuntimeRig=text:Bench 0x1234ABCD=text:Rider"});
    TriggerObject* record = Trigger("RiderRecord");
    ASSERT_NE(record, nullptr);
    m_node.script = record->GetBSObject();
    m_agent.Init(&m_node, 0, kArchetypeField);
    ASSERT_EQ(m_agent.GetArchetypeId(), LevelStreamId("Rider"));
    m_cart = Rigs().CreateCollection(LevelStreamId("Cart"));
    ASSERT_NE(m_cart, nullptr);
    ASSERT_NE(m_cart->GetSceneNode(), nullptr);
    for (IRigInstance* rig = m_cart->GetFirstRig(); rig != nullptr; rig = m_cart->GetNextRig(rig)) {
      if (rig->GetType() == LevelStreamId("Rider")) m_seat = rig;
    }
    ASSERT_NE(m_seat, nullptr);
  }
  void TearDown() override {
    m_agent.Actions().ClearActionList();
    m_agent.GetRigController().DestroyCurrentRig();
    m_other.DestroyCurrentRig();
    if (m_seat != nullptr && m_seat->GetLockedBy() != nullptr) m_seat->GetLockedBy()->UnLockRig(m_seat);
    m_node.Detach();
    m_agent.LeaveSquad();
    m_agent.GetRigController().DestroySpecialRigs();
    PointFixture::TearDown();
  }
  void Ride(SceneNode& parent) {
    CScene::g_scene.Attach(m_node, parent, InheritFromParent::All, KeepTransform::Local, CMatrix(true));
  }
  void Request(uint32_t first, uint32_t second) {
    m_agent.SetRequestWord(0, first);
    m_agent.SetRequestWord(1, second);
  }

  RiderNode m_node;
  SoldierAI m_agent;
  AI::RuntimeRig::RigController m_other;
  IRigCollection* m_cart = nullptr;
  IRigInstance* m_seat = nullptr;
};

TEST_F(CartRider, OnlyASoldierOnAnObjectWithAFreeRigOfHisTypeFindsOne) {
  IRigInstance* found = nullptr;
  EXPECT_FALSE(AnimationTactic::SearchRig(&m_agent, found)) << "a free soldier";
  CScene::g_scene.Add(m_node, nullptr);
  ASSERT_EQ(m_node.GetParent(), &CScene::g_scene.GetRoot());
  EXPECT_FALSE(AnimationTactic::SearchRig(&m_agent, found)) << "on the scene root";
  SceneNode plain;
  CScene::g_scene.Add(plain, nullptr);
  Ride(plain);
  EXPECT_FALSE(AnimationTactic::SearchRig(&m_agent, found)) << "on an object without rigs";
  Ride(*m_cart->GetSceneNode());
  ASSERT_TRUE(AnimationTactic::SearchRig(&m_agent, found));
  EXPECT_EQ(found, m_seat) << "his archetype's seat, not the bench";
  m_other.LockRig(m_seat);
  EXPECT_FALSE(AnimationTactic::SearchRig(&m_agent, found)) << "a seat someone holds";
  EXPECT_EQ(found, nullptr);
  m_other.UnLockRig(m_seat);
  m_node.Detach();
  plain.Detach();
}

TEST_F(CartRider, TheSeatIsTakenFirstThenEachNamedStepIsPlayedOnce) {
  AnimationTactic& tactic = *AnimationTactic::GetInstance();
  Ride(*m_cart->GetSceneNode());
  EXPECT_FALSE(tactic.Eval(&m_agent)) << "taking the seat is not yet an answer";
  EXPECT_EQ(m_agent.GetRigController().GetRig(), m_seat);
  EXPECT_EQ(m_seat->GetLockedBy(), &m_agent.GetRigController());
  // No step named: he sits on.
  EXPECT_TRUE(tactic.Eval(&m_agent));
  EXPECT_EQ(m_agent.Actions().GetNumActions(), 0);
  Request(0x18120B04, LevelStreamId("DUCK"));
  EXPECT_TRUE(tactic.Eval(&m_agent)) << "another tactic's request";
  EXPECT_EQ(m_agent.Actions().GetNumActions(), 0);
  struct Case {
    uint32_t named;   // the request's state before the evaluation
    int queued;       // cinematics in the queue after it
  };
  for (const Case& c : {Case{LevelStreamId("DUCK"), 1}, Case{AnimationTactic::kPlayedMarker, 1},
                        Case{LevelStreamId("WATCH"), 2}}) {
    Request(AnimationTactic::kRegistryKey, c.named);
    m_agent.SetRequestByte(3);
    EXPECT_TRUE(tactic.Eval(&m_agent)) << std::hex << c.named;
    ASSERT_EQ(m_agent.Actions().GetNumActions(), c.queued) << std::hex << c.named;
    const AIAction* last = m_agent.Actions().GetLastAction();
    EXPECT_EQ(last->GetType(), CCinematicAction::kType);
    if (c.named != AnimationTactic::kPlayedMarker) {
      EXPECT_EQ(last->GetProtocol(), c.named);
      EXPECT_EQ(last->GetAnimPackage(), LevelStreamId("RiderSteps"));
      EXPECT_EQ(m_agent.GetRequestByte(), 0);
    }
    EXPECT_EQ(m_agent.GetRequestWord(0), AnimationTactic::kRegistryKey);
    EXPECT_EQ(m_agent.GetRequestWord(1), AnimationTactic::kPlayedMarker);
    EXPECT_EQ(m_agent.GetRigController().GetRig(), m_seat) << "he stays on the seat";
  }
  m_node.Detach();
}

}  // namespace
}  // namespace animation_tactic_test
