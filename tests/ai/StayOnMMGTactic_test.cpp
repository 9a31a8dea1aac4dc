// The scripted stay on a mounted gun: any gun within the squad's threshold of the
// squad place (on the ground plane) is useful whatever it covers, and a burst is only
// fired at a target the gun reaches: none without a target (not even the reload the
// plain mounted-gun tactic does first), none from a rig without a gun.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/tactics/CreativeManager.h"
#include "ai/agent/GpsMemberController.h"
#include "ai/rigs/MMGPoint.h"
#include "ai/agent/SoldierAI.h"
#include "ai/tactics/StayOnMMGTactic.h"
#include "ai/agent/TacticManager.h"
#include "scene/SceneNode.h"
#include "tests/ai/PointFixture.h"
#include "tests/ai/WeaponFixture.h"

namespace stay_on_mmg_test {
namespace {

using AI::MMGTactic;
using AI::Creative::StayOnMMGTactic;

TEST(StayOnMMGRegistry, TheScriptedTacticIsKnownByItsName) {
  ASSERT_TRUE(AI::Creative::Manager::InitClass());
  StayOnMMGTactic* tactic = StayOnMMGTactic::GetInstance();
  EXPECT_EQ(TacticManager::GetTacticByCRC(0x6EA7C44C), tactic);
  EXPECT_NE(static_cast<MMGTactic*>(tactic), MMGTactic::GetInstance());
  EXPECT_STREQ(tactic->GetName(), "Tactic:StayOnMMGTactic");
  EXPECT_TRUE(tactic->IsInterruptible(nullptr));
}

class AgentNode : public SceneNode {};

// A gun at (10, 12) facing +y, 30 degrees each side; a soldier in a squad.
class StayOnGun : public navtest::PointFixture {
 protected:
  void SetUp() override {
    PointFixture::SetUp();
    LoadPoints({"rigdefinition MountedGun type=MMG radius=1.5 protocols=mounted-gun", "rigentry MountedGun 0,-1,0",
                "rigexit MountedGun 0,-1.2,0", "mmgdefinition MG42 rig=MountedGun player-gun=Gun enemy-gun=Gun"},
               {"Gun MMGPoint 10 12 0 0 0x276D2C08=text:MG42 0x3543808E=int:1 0x792B3BA2=float:30 "
                "0xCF781266=float:30"});
    m_agent.Init(&m_node, 0, 0);
    m_member = new GpsMemberController();
    ASSERT_NE(m_member, nullptr);
    m_agent.SetSquadMemberController(m_member);
  }
  void TearDown() override {
    m_agent.LeaveSquad();
    m_agent.GetRigController().DestroySpecialRigs();
    PointFixture::TearDown();
  }

  AgentNode m_node;
  SoldierAI m_agent;
  GpsMemberController* m_member = nullptr;
};

TEST_F(StayOnGun, AGunWithinTheSquadsThresholdOfItsPlaceIsUsefulWhateverItCovers) {
  AI::RuntimeRig::MMGPoint* gun = Mmg("Gun");
  ASSERT_NE(gun, nullptr);
  AI::RuntimeRig::IRigInstance* rig = gun->GetRig();
  ASSERT_NE(rig, nullptr);
  // The threshold outside a squad behaviour is 6; the place's height does not count.
  struct Case {
    CVector3 place;
    bool useful;
  };
  for (const Case& c : {Case{CVector3(10, 17.9f, 0), true}, Case{CVector3(10, 18, 0), true},
                        Case{CVector3(10, 18.1f, 0), false}, Case{CVector3(14, 16, 0), true},
                        Case{CVector3(10, 12, 30), true}, Case{CVector3(10, 5.9f, 0), false}}) {
    m_member->SetMicroObjective(c.place);
    EXPECT_EQ(StayOnMMGTactic::GetInstance()->IsMMGUseful(&m_agent, rig), c.useful)
        << c.place.x << "," << c.place.y << "," << c.place.z;
  }
  EXPECT_FALSE(StayOnMMGTactic::GetInstance()->IsMMGUseful(&m_agent, nullptr));
}

class StayBursts : public weapontest::WeaponControllers {};

TEST_F(StayBursts, NoTargetOrNoGunFiresNothingWhereThePlainTacticWouldAct) {
  soldier.SetWeaponSlot(CSoldierObject::kMountedGun, Id("Rifle"));
  struct Case {
    const char* what;
    int clip;
    bool withTarget;
  };
  for (const Case& c : {Case{"an empty gun without target", 0, false}, Case{"a loaded gun, no gun point", 30, true}}) {
    Rifle().SetAmmo(c.clip, 60);
    soldier.GetWeaponSlot(CSoldierObject::kMountedGun)->SetAmmo(c.clip, 60);
    const TargetableObject* aim = c.withTarget ? &target : nullptr;
    EXPECT_FALSE(StayOnMMGTactic::GetInstance()->HasFiredWeapon(&Agent(), aim, nullptr)) << c.what;
    EXPECT_EQ(Agent().Actions().GetNumActions(), 0) << c.what;
    Agent().Actions().ClearActionList();
  }
  // The plain tactic reloads the empty gun first.
  Rifle().SetAmmo(0, 60);
  soldier.GetWeaponSlot(CSoldierObject::kMountedGun)->SetAmmo(0, 60);
  EXPECT_TRUE(MMGTactic::GetInstance()->HasFiredWeapon(&Agent(), nullptr, nullptr));
  Agent().Actions().ClearActionList();
}

}  // namespace
}  // namespace stay_on_mmg_test
