// The health controller of an agent: the filters a hit passes, the hit record and its
// saturation by bursts, the instant kills, the health states and the heals.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <limits>

#include "ai/agent/AIActionList.h"
#include "ai/agent/CStationaryAction.h"
#include "ai/agent/Health.h"
#include "ai/agent/SoldierAI.h"
#include "core/VOP.h"
#include "scene/DamageEvent.h"
#include "scene/SceneNode.h"
#include "tests/scene/TeamAttacker.h"
#include "tests/support/AgentRecords.h"

namespace {

using AI::Life::Health;

// Hand-built damage and heal events go to an agent's health controller, whose health, state, flags
// and hit record are then read back. The fixture prepares one shared agent of team kAxis at 100 of
// 100. The tests that vary detail level, event type or maximum build a new soldier for each row,
// so no count or flag carries over. Time is passed to the controller directly through its own
// Update, except in the last test, where the whole agent is updated because the hit mark and the
// flinch are checked there.
constexpr int kAxis = 2;
constexpr int kAllied = 1;

using Attacker = scene_test::TeamAttacker;

class HealthTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VOP_startmemory();
    agent.SetTeam(kAxis);
    // The maximum comes first, then the starting health.
    health().Initialize(agent, 100.0f, 100.0f);
  }
  void TearDown() override { testsupport::ForgetAgentRecords(); }
  Health& health() { return agent.GetHealthController(); }
  // Only the event is handled here and no time passes, so a test sees the count and timer as the
  // hit left them.
  void Hit(SceneNode* attacker, float amount) {
    DamageEvent event;
    event.InitializeAsGenericDamage(attacker, nullptr, amount);
    health().HandleEvent(event, agent);
  }

  SoldierAI agent;
  // The team decides whether a hit passes the filter. The role decides whether repeated hits
  // saturate the record.
  Attacker enemySoldier{kAllied, SceneRole::Soldier};
  Attacker mate{kAxis, SceneRole::Soldier};
  Attacker player{kAllied, SceneRole::Player};
};

TEST_F(HealthTest, FourSoldierHitsSaturateTheRecordUntilTheTimerRunsDown) {
  // Each recorded soldier hit adds one to the count and one second to the timer, so the fourth
  // leaves 4 and 4.0.
  for (int hit = 1; hit <= 4; ++hit) {
    Hit(&enemySoldier, 5.0f);
    EXPECT_EQ(health().GetHitCount(), hit);
    EXPECT_FLOAT_EQ(health().GetHitTimer(), static_cast<float>(hit));
  }
  EXPECT_NE(health().GetFlags() & Health::kHitRecordSaturated, 0u);
  // The fifth still hurts but is not recorded.
  DamageEvent fifth;
  fifth.InitializeAsGenericDamage(&enemySoldier, nullptr, 7.0f);
  health().HandleEvent(fifth, agent);
  EXPECT_EQ(health().GetHitCount(), 4);
  // The record still holds a 5 from the fourth hit, not the 7, although the damage went through:
  // 100 - 4 * 5 - 7 = 73.
  EXPECT_FLOAT_EQ(health().GetLastHit().GetAmount(), 5.0f);
  EXPECT_FLOAT_EQ(health().GetHealth(), 73.0f);
  // The timer runs down in seconds; at 0 the record reopens and the count is cleared.
  health().Update(3.5f, agent);
  // The count is already 0 after 3.5 of the 4 seconds, while the flag stays up for the remaining
  // 0.5. A cleared count therefore does not mean that the record is open.
  EXPECT_EQ(health().GetHitCount(), 0);
  EXPECT_NE(health().GetFlags() & Health::kHitRecordSaturated, 0u);
  health().Update(0.5f, agent);
  EXPECT_EQ(health().GetFlags() & Health::kHitRecordSaturated, 0u);
  Hit(&enemySoldier, 1.0f);
  EXPECT_EQ(health().GetHitCount(), 1);
  EXPECT_FLOAT_EQ(health().GetLastHit().GetAmount(), 1.0f);
}

