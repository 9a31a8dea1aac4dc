// A hit agent flinches at its hit-reaction rig, unblended, unless the action under way
// plays hits itself (the hit mark then stays); a rig without a package plays the
// soldier's own hit reaction.

#include <memory>
#include <string>
#include <vector>

#include "ai/agent/AIActionList.h"
#include "ai/agent/CStationaryAction.h"
#include "ai/agent/SoldierAI.h"
#include "ai/tactics/TacticHitReaction.h"
#include "anim/SoldierAnimationController.h"
#include "scene/SceneNode.h"
#include "tests/ai/TargetFixture.h"
#include "tests/ai/RigFixture.h"

namespace hit_reaction_test {
namespace {

using namespace navtest;

// A soldier is given a hit mark or a damage interrupt, and his action list shows the outcome.
// Start must run first in each test: it imports the floor, loads one hit-reaction rig definition
// and initialises the agent on his node. TacticHitReaction::Eval then weighs the mark against the
// action under way and, when it reacts, appends a stationary action carrying protocol, package and
// rig. The interrupt check works the other way and empties the list. The small action classes only
// supply the answers these decisions ask for.
class AgentNode : public SceneNode {};

// An action under way that may play hits itself.
class BusyAction : public AIAction {
 public:
  explicit BusyAction(bool handlesHits) : m_handlesHits(handlesHits) {}
  uint32_t GetType() const override { return ActionTypeCode("BUSY"); }
  bool Run(float, SoldierAI*) override { return true; }
  bool CanHandleHitReactions() const override { return m_handlesHits; }

 private:
  bool m_handlesHits;
};

// An action under way of a protocol.
class ProtocolAction : public AIAction {
 public:
  explicit ProtocolAction(uint32_t protocol) : m_protocol(protocol) {}
  uint32_t GetType() const override { return ActionTypeCode("PROT"); }
  uint32_t GetProtocol() const override { return m_protocol; }
  bool Run(float, SoldierAI*) override { return true; }

 private:
  uint32_t m_protocol;
};

class HitReaction : public RigFixture {
 protected:
  // Called by each test rather than from SetUp, because the definition differs: one names a
  // package, the others do not.
  void Start(const char* hitReactionDefinition) {
    ASSERT_TRUE(Import(Floor()));
    LoadRigs({hitReactionDefinition});
    m_agent.Init(&m_node, 0, 0);
  }
  void TearDown() override {
    // The actions go first because a queued flinch refers to the hit-reaction rig. The rigs go
    // next, before the base fixture is torn down.
    m_agent.Actions().ClearActionList();
    m_agent.GetRigController().DestroyCurrentRig();
    m_agent.GetRigController().DestroySpecialRigs();
    RigFixture::TearDown();
  }

