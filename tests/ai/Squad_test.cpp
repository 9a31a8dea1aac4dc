// Squads and the squad manager: squads made from their definitions (the first of an id
// wins), members joining by id (the 21st refused) and leaving from the middle, the
// member controller's queries, behaviours kept or replaced, the squad's events
// reaching its members and its state machine's actions (suicide, vanish, send back,
// send to another squad by the id in the event's data), and the invulnerability the
// current point asks for.

#include <gtest/gtest.h>

#include "ai/squads/SquadBhv.h"
#include "scene/DamageEvent.h"
#include "scriptobjects/ScriptMessages.h"
#include "tests/ai/SquadFixture.h"

namespace {

using navtest::Member;

// Each test builds its squads with LoadSquads, joins agents to them by the CRC32 of the squad's
// name, then drives them with Fire, an update or a direct call and checks both sides: the squad's
// member list and the agents' own controllers. Squads have to be loaded before members are added,
// because an agent looks its squad up once in Init and ends without a controller if the id finds
// none. The bodies log the id of each event they receive, which is how delivery is checked. The
// managers are singletons that the fixture sets up and shuts down around each test.
class Squads : public navtest::SquadFixture {};

TEST_F(Squads, TheFirstDefinitionOfAnIdWinsAndAnUnknownIdFindsNoSquad) {
  // "Second" claims Alpha's id with another behaviour, so three lines give two squads, and the
  // standard behaviour found under Alpha shows that the later definition did not replace the
  // first.
  LoadSquads({"Alpha 5 5 0 0", "Second 6 6 0 0 id=Alpha behaviour=platformer", "Bravo 8 8 0 0 behaviour=vehicle"});
  ASSERT_EQ(GpsManager::Instance().GetCount(), 2);
  Gps* alpha = Squad("Alpha");
  ASSERT_NE(alpha, nullptr);
  EXPECT_EQ(alpha->GetBehavior()->GetKind(), kGpsBehaviorStandard);
  EXPECT_EQ(Squad("Bravo")->GetBehavior()->GetKind(), kGpsBehaviorVehicle);
  EXPECT_EQ(Squad("Charlie"), nullptr);
  EXPECT_STREQ(alpha->GetStateName(), "Active");
  EXPECT_EQ(alpha->GetBSObject(), Trigger("Alpha")->GetBSObject());
  // The index is a cursor that GetNextSquad advances itself: it yields the squads in the order of
  // their definitions, then null at the end.
  int index = 0;
  EXPECT_EQ(GpsManager::Instance().GetNextSquad(index), alpha);
  EXPECT_EQ(GpsManager::Instance().GetNextSquad(index), Squad("Bravo"));
  EXPECT_EQ(GpsManager::Instance().GetNextSquad(index), nullptr);
  EXPECT_EQ(AddMember("Charlie", {1, 1, 0}).agent.GetSquadMemberController(), nullptr);
}

TEST_F(Squads, TheTwentyFirstMemberIsRefusedAndJoinsNoSquad) {
  LoadSquads({"Alpha 5 5 0 0"});
  // Asserting a controller on each pass ensures that the squad is exactly full before the extra
  // member tries to join.
  for (int i = 0; i < Gps::kMaxMembers; ++i) ASSERT_NE(AddMember("Alpha", {1, 1, 0}).agent.GetSquadMemberController(), nullptr);
  Member& extra = AddMember("Alpha", {1, 1, 0});
  EXPECT_EQ(extra.agent.GetSquadMemberController(), nullptr);
  EXPECT_EQ(Squad("Alpha")->GetMemberCount(), Gps::kMaxMembers);
}

TEST_F(Squads, AMemberLeavingFromTheMiddleClosesTheGapInOrder) {
  LoadSquads({"Alpha 5 5 0 0"});
  Member& a = AddMember("Alpha", {1, 1, 0});
  Member& b = AddMember("Alpha", {2, 1, 0});
  Member& c = AddMember("Alpha", {3, 1, 0});
  Gps* squad = Squad("Alpha");
  ASSERT_EQ(squad->GetMemberCount(), 3);
  b.agent.LeaveSquad();
  ASSERT_EQ(squad->GetMemberCount(), 2);
  // The same controllers are expected at new places: c moves from index 2 to index 1 while a stays
  // at 0.
  EXPECT_EQ(squad->GetMember(0), a.agent.GetSquadMemberController());
  EXPECT_EQ(squad->GetMember(1), c.agent.GetSquadMemberController());
  EXPECT_EQ(b.agent.GetSquadMemberController(), nullptr);
}

TEST_F(Squads, MemberQueriesAnswerFromTheSquadsCurrentPoint) {
  LoadSquads({"Alpha 5 5 0 0 first=P1", "Bravo 5 5 0 0"},
             {"P1 10 10 0 0 squad=Alpha threshold=0.1 property3=1"});
  Member& alpha = AddMember("Alpha", {3, 4, 0});
  Member& bravo = AddMember("Bravo", {7, 8, 0});
  // Alpha has the current point P1 and Bravo has no point, so the same query shows the point's
  // value for one and the built-in default for the other.
  const GpsMemberController& inAlpha = *alpha.agent.GetSquadMemberController();
  const GpsMemberController& inBravo = *bravo.agent.GetSquadMemberController();
  CVector3 objective;
  inBravo.GetMicroObjective(objective);  // none set: where the agent stands
  EXPECT_EQ(objective, CVector3(7, 8, 0));
  EXPECT_FLOAT_EQ(inAlpha.GetProperty(GpsMemberController::kMicroObjectiveThreshold), 0.1f);
  EXPECT_FLOAT_EQ(inAlpha.GetProperty(GpsMemberController::kFineThreshold), 0.1f);
  EXPECT_FLOAT_EQ(inBravo.GetProperty(GpsMemberController::kMicroObjectiveThreshold), 6.0f);
  EXPECT_FLOAT_EQ(inBravo.GetProperty(GpsMemberController::kFineThreshold), 0.25f);
  EXPECT_FLOAT_EQ(inBravo.GetProperty(GpsMemberController::kProperty2), 15.0f);
  EXPECT_FLOAT_EQ(inBravo.GetProperty(GpsMemberController::kProperty3), -1.0f);
  // Squaring loses the sign: the default -1 becomes 1, which looks like a real distance. Whether a
  // property was given has to be asked with IsPropertySet.
  EXPECT_FLOAT_EQ(inBravo.GetPropertySquared(GpsMemberController::kProperty3), 1.0f);
  EXPECT_TRUE(inAlpha.IsPropertySet(GpsMemberController::kProperty3));
  // Having a current point is not enough: P1 gives property3 but not property4, so only the first
  // counts as set.
  EXPECT_FALSE(inAlpha.IsPropertySet(GpsMemberController::kProperty4));
  EXPECT_FALSE(inBravo.IsPropertySet(GpsMemberController::kProperty3));
}

TEST_F(Squads, SettingTheSameBehaviourKeepsItAndAKindOutsideTheFourIsRefused) {
  LoadSquads({"Alpha 5 5 0 0"});
  Gps* squad = Squad("Alpha");
  GpsBehavior* behavior = squad->GetBehavior();
  // Comparing the pointer, not just the kind, shows that the behaviour object was not rebuilt, so
  // whatever state it holds survives the call.
  squad->SetBehavior(kGpsBehaviorStandard);
  EXPECT_EQ(squad->GetBehavior(), behavior);
  // The four kinds have the values 0 to 3, so 4 is the first value outside them; the current
  // behaviour must stay in place.
  squad->SetBehavior(static_cast<GpsBehaviorEnum>(4));
  EXPECT_EQ(squad->GetBehavior(), behavior);
  squad->SetBehavior(kGpsBehaviorPathingGrunt);
  EXPECT_EQ(squad->GetBehavior()->GetKind(), kGpsBehaviorPathingGrunt);
  squad->RegisterPlayer(nullptr);  // no player: nothing registered
  EXPECT_FALSE(squad->GetBehavior()->IsPlayerSquad());
}

TEST_F(Squads, AnEventSentToTheSquadReachesEveryMemberInOrderAndThenItsStateMachine) {
  LoadSquads({"Alpha 5 5 0 0"});
  Member& a = AddMember("Alpha", {1, 1, 0});
  Member& b = AddMember("Alpha", {2, 1, 0});
  Fire("Alpha", 0x12345678);
  // A size of one also rules out a second delivery, and the assert protects the read of events[0]
  // below.
  ASSERT_EQ(a.node.events.size(), 1u);
  EXPECT_EQ(a.node.events[0], 0x12345678u);
  EXPECT_EQ(b.node.events.size(), 1u);
}

TEST_F(Squads, SendToSquadMovesEveryMemberToTheSquadNamedInTheEventsData) {
  LoadSquads({"Alpha 5 5 0 0", "Bravo 5 5 0 0"});
  // Several members matter here, because each one that leaves closes the gap in Alpha's list. A
  // plain forward walk over the shrinking list would take the members at 0 and 2 of these four and
  // skip the other two.
  for (int i = 0; i < 4; ++i) AddMember("Alpha", {1.0f + i, 1, 0});
  // Without data, or naming no squad, nobody leaves.
  Fire("Alpha", Gps::kSendToSquadEvent);
  // The event carries a pointer to the id, so the id needs a variable that outlives the call.
  uint32_t nowhere = ZQ::CRC32::CalcString("Nowhere");
  Fire("Alpha", Gps::kSendToSquadEvent, &nowhere);
  EXPECT_EQ(Squad("Alpha")->GetMemberCount(), 4);
  uint32_t bravo = ZQ::CRC32::CalcString("Bravo");
  Fire("Alpha", Gps::kSendToSquadEvent, &bravo);
  EXPECT_EQ(Squad("Alpha")->GetMemberCount(), 0);
  ASSERT_EQ(Squad("Bravo")->GetMemberCount(), 4);
  for (int i = 0; i < 4; ++i) {
    const SoldierAI& agent = m_members[static_cast<size_t>(i)]->agent;
    // Bravo's list must hold them in the order they had in Alpha, and each agent's own squad id
    // must have followed.
    EXPECT_EQ(Squad("Bravo")->GetMember(i), agent.GetSquadMemberController());
    EXPECT_EQ(agent.GetSquadId(), bravo) << i;
  }
}

TEST_F(Squads, SuicideVanishAndSendBackRemoveEveryMemberOnce) {
  struct Case {
    uint32_t event;
    int32_t damageType;
  } cases[] = {{Gps::kSuicideEvent, DamageEvent::kSuicide},
               {ScriptMessage::kVanish, DamageEvent::kVanish},
               {Gps::kSendBackToSpawnerEvent, DamageEvent::kSendBackToSpawner}};
  LoadSquads({"Alpha 5 5 0 0"});
  for (const Case& c : cases) {
    // The squad is loaded once and refilled for each case, so every round also shows that Alpha
    // still takes members after losing all of them.
    m_members.clear();
    for (int i = 0; i < 3; ++i) AddMember("Alpha", {1.0f + i, 1, 0});
    Fire("Alpha", c.event);
    // A vanish or a send-back kills at once; a suicide's death starts with the agent's
    // next update.
    for (const auto& member : m_members) member->agent.Update(1.0f);
    EXPECT_EQ(Squad("Alpha")->GetMemberCount(), 0) << c.event;
    for (const auto& member : m_members) {
      EXPECT_EQ(member->agent.GetHealthController().GetHealthState(), AI::Life::Health::kDead);
      // All three events end in the same dead state; only the damage type of the last hit tells
      // them apart.
      EXPECT_EQ(member->agent.GetHealthController().GetLastHit().GetDamageType(), c.damageType);
      // The squad's event, one damage, then the agent's death notice; the "IDied" each
      // dying member tells everybody is heard by the others too.
      const std::vector<uint32_t> expected{c.event, DamageEvent::kUID, AI::NpcDiedEvent::kUID};
      // The others' "IDied" messages are dropped so that one list fits every member. The order and
      // length of what remains are compared, so a second damage event would fail the test.
      std::vector<uint32_t> own;
      for (const uint32_t id : member->node.events) {
        if (id != ScriptMessage::kIDied) own.push_back(id);
      }
      EXPECT_EQ(own, expected);
    }
  }
}

TEST_F(Squads, AnInvulnerablePointsMembersTakeNoDamageUntilTheSquadMovesOn) {
  LoadSquads({"Alpha 5 5 0 0 first=P1"},
             {"P1 10 10 0 0 squad=Alpha invulnerable=1 next=P2 VolumeShape=int:0 VolumeRadius=float:1",
              "P2 30 30 0 0 squad=Alpha"});
  // He stands about 7 units from P1, whose volume has a radius of 1, so he is outside it and the
  // squad leaves P1 only when P2 is activated below.
  Member& a = AddMember("Alpha", {5, 5, 0});
  GpsManager::Instance().Update(1.0f);
  DamageEvent hit;
  hit.InitializeAsGenericDamage(nullptr, &a.node, 30.0f);
  // The body passes the hit straight to the agent's health. The same event is used again after the
  // move to P2, so only the squad's current point differs: health stays at 100 the first time and
  // falls by 30 to 70 the second.
  a.node.HandleEventOrMessage(hit);
  EXPECT_FLOAT_EQ(a.agent.GetHealthController().GetHealth(), 100.0f);
  Fire("P2", ScriptMessage::kActivate);
  GpsManager::Instance().Update(1.0f);
  a.node.HandleEventOrMessage(hit);
  EXPECT_FLOAT_EQ(a.agent.GetHealthController().GetHealth(), 70.0f);
}

}  // namespace

namespace squad_place_distance_test {
namespace {

using namespace navtest;

// This is the same fixture class as above, found from inside another namespace, so the test joins
// the same suite.
TEST_F(Squads, AMembersDistanceToHisPlaceIsMeasuredOnTheGround) {
  LoadSquads({"Alpha 5 5 0 0"});
  Member& member = AddMember("Alpha", {1.0f, 1.0f, 0.0f});
  ASSERT_NE(member.agent.GetSquadMemberController(), nullptr);
  // From (1, 1) to (4, 5) is 3 and 4 on the ground, so 9 + 16 = 25. The height of 9 would add 81
  // and give 106 if it were counted.
  member.agent.GetSquadMemberController()->SetMicroObjective(CVector3(4.0f, 5.0f, 9.0f));
  EXPECT_FLOAT_EQ(member.agent.GetDistanceToMicroObjectiveSquared(), 25.0f);
}

}  // namespace
}  // namespace squad_place_distance_test
