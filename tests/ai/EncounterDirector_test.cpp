// The encounter director: each side's list and its capacity, references that outlive
// their soldiers, deaths counted towards the losses calls, the hold-off of damage
// reports, pending calls spoken and kept while a side is off, covering fire, and noises
// relayed to the axis soldiers who hear them.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ai/agent/CArchetypeManager.h"
#include "ai/agent/SoldierAI.h"
#include "ai/agent/TargetingSystem.h"
#include "core/MathRandom.h"
#include "objects/DialogueManager.h"
#include "objects/EncounterManager.h"
#include "scene/DamageEvent.h"
#include "tests/objects/SoldierTestSupport.h"
#include "tests/support/LevelStreamParse.h"
#include "tools/writers/ArchetypeWriter.h"
#include "tools/writers/LevelStreamWriter.h"

// This file's names stay its own when test files are compiled together.
namespace encounter_director_test {

using AI::DialogueManager;
using AI::EncounterManager;
namespace VoiceCall = AI::VoiceCall;

constexpr int32_t kAllied = EncounterManager::kAlliedTeam;
constexpr int32_t kAxis = EncounterManager::kAxisTeam;
constexpr float kOneSecond = 59.94f;  // frames

// The director keeps its state in statics, so it is cleared both before and after each test;
// otherwise lists, bits and counts would leak into the next one.
class EncounterDirector : public soldier_test::Soldiers {
 protected:
  void SetUp() override {
    Soldiers::SetUp();
    DialogueManager::InitTunableParameters();
    EncounterManager::Init();
    EncounterManager::Reset();
  }
  void TearDown() override {
    // The soldiers go first, while the director and the base fixture are still up. Their entries
    // in the lists turn empty and Reset then drops them.
    m_soldiers.clear();
    EncounterManager::Init();
    EncounterManager::Reset();
    DialogueManager::InitTunableParameters();
    Soldiers::TearDown();
  }
  // A soldier of the team with a voice of his side at the position, listed when asked.
  CSoldierObject& Soldier(int32_t team, const CVector3& position = CVector3(0, 0, 0), bool listed = true) {
    // Held by pointer so that a soldier's address stays the same while the vector grows. The
    // references handed out last until m_soldiers is cleared.
    m_soldiers.push_back(std::make_unique<CSoldierObject>());
    CSoldierObject& soldier = *m_soldiers.back();
    Prepare(soldier, team);
    // Any team but the allied one gets the axis voice, the soldier of no side included.
    soldier.SetVoiceType(soldier_test::Crc(team == kAllied ? "UK_SGT" : "GE_OFC"));
    soldier.SetPosition(position);
    if (listed) {
      EXPECT_EQ(EncounterManager::AddSoldier(&soldier), 1);
    }
    return soldier;
  }
  // True only when all the given bits are set, so a false answer for two bits may still mean that
  // one of them is up.
  static bool Pending(uint32_t bits) { return (EncounterManager::m_encounterFlags & bits) == bits; }
  // The calls voiced during one director update.
  static std::vector<int32_t> UpdateAndListCalls(float dt = 1.0f) {
    // Returns at most one call, the last one voiced, found by comparing the running count before
    // and after the update.
    std::vector<int32_t> calls;
    const int before = DialogueManager::GetNumVoiced();
    EncounterManager::Update(dt);
    if (DialogueManager::GetNumVoiced() > before) calls.push_back(DialogueManager::GetLastVoiced().call);
    return calls;
  }