  // Declared before the agent, so it is destroyed after the agent that was initialised on it.
  AgentNode m_node;
  SoldierAI m_agent;
};

TEST_F(HitReaction, AHitIsReactedToUnlessTheActionUnderWayPlaysIt) {
  Start("rigdefinition @0x3CE7AA84 type=HitReaction protocols=hit-reaction package0=Flinch");
  struct Case {
    const char* what;
    bool hit;
    int underWay;  // -1 nothing, 0 an action that does not play hits, 1 one that does
    bool reacts;
    bool markAfter;
  };
  const Case cases[] = {
      {"a hit with nothing under way", true, -1, true, false},
      {"a hit beside an action that does not play hits", true, 0, true, false},
      {"a hit the action under way plays itself", true, 1, false, true},
      {"no hit", false, -1, false, false},
  };
  for (const Case& c : cases) {
    // The agent is shared by the rows, so a flinch from the row before must be dropped.
    m_agent.Actions().ClearActionList();
    if (c.underWay >= 0) m_agent.Actions().AddAction(std::make_unique<BusyAction>(c.underWay == 1));
    // Counted after the busy action is added, so it is 0 or 1. A reaction beside a busy action
    // gives 2: the flinch joins the list and does not replace what is there.
    const int before = m_agent.Actions().GetNumActions();
    m_agent.SetHasBeenHit(c.hit);
    EXPECT_EQ(AI::TacticHitReaction::Eval(m_agent), c.reacts) << c.what;
    // Reacting uses up the mark. It stays only where the action under way plays the hit and still
    // needs it.
    EXPECT_EQ(m_agent.GetHasBeenHit(), c.markAfter) << c.what;
    ASSERT_EQ(m_agent.Actions().GetNumActions(), before + (c.reacts ? 1 : 0)) << c.what;
    if (!c.reacts) continue;
    // The flinch is appended, so it is last even behind a busy action.
    const auto* flinch = dynamic_cast<const CStationaryAction*>(m_agent.Actions().GetLastAction());
    ASSERT_NE(flinch, nullptr) << c.what;
    EXPECT_EQ(flinch->GetProtocol(), SoldierAnimationController::kHitReactionSubstate);
    // The package is the id made from the name given as package0 in the definition.
    EXPECT_EQ(flinch->GetAnimPackage(), kestrel::tools::LevelStreamId("Flinch"));
    EXPECT_EQ(flinch->GetBlendTime(), 0.0f);
    EXPECT_EQ(flinch->GetRig(), m_agent.GetRigController().GetHitReactionRig());
  }
}

TEST_F(HitReaction, ARigWithoutAPackagePlaysTheSoldiersOwnHitReaction) {
  Start("rigdefinition @0x3CE7AA84 type=HitReaction protocols=hit-reaction");
  m_agent.SetHasBeenHit(true);
  ASSERT_TRUE(AI::TacticHitReaction::Eval(m_agent));
  const auto* flinch = dynamic_cast<const CStationaryAction*>(m_agent.Actions().GetLastAction());
  ASSERT_NE(flinch, nullptr);
  EXPECT_EQ(flinch->GetProtocol(), SoldierAnimationController::kHitReactionSubstate);
  // Without package0 the controller's own state fills the package field, while the protocol is the
  // same as with a package.
  EXPECT_EQ(flinch->GetAnimPackage(), SoldierAnimationController::kHitReactionState);
}

// Damage interrupts what the soldier does unless he lives and is flinching or reloading
// already; the answer is whether it interrupted him (the attacker, measured from no
// body, is not taken).
TEST_F(HitReaction, DamageInterruptsUnlessALivingSoldierIsFlinchingOrReloading) {
  Start("rigdefinition @0x3CE7AA84 type=HitReaction protocols=hit-reaction");
  target_test::Marker attacker({0, 5, 0}, TargetableObject::kAllied);
  struct Case {
    const char* what;
    uint32_t protocol;
    float health;
    bool interrupted;
  };
  const Case cases[] = {
      {"a walk", 0, 50.0f, true},
      {"a flinch", SoldierAnimationController::kHitReactionSubstate, 50.0f, false},
      {"a reload", WeaponController::kMountedGunReload, 50.0f, false},
      {"a reload, dead", WeaponController::kMountedGunReload, 0.0f, true},
  };
  for (const Case& c : cases) {
    // Health is set anew for each row, with 100 as the maximum. The two reload rows differ only
    // here: at 50 the reload protects him, at 0 it does not.
    m_agent.GetHealthController().Initialize(m_agent, 100.0f, c.health);
    m_agent.Actions().ClearActionList();
    m_agent.Actions().AddAction(std::make_unique<ProtocolAction>(c.protocol));
    EXPECT_EQ(m_agent.Targeting().EvaluatePotentialInterrupt(&attacker, AI::kDamageTaken), c.interrupted) << c.what;
    // An interrupt clears the whole list, so the one action added above is either gone or
    // untouched.
    EXPECT_EQ(m_agent.Actions().GetNumActions(), c.interrupted ? 0 : 1) << c.what;
  }
}

}  // namespace
}  // namespace hit_reaction_test