TEST_F(HealthTest, ThePlayersHitsAlwaysRefreshTheRecord) {
  // Six hits go past the four that saturate the record for a soldier. Health falls by 6 * 2 to 88.
  for (int hit = 1; hit <= 6; ++hit) Hit(&player, 2.0f);
  EXPECT_EQ(health().GetHitCount(), 6);
  EXPECT_EQ(health().GetFlags() & Health::kHitRecordSaturated, 0u);
  EXPECT_FLOAT_EQ(health().GetHealth(), 88.0f);
  EXPECT_EQ(health().GetLastHit().GetAttacker(), &player);
}

TEST_F(HealthTest, FiltersLeaveHealthAndRecordAlone) {
  struct Case {
    const char* what;
    // 0 is full detail, 1 reduced detail and 2 the AI switched off.
    int lod;
    bool invulnerable;
    int attacker;  // 0 an enemy soldier, 1 a team mate, 2 the player, 3 nobody
    float health;
    int recorded;
  };
  const Case cases[] = {
      {"enemy soldier", 0, false, 0, 90.0f, 1},
      {"team mate", 0, false, 1, 100.0f, 0},
      {"invulnerable", 0, true, 0, 100.0f, 0},
      {"invulnerable to the player", 0, true, 2, 100.0f, 0},
      {"no attacker", 0, false, 3, 90.0f, 1},
      {"reduced detail, soldier", 1, false, 0, 100.0f, 0},
      {"reduced detail, player", 1, false, 2, 90.0f, 1},
      {"AI off, nobody", 2, false, 3, 100.0f, 0},
  };
  for (const Case& c : cases) {
    SoldierAI victim;
    victim.SetTeam(kAxis);
    victim.SetAILOD(c.lod);
    Health& h = victim.GetHealthController();
    h.Initialize(victim, 100.0f, 100.0f);
    // The flag is or-ed into the current ones so that kInitialised, set by Initialize, survives.
    if (c.invulnerable) h.SetFlags(h.GetFlags() | Health::kInvulnerable);
    // The order must match the numbers of the attacker column, since that column is the index.
    SceneNode* attackers[] = {&enemySoldier, &mate, &player, nullptr};
    DamageEvent event;
    event.InitializeAsGenericDamage(attackers[c.attacker], nullptr, 10.0f);
    h.HandleEvent(event, victim);
    EXPECT_FLOAT_EQ(h.GetHealth(), c.health) << c.what;
    EXPECT_EQ(h.GetHitCount(), c.recorded) << c.what;
  }
}

TEST_F(HealthTest, VanishAndSendBackKillAtOnceWhileASuicideWaitsForTheDeath) {
  struct Case {
    const char* what;
    int type;
    int lod;
    // Expected right after the event. The hit mark must agree with it and the encounter must be
    // its opposite.
    bool dying;
  };
  const Case cases[] = {
      {"vanish", DamageEvent::kVanish, 0, true},
      {"send back", DamageEvent::kSendBackToSpawner, 0, true},
      {"suicide at full detail", DamageEvent::kSuicide, 0, false},
      {"suicide with the AI off", DamageEvent::kSuicide, 2, true},
  };
  for (const Case& c : cases) {
    SoldierAI victim;
    victim.SetTeam(kAxis);
    victim.SetAILOD(c.lod);
    Health& h = victim.GetHealthController();
    h.Initialize(victim, 80.0f, 80.0f);
    DamageEvent event;
    // The types differ, so exactly one initialiser runs for each row.
    if (c.type == DamageEvent::kVanish) event.InitializeAsVanishDamage();
    if (c.type == DamageEvent::kSendBackToSpawner) event.InitializeAsSendBackToSpawnerDamage();
    if (c.type == DamageEvent::kSuicide) event.InitializeAsSuicideDamage(1.0f);
    h.HandleEvent(event, victim);
    EXPECT_EQ(h.GetHealth(), 0.0f) << c.what;
    // All rows reach kDead, even the suicide at full detail, which is not yet dying. The health
    // state alone does not tell whether the death has begun.
    EXPECT_EQ(h.GetHealthState(), Health::kDead) << c.what;
    EXPECT_EQ(h.GetHitCount(), 1) << c.what;
    EXPECT_EQ(victim.GetIsDying(), c.dying) << c.what;
    EXPECT_EQ(victim.GetHasBeenHit(), c.dying) << c.what;
    EXPECT_EQ(victim.IsInEncounter(), !c.dying) << c.what;
  }
}