  std::vector<std::unique_ptr<CSoldierObject>> m_soldiers;
};

TEST_F(EncounterDirector, EachSideListsTwentyAndRefusesTheTwentyFirstWithoutRaisingItsArrival) {
  for (const int32_t team : {kAllied, kAxis}) {
    const uint32_t arrival = team == kAllied ? EncounterManager::kAllyArrived : EncounterManager::kAxisArrived;
    for (int i = 0; i < EncounterManager::kListCapacity; ++i) Soldier(team);
    EXPECT_EQ(EncounterManager::GetNumSoldiers(team), 20);
    // The twenty soldiers before raised the arrival bit themselves. It is cleared so that only the
    // twenty-first could raise it again.
    EncounterManager::m_encounterFlags = 0;
    CSoldierObject& extra = Soldier(team, CVector3(0, 0, 0), false);
    // 0 means refused and 1 taken. The extra soldier is made unlisted because the helper expects a
    // 1 when it lists one.
    EXPECT_EQ(EncounterManager::AddSoldier(&extra), 0);
    EXPECT_FALSE(Pending(arrival));
    EXPECT_EQ(EncounterManager::GetNumSoldiers(team), 20);
  }
  // A soldier of no side is taken without being listed.
  CSoldierObject& neutral = Soldier(0, CVector3(0, 0, 0), false);
  EXPECT_EQ(EncounterManager::AddSoldier(&neutral), 1);
  EXPECT_EQ(EncounterManager::GetNumSoldiers(0), 0);
}

TEST_F(EncounterDirector, TheFirstFiveOfASideArmFirstContactAndTheFirstClearSightingUsesIt) {
  EXPECT_FALSE(EncounterManager::GetJustSpottedAxis());
  CSoldierObject& ally = Soldier(kAllied, CVector3(0, 0, 0));
  Soldier(kAxis, CVector3(0, 30, 0));
  EXPECT_TRUE(EncounterManager::GetJustSpottedAxis());
  EXPECT_TRUE(EncounterManager::GetJustSpottedAllies());
  // Overwrites all the bits, so the ally's own arrival cannot add a call to the one under test.
  EncounterManager::m_encounterFlags = EncounterManager::kAxisArrived;
  EXPECT_EQ(UpdateAndListCalls(), std::vector<int32_t>{VoiceCall::kEnemySpotted});
  EXPECT_EQ(DialogueManager::GetLastVoicedSpeaker(), static_cast<const IAgentBody*>(&ally));
  EXPECT_FALSE(EncounterManager::GetJustSpottedAxis());
  EncounterManager::m_encounterFlags = EncounterManager::kAxisArrived;
  // The same bit gives another call the second time, because the first sighting has used up first
  // contact.
  EXPECT_EQ(UpdateAndListCalls(), std::vector<int32_t>{VoiceCall::kMoreEnemiesSpotted});
  // Out of speaking distance nothing is said, and the bit goes all the same.
  Soldier(kAllied, CVector3(0, -40, 0));
  // Index 0 is the first ally, 1 the axis soldier at (0, 30, 0) and 2 the ally just added. Both
  // allies end up 90 from the enemy, where the calls above were made from 30.
  m_soldiers[0]->SetPosition(CVector3(0, -60, 0));
  m_soldiers[2]->SetPosition(CVector3(0, -60, 0));
  EncounterManager::m_encounterFlags = EncounterManager::kAxisArrived;
  EXPECT_TRUE(UpdateAndListCalls().empty());
  EXPECT_FALSE(Pending(EncounterManager::kAxisArrived));
}

TEST_F(EncounterDirector, AListedSoldiersDeathLeavesAnEmptyEntryThatEveryUseSkips) {
  CSoldierObject& first = Soldier(kAllied);
  Soldier(kAxis, CVector3(0, 5, 0));
  {
    // Destroyed at the end of this block without RemoveSoldier, so the director itself has to
    // notice that the soldier is gone. He is entry 1, after the axis soldier listed above.
    auto doomed = std::make_unique<CSoldierObject>();
    Prepare(*doomed, kAxis);
    ASSERT_EQ(EncounterManager::AddSoldier(doomed.get()), 1);
  }
  EXPECT_EQ(EncounterManager::GetNumSoldiers(kAxis), 2);  // the empty entry still counts
  EXPECT_EQ(EncounterManager::GetSoldier(kAxis, 1), nullptr);
  // Noises, reports and the update walk past it.
  EncounterManager::AISoundEventNotify(&first, CVector3(0, 0, 0), 100.0f, true);
  EncounterManager::m_encounterFlags = EncounterManager::kGrenadeNearAxis | EncounterManager::kAxisArrived;
  for (int i = 0; i < 20; ++i) EncounterManager::Update(1.0f);
  // Removing a listed soldier closes the gap; a restart empties the lists.
  EncounterManager::RemoveSoldier(m_soldiers[1].get());
  // Removing entry 0 moves the empty entry down into its place: the count falls from 2 to 1 and
  // what is left still reads as null.
  EXPECT_EQ(EncounterManager::GetNumSoldiers(kAxis), 1);
  EXPECT_EQ(EncounterManager::GetSoldier(kAxis, 0), nullptr);
  EncounterManager::Reset();
  EXPECT_EQ(EncounterManager::GetNumSoldiers(kAxis), 0);
  EXPECT_EQ(EncounterManager::GetNumSoldiers(kAllied), 0);
}

TEST_F(EncounterDirector, TheNearestAllyReferenceOutlivesTheAlly) {
  static SceneNode avatar;  // the scene keeps its avatar slots past a reset
  CScene::g_scene.Reset();
  ASSERT_TRUE(CScene::g_scene.AddAvatar(&avatar));
  avatar.SetPosition(CVector3(0, 0, 0));
  {
    auto ally = std::make_unique<CSoldierObject>();
    Prepare(*ally, kAllied);
    ally->SetVoiceType(soldier_test::Crc("UK_SGT"));
    ally->SetPosition(CVector3(60, 0, 0));
    ASSERT_EQ(EncounterManager::AddSoldier(ally.get()), 1);
    // Listing the ally raised his arrival bit. It is cleared so that the distance to the player is
    // the only thing left to speak of.
    EncounterManager::m_encounterFlags = 0;
    // No ally within 50 m: the nearest says the player strays.
    EXPECT_EQ(UpdateAndListCalls(), std::vector<int32_t>{VoiceCall::kPlayerStrayed});
    EXPECT_EQ(EncounterManager::GetClosestAllyToPlayer(), ally.get());
    // Walking within 50 m clears the bit before it is spoken.
    EncounterManager::m_encounterFlags = EncounterManager::kPlayerStrayed;
    // 40 is inside the 50 m limit where 60 was outside it, so the update must drop the bit instead
    // of voicing it.
    ally->SetPosition(CVector3(40, 0, 0));
    EXPECT_TRUE(UpdateAndListCalls().empty());
    EXPECT_FALSE(Pending(EncounterManager::kPlayerStrayed));
  }
  // The ally was destroyed with the block above, so the director's reference to him must read as
  // null and not as a stale address.
  EXPECT_EQ(EncounterManager::GetClosestAllyToPlayer(), nullptr);
  EncounterManager::m_encounterFlags = EncounterManager::kPlayerIdle | EncounterManager::kPlayerStrayed;
  EXPECT_TRUE(UpdateAndListCalls().empty());
  EXPECT_TRUE(Pending(EncounterManager::kPlayerIdle));  // no speaker: kept for later
  CScene::g_scene.Reset();
}

TEST_F(EncounterDirector, ThreeAxisDeathsRaiseBothLossBitsAndTheCycleKeepsTheCount) {
  DamageEvent death;
  death.InitializeAsGenericDamage(nullptr, nullptr, 100.0f);
  struct Case {
    int deaths;
    float secondsBefore;  // the cycle's time run before the deaths
    bool raised;
  };
  // Two deaths stay counted and raise nothing; the third raises both bits and sets the count back
  // to 0. The last case runs 12.5 s first, to show that the point reached in the cycle makes no
  // difference.
  for (const Case& c : {Case{2, 0.0f, false}, Case{3, 0.0f, true}, Case{3, 12.5f, true}}) {
    EncounterManager::Init();
    EncounterManager::Update(c.secondsBefore * kOneSecond);
    for (int i = 0; i < c.deaths; ++i) EncounterManager::RegisterSoldierDeath(kAxis, death);
    // Registering a death only adds to the count; the bits are raised by the update. No soldiers
    // are listed here, so nobody can speak and clear them before the check.
    EncounterManager::Update(1.0f);
    EXPECT_EQ(Pending(EncounterManager::kAxisLament | EncounterManager::kAlliesGloat), c.raised) << c.deaths;
    EXPECT_EQ(EncounterManager::GetRecentlyKilledAxisCount(), c.raised ? 0 : c.deaths) << c.deaths;
  }
  // While the losses calls are pending, deaths are not counted.
  EncounterManager::RegisterSoldierDeath(kAxis, death);
  EXPECT_EQ(EncounterManager::GetRecentlyKilledAxisCount(), 0);
}

TEST_F(EncounterDirector, ACoinTossPicksTheSideThatSpeaksOfTheLossesAndTheOtherWaits) {
  Soldier(kAllied);
  Soldier(kAxis, CVector3(0, 5, 0));
  for (int update = 0; update < 8; ++update) {
    // Both bits are raised anew each time, because the side that spoke has cleared its own. Either
    // side may win a toss, so the checks accept both and need no fixed seed.
    EncounterManager::m_encounterFlags = EncounterManager::kAxisLament | EncounterManager::kAlliesGloat;
    const std::vector<int32_t> calls = UpdateAndListCalls();
    ASSERT_EQ(calls.size(), 1u);
    const bool alliesSpoke = calls[0] == VoiceCall::kRally;
    EXPECT_TRUE(alliesSpoke || calls[0] == VoiceCall::kAxisLosses) << calls[0];
    // Only the speaker's bit goes: after an allied kRally the axis lament is still pending, and
    // after kAxisLosses the allied gloat is.
    EXPECT_EQ(EncounterManager::m_encounterFlags,
              alliesSpoke ? EncounterManager::kAxisLament : EncounterManager::kAlliesGloat);
  }
}

TEST_F(EncounterDirector, AComradesDeathIsSpokenByASurvivorAndTheDeadLeavesTheList) {
  Soldier(kAxis, CVector3(0, 0, 0));
  CSoldierObject& dying = Soldier(kAxis, CVector3(2, 0, 0));
  const int before = DialogueManager::GetNumVoiced();
  // Nothing is reported to the director by hand: starting the fade-out must itself take the
  // soldier off the list, count his death and have the survivor speak.
  dying.GetAgent().StartDeathFadeOut(1.0f);
  EXPECT_EQ(EncounterManager::GetNumSoldiers(kAxis), 1);
  // At least one, since other calls may be voiced along with it; the comrade's call has to be the
  // last.
  ASSERT_GE(DialogueManager::GetNumVoiced(), before + 1);
  EXPECT_EQ(DialogueManager::GetLastVoiced().call, VoiceCall::kComradeDied);
  EXPECT_EQ(EncounterManager::GetRecentlyKilledAxisCount(), 1);
}

TEST_F(EncounterDirector, PlayerHitsWithinTheHoldOffAreIgnoredAndAnExplosionDoesNotSilenceLaterOnes) {
  EncounterManager::RegisterPlayerDamaged(DamageEvent::kExplosion, DamageEvent::kFront);
  EXPECT_TRUE(Pending(EncounterManager::kPlayerHitByExplosion));
  // The explosion bit goes after one update although no ally is listed to speak, so it cannot
  // block later reports as a pending call would.
  EncounterManager::Update(1.0f);
  EXPECT_FALSE(Pending(EncounterManager::kPlayerHitByExplosion));
  // The hold-off of the first report runs out after 5 s.
  EncounterManager::Update(4.9f * kOneSecond);
  // About 4.92 s after the first report (one frame and 4.9 s), so the hit is still ignored. The
  // 0.2 s that follow bring it to about 5.12 s, past the 5 s limit, and the next hit counts.
  EncounterManager::RegisterPlayerDamaged(0, DamageEvent::kBack);
  EXPECT_EQ(EncounterManager::m_encounterFlags, 0u);
  EncounterManager::Update(0.2f * kOneSecond);
  EncounterManager::RegisterPlayerDamaged(0, DamageEvent::kBack);
  EXPECT_EQ(EncounterManager::m_encounterFlags, EncounterManager::kPlayerHitFromBehind);
  // While that call is pending (no ally to say it) the hold-off stands still.
  EncounterManager::Update(10.0f * kOneSecond);
  // Ten seconds would have used up the 5 s twice over. The full value shows that the timer does
  // not run while the call waits for a speaker.
  EXPECT_FLOAT_EQ(EncounterManager::GetPlayerDamagedRecentlyTimer(), 5.0f);
  Soldier(kAllied);
  EXPECT_EQ(UpdateAndListCalls(), std::vector<int32_t>{VoiceCall::kHitFromBehind});
  EXPECT_FALSE(Pending(EncounterManager::kPlayerHitFromBehind));
}

// A node that plays the part of a vehicle.
class VehicleNode : public SceneNode {
 public:
  // The role is all that sets this node apart from a plain scene node, and so it is what the last
  // case below depends on.
  SceneRole GetRole() const override { return SceneRole::Vehicle; }
};

TEST_F(EncounterDirector, SoldiersHitFromBehindRaiseTheirSidesBitsButAVehiclesDamageNever) {
  VehicleNode vehicle;
  CSoldierObject& attacker = Soldier(kAllied, CVector3(0, 0, 0), false);
  struct Case {
    SceneNode* source;
    int32_t team, direction;
    bool explosion;
    uint32_t raised;
  };
  // The bits follow the side of the soldier who was hit, not the attacker's: in the third case an
  // allied source raises the allied bits. A hit from the front raises nothing.
  const Case cases[] = {
      {&attacker, kAxis, DamageEvent::kBack, false, EncounterManager::kAxisHitFromBehind},
      {&attacker, kAxis, DamageEvent::kBack, true, EncounterManager::kAxisHitFromBehind | EncounterManager::kAxisHitByExplosion},
      {&attacker, kAllied, DamageEvent::kBack, true, EncounterManager::kAllyHitFromBehind | EncounterManager::kAllyHitByExplosion},
      {&attacker, kAxis, DamageEvent::kFront, false, 0},
      {&vehicle, kAxis, DamageEvent::kBack, false, 0},
  };
  for (const Case& c : cases) {
    EncounterManager::Init();
    DamageEvent damage;
    damage.InitializeAsGenericDamage(c.source, nullptr, 10.0f);
    // Sets up the same event again as an explosion. The direction is passed to the director
    // separately, so a case can join any direction with either kind of damage.
    if (c.explosion) damage.InitializeAsExplosionDamage(c.source, nullptr, 10.0f, CVector3(0, -3, 0));
    EncounterManager::RegisterSoldierDamaged(c.team, damage, c.direction);
    EXPECT_EQ(EncounterManager::m_encounterFlags, c.raised) << c.team << " " << c.direction << " " << c.explosion;
  }
}

TEST_F(EncounterDirector, ASideSwitchedOffKeepsItsCallsPendingAndBothOffStopTheUpdate) {
  Soldier(kAllied);
  Soldier(kAxis, CVector3(0, 5, 0));
  EncounterManager::DisableAlliedAID();
  // The first bit is for an allied speaker. The second tells of an allied gun but is spoken by the
  // axis side, so it can be voiced while the allies are off.
  EncounterManager::m_encounterFlags = EncounterManager::kPlayerNiceShot | EncounterManager::kAlliedGunReloading;
  EXPECT_EQ(UpdateAndListCalls(), std::vector<int32_t>{VoiceCall::kEnemyGunReloading});  // the axis side speaks
  EXPECT_EQ(EncounterManager::m_encounterFlags, EncounterManager::kPlayerNiceShot);
  EncounterManager::DisableAxisAID();
  EncounterManager::m_encounterFlags |= EncounterManager::kPlayerHit;
  // Even 100 s change nothing with both sides off: bits can still be raised, but the update
  // neither speaks nor drops them.
  EncounterManager::Update(100.0f * kOneSecond);
  EXPECT_TRUE(Pending(EncounterManager::kPlayerNiceShot | EncounterManager::kPlayerHit));
  EncounterManager::EnableAlliedAID();  // drops the allied calls still pending
  EXPECT_EQ(EncounterManager::m_encounterFlags, 0u);
  // Leaves both sides switched on for the tests that follow.
  EncounterManager::EnableAxisAID();
}

TEST_F(EncounterDirector, CoveringFireIsAskedAboutOneTimeInTenAndAnsweredOnlyWhenProvided) {
  CSoldierObject& asking = Soldier(kAllied);
  Soldier(kAllied, CVector3(1, 0, 0));
  Soldier(kAxis, CVector3(0, 5, 0));
  // A fixed seed makes the tosses below the same on every run.
  MathFunSRandom(7);
  int asked = 0;
  for (int i = 0; i < 400; ++i) {
    EncounterManager::m_encounterFlags = 0;
    EncounterManager::RequestCoveringFire(&asking);
    if (Pending(EncounterManager::kAlliedCoverAsked)) ++asked;
  }
  EXPECT_EQ(asked, 0);  // one axis soldier is too few
  Soldier(kAxis, CVector3(1, 5, 0));
  for (int i = 0; i < 400; ++i) {
    // Cleared before each request so that every try is judged by itself; a bit left from an
    // earlier one would be counted again.
    EncounterManager::m_encounterFlags = 0;
    EncounterManager::RequestCoveringFire(&asking);
    if (Pending(EncounterManager::kAlliedCoverAsked)) ++asked;
  }
  // 400 tries at one in ten give about 40. The spread is about 6 (the root of 400 * 0.1 * 0.9), so
  // 20 and 60 lie more than three spreads away.
  EXPECT_GT(asked, 20);
  EXPECT_LT(asked, 60);
  EncounterManager::m_encounterFlags = EncounterManager::kAlliedCoverAsked;
  EncounterManager::ProvideCoveringFire(kAxis);  // the other side's fire answers nothing
  // A request nobody has answered is neither spoken nor dropped, which is why the allied fire on
  // the next line can still answer it.
  EXPECT_TRUE(UpdateAndListCalls().empty());
  EncounterManager::ProvideCoveringFire(kAllied);
  EXPECT_EQ(UpdateAndListCalls(), std::vector<int32_t>{VoiceCall::kCoveringFire});
  EXPECT_EQ(EncounterManager::m_encounterFlags, 0u);
}

TEST_F(EncounterDirector, ANoiseReachesTheAxisSoldiersWhoseHearingAndItsRadiusCoverTheDistance) {
  // The soldiers take the level's first archetype: a hearing radius of 4, a range of 40.
  ASSERT_TRUE(AI::Archetype::CArchetypeManager::InitClass());
  kestrel::tools::LevelStreamDescription description;
  kestrel::tools::LevelStreamResource rifleman;
  std::string error;
  ASSERT_TRUE(kestrel::tools::MakeArchetypeResource("Rifleman", {"range=40", "hearing=4"}, rifleman, error)) << error;
  description.resources.push_back(rifleman);
  // The archetype is written and read back in memory. It has to be loaded before the first soldier
  // is made, or he would not get the hearing radius the cases count on.
  testsupport::ParseLevelStream(kestrel::tools::BuildLevelStream(description));
  struct Case {
    float radius;
    bool interrupt;
    int32_t sourceTeam;
    bool heard;
  };
  // The noise is heard when the hearing radius and its own radius together cover the 10 between
  // the two soldiers: 4 + 6.5 = 10.5 does.
  const Case cases[] = {
      {6.5f, true, kAllied, true},
      {5.5f, true, kAllied, false},   // 4 + 5.5 falls short of 10
      {6.5f, false, kAllied, false},  // heard, but nothing interrupts
      {6.5f, true, kAxis, false},     // his own side's noise
  };
  for (const Case& c : cases) {
    m_soldiers.clear();
    EncounterManager::Init();
    TargetableObject::Reset();  // only this case's targets
    CSoldierObject& hearer = Soldier(kAxis, CVector3(0, 0, 0));
    // Left unlisted, as the source only makes the noise; the hearer is the one the director has to
    // find.
    CSoldierObject& source = Soldier(c.sourceTeam, CVector3(0, 10, 0), false);
    EncounterManager::AISoundEventNotify(&source, source.GetPosition(), c.radius, c.interrupt);
    // Hearing has no result of its own to check. It shows in the hearer having picked the source
    // as his target.
    const TargetableObject* target = hearer.GetAgent().Targeting().GetLastComputedTarget();
    EXPECT_EQ(target != nullptr && target == SceneNodeCast<TargetableObject>(&source), c.heard)
        << c.radius << " " << c.interrupt << " " << c.sourceTeam;
  }
  // The soldiers took their archetype from the manager, so they are destroyed before it shuts
  // down.
  m_soldiers.clear();
  TargetableObject::Reset();
  AI::Archetype::CArchetypeManager::Shutdown();
}

}  // namespace encounter_director_test
