// The demolition target of level 2_1 as the game loop runs the level (charge_input.txt):
// the player, put beside the charge spot, is offered its prompt and holds the action
// button; once his weapon is down (the test gives the lowering's end, which comes from
// the weapon's script) his prompt handling starts the charge's action, he cannot shoot
// meanwhile, and after 3 seconds the charge is planted; put out of its blast, he hears it
// go off 5 seconds later, and the bridge's far end (an explosion object that hears the
// charge's blast) blows with it. Two runs give the same frames.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CRC32.h"
#include "core/MathRandom.h"
#include "game/EventReceivers.h"
#include "game/flow/GameLoop.h"
#include "objects/CSAEntry.h"
#include "player/Player/Player.h"
#include "scene/IAvatarContext.h"
#include "script/ordnance/DemoCharge.h"
#include "script/ordnance/ExplosionObject.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/BSUtil.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/app/FramedInputFile.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/LocalPlayerOfPort.h"
#include "ui/CStaticScreen.h"

namespace demo_demolition_test {
namespace {

constexpr int kPoseFrame = 30;
// charge_input.txt presses the action at frame 40; the weapon is taken down over the
// next frames.
constexpr int kWeaponDownFrame = 45;
constexpr int kFrames = 420;
const CVector3 kBesideCharge(-100.0f, 9.0f, 0.0f);
const CVector3 kOutOfBlast(-100.0f, 45.0f, 0.0f);

// Hears the charge's two groups.
class ChargeNews : public IEventReceiver {
 public:
  bool HandleEventOrMessage(IEvent& event) override {
    if (event.AsBSMessageEvent() == nullptr) return false;
    if (event.GetUID() == DemoCharge::kPlantedMessage) ++planted;
    if (event.GetUID() == DemoCharge::kExplodedMessage) ++blown;
    return true;
  }
  int GetNumBroadcastGroups() const override { return 2; }
  uint32_t GetBroadcastGroup(int index) const override {
    return ZQ::CRC32::CalcString(index == 0 ? "ChargePlanted" : "ChargeBlown");
  }
  int planted = 0;
  int blown = 0;
};

struct ChargeFrame {
  std::string state;
  bool prompted = false;      // the player's chosen prompt is the charge's
  bool cannotShoot = false;
  int planted = 0;
  int blown = 0;
  // The bridge's far end's last blast: its place, radius and damage (zero before any).
  CVector3 collapseAt{0.0f, 0.0f, 0.0f};
  float collapseRadius = 0.0f;
  float collapseDamage = 0.0f;
  bool operator==(const ChargeFrame& other) const {
    return state == other.state && prompted == other.prompted && cannotShoot == other.cannotShoot &&
           planted == other.planted && blown == other.blown && collapseAt == other.collapseAt &&
           collapseRadius == other.collapseRadius && collapseDamage == other.collapseDamage;
  }
};

BSObject* PlacedObject(const char* name) {
  for (TriggerObject* const* trigger = GetTriggersBegin(); trigger != GetTriggersEnd(); ++trigger) {
    if (std::string((*trigger)->GetName()) == name) return (*trigger)->GetBSObject();
  }
  return nullptr;
}

std::vector<ChargeFrame> PlantAndBlow() {
  kestrel::test::FramedInputFile remote(KESTREL_SOURCE_DIR "/tests/app/charge_input.txt");
  MathFunSRandom(kestrel::test::kLevelRunSeed);
  Gameloop_BeginLevel();
  kestrel::wpad::SetChannelSource(0, &remote);
  Game::s_Game.gameFlow.inPlay = 1;
  ChargeNews news;
  EventReceivers::Add(news);
  std::vector<ChargeFrame> frames;
  for (int frame = 0; frame < kFrames; ++frame) {
    Player* player = kestrel::test::LocalPlayerOfPort(0);
    BSObject* charge = PlacedObject("BridgeCharge");
    const ExplosionObject* collapse = ExplosionObject::Of(PlacedObject("BridgeCollapse"));
    if (player == nullptr || charge == nullptr || collapse == nullptr) break;
    DemoCharge* spot = DemoCharge::Of(charge);
    const bool planted = spot != nullptr && spot->GetState() != &DemoCharge::s_state_Charging && news.planted > 0;
    if (frame >= kPoseFrame) kestrel::test::PoseAvatar(*player, planted ? kOutOfBlast : kBesideCharge, 0.0f);
    const CSAEntry* prompt = player->GetCSA();
    const bool prompted = prompt != nullptr && spot != nullptr && prompt->id == spot->GetPromptId();
    // Once his weapon is down the player's prompt handling starts the charge's action
    // (the lowering's end comes from the weapon's script).
    if (frame == kWeaponDownFrame) {
      BSObjectTriggerEvent(charge, ScriptEvent::kPromptUsed, nullptr, player->GetScriptObject());
    }
    Gameloop_Update(&g_StaticScreen);
    ++remote.frame;
    const char* state = spot != nullptr ? spot->GetStateName() : nullptr;
    const CExplosion& blast = collapse->GetExplosion();
    frames.push_back({state != nullptr ? state : "gone", prompted,
                      player->IsEnabled(IAvatarContext::kShootingBlockedFlag), news.planted, news.blown,
                      blast.m_position, blast.m_blastRadius, blast.m_damage});
  }
  EventReceivers::Remove(news);
  kestrel::test::EndLevelPlayedFromInput();
  return frames;
}

TEST(DemoDemolition, AChargeHeldThreeSecondsIsPlantedAndBlowsAfterItsFuse) {
  kestrel::test::StartProgramOnDemoDisc();
  const std::vector<ChargeFrame> first = PlantAndBlow();
  ASSERT_EQ(first.size(), static_cast<size_t>(kFrames));
  EXPECT_EQ(first[kPoseFrame - 1].state, "Enabled");
  int charging = -1;
  int planted = -1;
  int blown = -1;
  for (int frame = 0; frame < kFrames; ++frame) {
    if (charging < 0 && first[frame].state == "Charging") charging = frame;
    if (planted < 0 && first[frame].planted > 0) planted = frame;
    if (blown < 0 && first[frame].blown > 0) blown = frame;
  }
  ASSERT_GT(charging, kPoseFrame);
  ASSERT_GT(planted, charging);
  ASSERT_GT(blown, planted);
  // 3 seconds of frames of two ticks, then 5.
  EXPECT_NEAR(planted - charging, 90, 2);
  EXPECT_NEAR(blown - planted, 150, 2);
  for (int frame = charging; frame < planted; ++frame) EXPECT_TRUE(first[frame].cannotShoot) << frame;
  EXPECT_FALSE(first[planted].cannotShoot);
  EXPECT_EQ(first.back().state, "Deaf");
  EXPECT_EQ(first.back().planted, 1);
  EXPECT_EQ(first.back().blown, 1);
  // The bridge's far end blows on the frame the charge does, 6 north of it, 3 across
  // with 40 damage; nothing before.
  EXPECT_EQ(first[blown - 1].collapseRadius, 0.0f);
  EXPECT_EQ(first[blown].collapseAt, CVector3(-100.0f, 16.0f, 0.0f));
  EXPECT_EQ(first[blown].collapseRadius, 3.0f);
  EXPECT_EQ(first[blown].collapseDamage, 40.0f);

  const std::vector<ChargeFrame> second = PlantAndBlow();
  EXPECT_TRUE(first == second);
}

}  // namespace
}  // namespace demo_demolition_test