TEST_F(HealthTest, HealthStaysBetweenZeroAndTheMaximumAndGivesTheState) {
  struct Case {
    float delta;
    float health;
    Health::EHealthState state;
  };
  // Applied in turn from 100 of 100.
  const Case steps[] = {
      {-29.0f, 71.0f, Health::kHealthy}, {-1.0f, 70.0f, Health::kWounded}, {-10.0f, 60.0f, Health::kWounded},
      {100.0f, 100.0f, Health::kHealthy}, {-250.0f, 0.0f, Health::kDead},   {std::nanf(""), 0.0f, Health::kDead},
      {5.0f, 5.0f, Health::kWounded},
  };
  // The steps share one agent, so each expected value depends on the row before. 71 is healthy but
  // 70 already wounded, 60 + 100 stops at 100, 100 - 250 stops at 0, and a NaN change leaves the 0
  // as it was.
  for (const Case& step : steps) {
    health().ModifyHealth(step.delta, agent);
    EXPECT_FLOAT_EQ(health().GetHealth(), step.health) << step.delta;
    EXPECT_EQ(health().GetHealthState(), step.state) << step.delta;
    EXPECT_FLOAT_EQ(health().GetHealthRatio(), step.health / 100.0f) << step.delta;
  }
  // A dead agent is healed back by a heal event, up to the maximum.
  health().ModifyHealth(-100.0f, agent);
  AI::Life::HealEvent heal;
  heal.InitializeAsGenericHeal(150.0f);
  health().HandleEvent(heal, agent);
  EXPECT_FLOAT_EQ(health().GetHealth(), 100.0f);
  // The last heal keeps the 150 that was asked for, although only 100 could be applied.
  EXPECT_FLOAT_EQ(health().GetLastHeal().GetAmount(), 150.0f);
}

TEST_F(HealthTest, AMaximumThatIsNoPositiveNumberIsMended) {
  // NaN fails every ordered comparison and infinity is greater than 0, so a test for maximum <= 0
  // alone would let both through.
  for (float maximum : {0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    SoldierAI victim;
    Health& h = victim.GetHealthController();
    h.Initialize(victim, maximum, maximum);
    EXPECT_FLOAT_EQ(h.GetMaxHealth(), Health::kDefaultMaxHealth) << maximum;
    EXPECT_FLOAT_EQ(h.GetHealth(), Health::kDefaultMaxHealth) << maximum;
    EXPECT_NE(h.GetFlags() & Health::kInitialised, 0u) << maximum;
    // The ratio is a number, so the agent can die.
    h.ModifyHealth(-1000.0f, victim);
    // With a NaN health no comparison with 0 would hold, and an infinite one would never run out.
    EXPECT_EQ(h.GetHealthState(), Health::kDead) << maximum;
  }
}

// An action under way that plays hits itself: the hit reaction leaves the mark to it.
class PlaysHits : public AIAction {
 public:
  uint32_t GetType() const override { return ActionTypeCode("HITS"); }
  bool Run(float, SoldierAI*) override { return true; }
  bool CanHandleHitReactions() const override { return true; }
};

TEST_F(HealthTest, AnAgentUpdateMarksTheHitOfTheFrameBefore) {
  // An agent runs once it has started from the level's records.
  testsupport::EnsureAgentRecords();
  ASSERT_TRUE(agent.Init(nullptr, 0, 0));
  // Without this action the flinch would take the mark within the same update, and there would be
  // nothing left to read.
  agent.Actions().AddAction(std::make_unique<PlaysHits>());
  Hit(&enemySoldier, 5.0f);
  agent.Update(1.0f);
  EXPECT_TRUE(agent.GetHasBeenHit());
  // The update has turned the counted hit into the mark and emptied the count.
  EXPECT_EQ(health().GetHitCount(), 0);
  // No new hit arrived, so the mark lasts for one update only.
  agent.Update(1.0f);
  EXPECT_FALSE(agent.GetHasBeenHit());
  // With nothing under way the same update's hit reaction takes the mark: a flinch
  // is queued.
  agent.Actions().ClearActionList();
  Hit(&enemySoldier, 5.0f);
  agent.Update(1.0f);
  EXPECT_FALSE(agent.GetHasBeenHit());
  ASSERT_EQ(agent.Actions().GetNumActions(), 1);
  EXPECT_EQ(agent.Actions().GetAction(0)->GetType(), CStationaryAction::kType);
  agent.Actions().ClearActionList();
}

}  // namespace
