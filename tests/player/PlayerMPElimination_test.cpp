// The multiplayer player and the bazooka: the bazooka trigger's type in his bazooka
// slot, the rockets a bazooka gets in each mode, the empty bazooka switched away, and
// the elimination mode's general (the pick-up that makes him, his kills that score,
// the limit that ends the round, his death that frees the title), and the bazooka
// trigger's prompts, on models made from "PlayerWeaponType" records.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/ResourceManager.h"
#include "game/CGameSettings.h"
#include "game/Services.h"
#include "objects/CAvatarBody.h"
#include "objects/CStaticObject.h"
#include "objects/CWeapon.h"
#include "objects/CWeaponFactory.h"
#include "objects/DumpObjects.h"
#include "platform/arena/ConsoleAddress.h"
#include "player/Player/CSAList.h"
#include "player/PlayerMP/PlayerMP.h"
#include "player/state/PlayerState.h"
#include "player/weapon/PlayerWeaponHandler.h"
#include "render/CCamera.h"
#include "scene/CDestructorQueue.h"
#include "scene/CScene.h"
#include "script/objectives/BazookaTrigger.h"
#include "script/pickups/ClassPowerUpTrigger.h"
#include "script/match/MultiPlayerLevelEnder.h"
#include "script/objectives/ObjectiveElimination.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/BSUtil.h"
#include "tests/objects/WeaponTestSupport.h"
#include "tests/player/PlayerWorld.h"
#include "tests/support/RecordTriggers.h"
#include "ui/hud/CHudCamera.h"

namespace player_mp_elimination_test {

namespace RM = Vantor::ResourceManager;
using kestrel::tools::LevelStreamId;
using playertest::PlayerWorld;

constexpr const char* kRecords =
    "resource Rifle PlayerWeaponType\n"
    "field ZoomKind 1 i:2\nfield ClipSize 1 i:5\nfield AmmoCapacity 1 i:40\nfield MeleeDamage 1 f:40\n"
    "resource Pistol PlayerWeaponType\n"
    "field ZoomKind 1 i:2\nfield ClipSize 1 i:8\nfield AmmoCapacity 1 i:32\n"
    "resource Bazooka PlayerWeaponType\n"
    "field ZoomKind 1 i:2\nfield ClipSize 1 i:1\nfield AmmoCapacity 1 i:4\n";

uint32_t Id(const char* name) { return LevelStreamId(name); }

// A multiplayer player whose script events and body events are logged on their way
// to his state machine and his bodies.
class LoggingPlayer : public PlayerMP {
 public:
  void TriggerScriptEvent(int event, void* data) override {
    events.push_back({event, data});
    PlayerMP::TriggerScriptEvent(event, data);
  }
  void SendAvatarEvent(int event) override {
    avatarEvents.push_back(event);
    PlayerMP::SendAvatarEvent(event);
  }
  struct Event {
    int id;
    void* data;
  };
  std::vector<Event> events;
  std::vector<int> avatarEvents;
};

// The pick-up lying in the world; its owner here, not the pool, ends it.
class Pickup : public CStaticObject {
 public:
  void Destroy() override { destroyed = true; }
  bool destroyed = false;
};

// The test's players as the scoring knows them (team, index).
std::vector<PlayerMP*> g_scored;
bool NodePlayer(const void* node, int* team, int* index) {
  for (PlayerMP* player : g_scored) {
    if (static_cast<const void*>(static_cast<SceneNode*>(player)) != node) continue;
    *team = player->GetTeam();
    *index = player->GetPlayerIndex();
    return true;
  }
  return false;
}

class PlayerMPElimination : public PlayerWorld {
 protected:
  void SetUp() override {
    PlayerWorld::SetUp();
    player_.reset();
    savedWeaponCrc_ = BazookaTrigger::m_playerWeaponCrc;
    savedObjective_ = g_GameSettings.GetMPLevelObjectiveType();
    savedLimit_ = g_GameSettings.GetMPPointLimit();
    savedNodePlayer_ = kestrel::game::g_services.mpNodePlayer;
    kestrel::game::g_services.mpNodePlayer = NodePlayer;
    core_.mpGameFlags |= SCoreGameSettings::kMultiplayer;
    core_.mpPlayerCount = 2;
    core_.mpPlayers[0].team = 0;
    core_.mpPlayers[1].team = 1;
    const float health[PlayerTuning::kNumClasses] = {100.0f, 80.0f, 120.0f, 90.0f, 150.0f};
    for (int c = 0; c < PlayerTuning::kNumClasses; ++c) {
      PlayerClassTuning& block = g_playerTuning.classes[c];
      block.healthTotal = health[c];
      block.moveSpeedFactor = 1.0f;
      block.weapons[0][0] = Id("Rifle");
      block.weapons[0][1] = Id("Pistol");
      block.ammunition[0][0] = 20;
      block.ammunition[0][1] = 16;
    }
    static CHudCamera camera;
    camera_ = &camera;
    CScene::g_scene.Reset();
    camera_->SetPlayerIndex(0);
    CScene::g_scene.AddCamera(camera_);
    PlayerWeaponObject::InitClass();
    RM::Register(PlayerWeaponObject::sPlayerWeaponHandler, RM::CreateID("PlayerWeaponType"));
    kestrel::test::ReadLevelStream(kRecords);
    CWeaponFactory::Init();
    CDumpObjectContainer::GetSingleton().Reset();
    BazookaTrigger::m_playerWeaponCrc = Id("Bazooka");
    mp_ = new LoggingPlayer;
    player_.reset(mp_);
    mp_->SetPlayerIndex(0);
    mp_->Init_Create(0);
    StartAt({0.0f, 0.0f, 0.0f});
    mp_->SetInvincibility(false, 0.0f, 0.0f);
    mp_->events.clear();
    g_scored = {mp_};
  }
  void TearDown() override {
    g_scored.clear();
    mp_->Inventory().DestroyAll();
    player_.reset();
    CScene::g_scene.Reset();
    CDestructorQueue::Reset();
    CDumpObjectContainer::GetSingleton().Reset();
    CWeaponFactory::Shutdown();
    PlayerWeaponObject::Shutdown();
    RM::Unregister(PlayerWeaponObject::sPlayerWeaponHandler);
    BazookaTrigger::m_playerWeaponCrc = savedWeaponCrc_;
    g_GameSettings.SetMPLevelObjectiveType(savedObjective_);
    g_GameSettings.SetMPPointLimit(savedLimit_);
    // A round end a test started belongs to its level.
    MultiPlayerLevelEnder::InitClass();
    kestrel::game::g_services.mpNodePlayer = savedNodePlayer_;
    PlayerWorld::TearDown();
  }
  // The model the last switch request named; null when none was sent.
  PlayerWeaponObject* Requested() {
    for (auto event = mp_->events.rbegin(); event != mp_->events.rend(); ++event) {
      if (event->id == static_cast<int>(PlayerEvents::kEventSwitchWeapon)) {
        return static_cast<PlayerWeaponObject*>(event->data);
      }
    }
    return nullptr;
  }
  // The bazooka in hand, ready, with the rockets given.
  PlayerWeaponObject* HoldBazooka(int clip, int reserve) {
    PlayerWeaponObject* bazooka = mp_->Inventory().GetBazooka();
    if (bazooka == nullptr) return nullptr;
    mp_->Inventory().SetCurrent(bazooka);
    bazooka->SetStateFlags(PlayerWeaponObject::kReadyFlag | PlayerWeaponObject::kIdleFlag);
    bazooka->GetWeapon()->SetAmmo(static_cast<unsigned int>(clip), static_cast<unsigned int>(reserve));
    mp_->events.clear();
    return bazooka;
  }
  static void EliminationMode(bool on) {
    g_GameSettings.SetMPLevelObjectiveType(on ? CGameSettings::kObjectiveElimination : 0);
  }

  LoggingPlayer* mp_ = nullptr;
  CHudCamera* camera_ = nullptr;
  uint32_t savedWeaponCrc_ = 0;
  int32_t savedObjective_ = 0;
  int32_t savedLimit_ = -1;
  bool (*savedNodePlayer_)(const void*, int*, int*) = nullptr;
};

// ---------------------------------------------------------------- the bazooka slot

TEST_F(PlayerMPElimination, TheInitialWeaponsPutTheTriggersBazookaAwayInTheBazookaSlot) {
  PlayerWeaponObject* bazooka = mp_->Inventory().GetBazooka();
  ASSERT_NE(bazooka, nullptr);
  EXPECT_EQ(bazooka->GetDefinitionCrc(), Id("Bazooka"));
  EXPECT_TRUE(bazooka->HasStateFlag(PlayerWeaponObject::kLoweredFlag));
  EXPECT_EQ(bazooka->GetClip() + bazooka->GetReserve(), 1);
  EXPECT_FALSE(mp_->HasBazooka());
  // A level without a bazooka trigger (type 0) or with a type the records lack gives
  // none.
  for (uint32_t type : {0u, Id("NoSuchWeapon")}) {
    BazookaTrigger::m_playerWeaponCrc = type;
    mp_->Inventory().Reset();
    EXPECT_EQ(mp_->Inventory().GetBazooka(), nullptr);
  }
}

TEST_F(PlayerMPElimination, TheBazookaTakenGetsTheRocketsOfItsMode) {
  const struct {
    const char* name;
    bool elimination;
    bool mode;
    int32_t count;
    int clip, reserve;
    bool infinite;
  } cases[] = {{"another mode", false, false, 0, 1, 0, false},
               {"elimination, unlimited", true, true, ObjectiveElimination::kUnlimitedAmmo, 1, 1, true},
               {"elimination, three", true, true, 3, 1, 2, false},
               {"elimination, none", true, true, 0, 1, 0, false},
               {"elimination, more than the reserve holds", true, true, 100000, 1, 32767, false},
               {"elimination without its object", true, false, 0, 1, 1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EliminationMode(c.elimination);
    testsupport::RecordTriggers records({{"", "", {testsupport::IntField(ObjectiveElimination::kBazookaAmmoField, c.count)}}});
    ASSERT_TRUE(records.IsMade()) << records.Error();
    TriggerObject& placed = records[0];
    BSObject object(&placed, ObjectiveElimination::kClassId);
    std::unique_ptr<ObjectiveElimination> mode(c.mode ? new ObjectiveElimination(&object) : nullptr);
    PlayerWeaponObject* bazooka = mp_->Inventory().GetBazooka();
    ASSERT_NE(bazooka, nullptr);
    bazooka->GetWeapon()->SetInfiniteAmo(false);
    mp_->events.clear();
    mp_->Inventory().SwitchBazooka(nullptr);
    EXPECT_EQ(Requested(), bazooka);
    const CWeapon* weapon = bazooka->GetWeapon();
    EXPECT_EQ(weapon->GetClip(), c.clip);
    EXPECT_EQ(weapon->GetReserve(), c.reserve);
    EXPECT_EQ((weapon->GetFlagsA() & CWeapon::kInfiniteAmmo) != 0, c.infinite);
  }
}

// With an empty bazooka the player switches weapon on the next update; in the
// elimination mode the general gives the title up first and returns to his class.
TEST_F(PlayerMPElimination, AnEmptyBazookaIsSwitchedAwayOnTheNextUpdate) {
  const struct {
    const char* name;
    bool elimination;
    int clip, reserve;
    bool ready;
    bool switched;
  } cases[] = {{"empty", false, 0, 0, true, true},
               {"a rocket in the tube", false, 1, 0, true, false},
               {"a rocket in reserve", false, 0, 1, true, false},
               {"empty, not ready", false, 0, 0, false, false},
               {"the general's, empty", true, 0, 0, true, true},
               {"the general's, a rocket left", true, 0, 1, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EliminationMode(c.elimination);
    mp_->SetCurrentMPClass(2, false);
    std::unique_ptr<ObjectiveElimination> mode(c.elimination ? new ObjectiveElimination(nullptr) : nullptr);
    if (mode != nullptr) mode->AssignGeneral(mp_, true);
    PlayerWeaponObject* rifle = mp_->Inventory().GetPrimary();
    PlayerWeaponObject* bazooka = HoldBazooka(c.clip, c.reserve);
    ASSERT_NE(bazooka, nullptr);
    if (!c.ready) bazooka->ClearStateFlags(PlayerWeaponObject::kReadyFlag);
    mp_->BeginUpdate(1.0f);
    EXPECT_EQ(Requested(), c.switched ? rifle : nullptr);
    if (mode != nullptr) {
      EXPECT_EQ(mode->GetGeneral() == nullptr, c.switched);
      EXPECT_EQ(mp_->GetCurrentMPClass(), c.switched ? 2 : PlayerMP::kClassGeneral);
    }
    mp_->Inventory().SetCurrent(rifle);
  }
}

TEST_F(PlayerMPElimination, NoMeleeStrikeWithTheBazookaInHand) {
  HoldBazooka(1, 0);
  mp_->MeleeAttack();
  EXPECT_TRUE(mp_->events.empty());
  EXPECT_TRUE(mp_->avatarEvents.empty());
}

// The rifle strikes (it has melee damage): his body shows the strike. The pistol has
// none: the strike runs without it.
TEST_F(PlayerMPElimination, AStrikeWithAWeaponThatHasMeleeDamageShowsOnHisBody) {
  PlayerWeaponObject* rifle = mp_->Inventory().GetPrimary();
  ASSERT_NE(rifle, nullptr);
  mp_->MeleeAttack();
  EXPECT_EQ(mp_->avatarEvents, std::vector<int>{CAvatarBody::EVENT_MELEE});
  ASSERT_EQ(mp_->events.size(), 1u);
  mp_->avatarEvents.clear();
  mp_->events.clear();
  mp_->Inventory().SetCurrent(mp_->Inventory().GetSecondary());
  mp_->MeleeAttack();
  EXPECT_TRUE(mp_->avatarEvents.empty());
  EXPECT_EQ(mp_->events.size(), 1u);
  mp_->Inventory().SetCurrent(rifle);
}

// ---------------------------------------------------------------- the general

TEST_F(PlayerMPElimination, TheGeneralsBazookaMakesTheReadyStandingTakerGeneral) {
  const struct {
    const char* name;
    bool mode, ready, prone;
    bool general;
  } cases[] = {{"ready and standing", true, true, false, true},
               {"weapon busy", true, false, false, false},
               {"prone", true, true, true, false},
               {"no elimination mode", false, true, false, false}};
  EliminationMode(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    mp_->SetCurrentMPClass(1, false);
    std::unique_ptr<ObjectiveElimination> mode(c.mode ? new ObjectiveElimination(nullptr) : nullptr);
    PlayerWeaponObject* held = mp_->GetCurrentPlayerWeapon();
    ASSERT_NE(held, nullptr);
    if (c.ready) {
      held->SetStateFlags(PlayerWeaponObject::kReadyFlag);
    } else {
      held->ClearStateFlags(PlayerWeaponObject::kReadyFlag);
    }
    if (c.prone) mp_->Enable(Player::kProneFlag);
    Pickup pickup;
    DumpObject* dump = CDumpObjectContainer::GetSingleton().Add(&pickup);
    ASSERT_NE(dump, nullptr);
    dump->pickupInfo.kind = PlayerMP::kPickupGeneral;
    EXPECT_EQ(mp_->HandleHitPickup(&pickup, dump->pickupInfo, dump), c.general);
    if (mode != nullptr) {
      EXPECT_EQ(mode->GetGeneral() == static_cast<IAvatarContext*>(mp_), c.general);
    }
    EXPECT_EQ(mp_->GetCurrentMPClass(), c.general ? PlayerMP::kClassGeneral : 1);
    if (c.general) {
      EXPECT_EQ(mp_->GetClassBeforeGeneral(), 1);
    }
    mp_->Disable(Player::kProneFlag);
    held->SetStateFlags(PlayerWeaponObject::kReadyFlag);
    CDumpObjectContainer::GetSingleton().Reset();
  }
}

// Only the general scores: a point a kill of another (none for a team mate in a team
// game), minus one for his suicide; kills by others score nothing.
TEST_F(PlayerMPElimination, OnlyTheGeneralsKillsScore) {
  PlayerMP other;
  other.SetPlayerIndex(1);
  g_scored = {mp_, &other};
  const struct {
    const char* name;
    bool teamGame;
    bool otherIsGeneral;
    bool suicide;
    int otherTeam;
    int32_t points;  // the general's points (his side's in a team game)
  } cases[] = {{"the general kills an enemy", true, false, false, 1, 1},
               {"the general kills a team mate", true, false, false, 0, 0},
               {"the general kills another, free for all", false, false, false, 0, 1},
               {"the general kills himself", false, false, true, 1, -1},
               {"another kills the general", false, true, false, 1, 0}};
  EliminationMode(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    core_.mpGameFlags = SCoreGameSettings::kMultiplayer | (c.teamGame ? SCoreGameSettings::kTeamGame : 0);
    core_.mpPlayers[1].team = static_cast<uint8_t>(c.otherTeam);
    for (auto& stats : core_.mpRoundStats) stats.points = 0;
    for (auto& points : core_.mpTeamRoundPoints) points = 0;
    ObjectiveElimination mode(nullptr);
    mode.AssignGeneral(mp_, true);
    PlayerMP* killer = mp_;
    PlayerMP* victim = c.suicide ? static_cast<PlayerMP*>(mp_) : &other;
    if (c.otherIsGeneral) {
      mode.AssignGeneral(nullptr, false);
      killer = &other;
      victim = mp_;
    }
    mode.PlayerKilled(killer, victim);
    const int32_t points = c.teamGame ? static_cast<int32_t>(core_.mpTeamRoundPoints[0])
                                      : static_cast<int32_t>(core_.mpRoundStats[0].points);
    EXPECT_EQ(points, c.points);
    EXPECT_EQ(static_cast<int32_t>(core_.mpRoundStats[1].points), 0);
  }
}

// The general's points reaching the limit end his time as general (the round end is
// started), whoever else has more; below it he stays general, and without a limit
// (none set by the match nor by the mode's object) no score ends the round.
TEST_F(PlayerMPElimination, TheGeneralReachingTheLimitWinsEvenBehindAnother) {
  const struct {
    int32_t limit;
    int32_t points;
    bool ends;
  } cases[] = {{3, 2, false}, {3, 3, true}, {-1, 5, false}};
  EliminationMode(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.points);
    MultiPlayerLevelEnder::InitClass();  // each case a level of its own
    g_GameSettings.SetMPPointLimit(c.limit);
    core_.mpRoundStats[0].points = c.points;
    core_.mpRoundStats[1].points = 9;
    ObjectiveElimination mode(nullptr);
    EXPECT_EQ(mode.GetScoreLimit(), c.limit == -1 ? 0 : c.limit);
    mode.AssignGeneral(mp_, true);
    mode.BeginUpdate(1.0f);
    EXPECT_EQ(mode.GetGeneral() == nullptr, c.ends);
  }
}

TEST_F(PlayerMPElimination, TheGeneralsDeathFreesTheTitle) {
  EliminationMode(true);
  ObjectiveElimination mode(nullptr);
  mode.AssignGeneral(mp_, true);
  mode.BeginUpdate(1.0f);
  ASSERT_EQ(mode.GetGeneral(), static_cast<IAvatarContext*>(mp_));
  mp_->Health().Set(0.0f);
  mode.BeginUpdate(1.0f);
  EXPECT_EQ(mode.GetGeneral(), nullptr);
  // The next frame finds no general to test.
  mode.BeginUpdate(1.0f);
  EXPECT_EQ(mode.GetGeneral(), nullptr);
}

// When the general's bazooka comes back (his death) the respawn delay runs, 5 seconds
// without a delay of the level's; a level without spawn points has no bazooka to place,
// and only eight spawn points are kept.
TEST_F(PlayerMPElimination, TheBazookaComesBackAfterTheDelayAtASpawnPointWhenThereIsOne) {
  EliminationMode(true);
  const struct {
    bool delayGiven;
    float ticks;
  } cases[] = {{false, 5.0f * 59.94f}, {true, 2.0f * 59.94f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.delayGiven);
    testsupport::RecordTrigger source;
    if (c.delayGiven) source.fields.push_back(testsupport::FloatField(ObjectiveElimination::kRespawnDelayField, 2.0f));
    testsupport::RecordTriggers records({source});
    ASSERT_TRUE(records.IsMade()) << records.Error();
    TriggerObject& placed = records[0];
    BSObject object(&placed, ObjectiveElimination::kClassId);
    ObjectiveElimination mode(&object);
    mode.SetState(&ObjectiveElimination::s_state_Active);
    EXPECT_FLOAT_EQ(mode.GetRespawnDelay(), c.ticks);
    BSScriptEvent back(ObjectiveElimination::kBazookaBackEvent, nullptr, nullptr);
    mode.HandleEventOrMessage(back);
    ASSERT_TRUE(mode.GetRespawnTimer().IsArmed());
    EXPECT_FLOAT_EQ(mode.GetRespawnTimer().GetTimeLeft(), c.ticks);
    // No spawn point: nothing is placed when the delay ends.
    ESM::Timer::UpdateTimers(c.ticks);
    EXPECT_FALSE(mode.GetRespawnTimer().IsArmed());
    EXPECT_EQ(mode.GetBazookaOnGround(), nullptr);
  }
  ObjectiveElimination mode(nullptr);
  TriggerObject points[ObjectiveElimination::kMaxSpawnPoints + 1];
  for (const TriggerObject& point : points) mode.AddBazookaSpawnPoint(&point);
  EXPECT_EQ(mode.GetNumSpawnPoints(), ObjectiveElimination::kMaxSpawnPoints);
  EXPECT_EQ(mode.GetSpawnPoint(ObjectiveElimination::kMaxSpawnPoints - 1),
            &points[ObjectiveElimination::kMaxSpawnPoints - 1]);
  EXPECT_EQ(mode.GetSpawnPoint(ObjectiveElimination::kMaxSpawnPoints), nullptr);
}

// ---------------------------------------------------------------- the bazooka trigger

class BazookaTriggerTest : public PlayerMPElimination {
 protected:
  void Send(BazookaTrigger& trigger, uint32_t id, void* data = nullptr) {
    BSScriptEvent event(id, data, nullptr);
    trigger.HandleEventOrMessage(event);
  }
  static void Start(BazookaTrigger& trigger) { trigger.SetState(&BazookaTrigger::s_state_Inactive); }
};

TEST_F(BazookaTriggerTest, ItReadsItsBazookaAndDelayAndStartsShownOutsideElimination) {
  for (bool elimination : {false, true}) {
    SCOPED_TRACE(elimination);
    EliminationMode(elimination);
    testsupport::RecordTriggers records({{"",
                                          "",
                                          {testsupport::TextField(BazookaTrigger::kWeaponField, "weapons/PlayerRocket.wpn"),
                                           testsupport::FloatField(BazookaTrigger::kRespawnDelayField, 2.0f)}}});
    ASSERT_TRUE(records.IsMade()) << records.Error();
    TriggerObject& placed = records[0];
    std::unique_ptr<BSObject> object(new BSObject(&placed, BazookaTrigger::kClassId));
    ObjectiveElimination mode(nullptr);
    BazookaTrigger trigger(object.get());
    Start(trigger);
    EXPECT_EQ(BazookaTrigger::m_playerWeaponCrc, Id("PlayerRocket"));
    EXPECT_FLOAT_EQ(trigger.GetRespawnDelay(), 2.0f * 59.94f);
    Send(trigger, ScriptEvent::kLevelStart);
    EXPECT_EQ(mode.GetBazookaTrigger() == &trigger, elimination);
    Send(trigger, ScriptMessage::kLevelStart);
    EXPECT_EQ(trigger.IsAvailable(), !elimination);
  }
}

// A player inside is offered the prompt while the bazooka is there, unless he lies
// prone or holds it; a prone player cannot take it.
TEST_F(BazookaTriggerTest, APronePlayerInsideGetsNoPromptAndCannotTakeTheBazooka) {
  TriggerObject placed;
  // In the arena: its address is the prompts' id.
  std::unique_ptr<BSObject> object(new BSObject(&placed, BazookaTrigger::kClassId));
  BazookaTrigger trigger(object.get());
  Start(trigger);
  Send(trigger, ScriptEvent::kLevelStart);
  Send(trigger, ScriptMessage::kLevelStart);
  Send(trigger, ScriptEvent::kPlayerEnter, static_cast<SceneNode*>(mp_));
  ASSERT_EQ(trigger.GetNumPlayersInside(), 1);
  const struct {
    const char* name;
    bool prone;
    bool offered;
  } cases[] = {{"standing", false, true}, {"prone", true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.prone) mp_->Enable(Player::kProneFlag);
    trigger.BeginUpdate(1.0f);
    EXPECT_EQ(mp_->FindCSA(trigger.GetPromptId()) != nullptr, c.offered);
    trigger.RequestBazooka(mp_);
    EXPECT_EQ(trigger.IsAvailable(), c.prone);
    EXPECT_EQ(Requested() == mp_->Inventory().GetBazooka(), !c.prone);
    mp_->Disable(Player::kProneFlag);
    trigger.ShowBazookaTriggerIcon(true);
    mp_->events.clear();
  }
  // Leaving takes the prompt away.
  Send(trigger, ScriptEvent::kPlayerLeave, static_cast<SceneNode*>(mp_));
  EXPECT_EQ(trigger.GetNumPlayersInside(), 0);
  EXPECT_EQ(mp_->FindCSA(trigger.GetPromptId()), nullptr);
}

// The button on the prompt takes the bazooka; once its carrier left it the respawn
// delay runs, then the bazooka is offered again.
TEST_F(BazookaTriggerTest, TheBazookaTakenComesBackAfterTheRespawnDelay) {
  testsupport::RecordTriggers records({{"", "", {testsupport::FloatField(BazookaTrigger::kRespawnDelayField, 1.0f)}}});
  ASSERT_TRUE(records.IsMade()) << records.Error();
  TriggerObject& placed = records[0];
  // In the arena: its address is the prompts' id.
  std::unique_ptr<BSObject> object(new BSObject(&placed, BazookaTrigger::kClassId));
  BazookaTrigger trigger(object.get());
  Start(trigger);
  Send(trigger, ScriptEvent::kLevelStart);
  Send(trigger, ScriptMessage::kLevelStart);
  Send(trigger, ScriptEvent::kPlayerEnter, static_cast<SceneNode*>(mp_));
  trigger.BeginUpdate(1.0f);
  mp_->PostUpdate(1.0f);
  ASSERT_NE(mp_->GetCSA(), nullptr);
  ASSERT_EQ(mp_->GetCSA()->id, trigger.GetPromptId());
  Send(trigger, BazookaTrigger::kPromptUsedEvent);
  EXPECT_FALSE(trigger.IsAvailable());
  EXPECT_EQ(Requested(), mp_->Inventory().GetBazooka());
  EXPECT_EQ(mp_->Inventory().GetBazookaTrigger(), object.get());
  Send(trigger, BazookaTrigger::kBazookaLeftEvent);
  ASSERT_TRUE(trigger.GetRespawnTimer().IsArmed());
  EXPECT_FLOAT_EQ(trigger.GetRespawnTimer().GetTimeLeft(), 59.94f);
  ESM::Timer::UpdateTimers(60.0f);
  EXPECT_TRUE(trigger.IsAvailable());
  EXPECT_NE(mp_->FindCSA(trigger.GetPromptId()), nullptr);
}

TEST_F(BazookaTriggerTest, TheListOfPlayersInsideHoldsFourAndClosesItsGaps) {
  BazookaTrigger trigger(nullptr);
  PlayerMP others[4];
  for (PlayerMP& other : others) trigger.AddPlayerInTrigger(&other);
  trigger.AddPlayerInTrigger(mp_);
  ASSERT_EQ(trigger.GetNumPlayersInside(), BazookaTrigger::kMaxPlayers);
  trigger.RemovePlayerFromTrigger(mp_);  // not inside: nothing changes
  trigger.RemovePlayerFromTrigger(&others[1]);
  ASSERT_EQ(trigger.GetNumPlayersInside(), 3);
  EXPECT_EQ(trigger.GetPlayerInside(0), &others[0]);
  EXPECT_EQ(trigger.GetPlayerInside(1), &others[2]);
  EXPECT_EQ(trigger.GetPlayerInside(2), &others[3]);
  EXPECT_EQ(trigger.GetPlayerInside(3), nullptr);
}

// ---------------------------------------------------------------- the class power-up

class ClassPowerUpTest : public PlayerMPElimination {
 protected:
  static void Send(ClassPowerUpTrigger& trigger, uint32_t id, PlayerMP* player = nullptr) {
    BSScriptEvent event(id, static_cast<SceneNode*>(player), nullptr);
    trigger.HandleEventOrMessage(event);
  }
  // A power-up shown again 1 second after it is taken.
  static testsupport::RecordTrigger Placed() { return {"", "", {testsupport::FloatField(ClassPowerUpTrigger::kDelayField, 1.0f)}}; }
  static std::string State(const ClassPowerUpTrigger& trigger) { return trigger.GetStateName(); }
};

// Two players enter one after the other: the first is upgraded at once, the second
// when the delay ends, without leaving and entering again.
TEST_F(ClassPowerUpTest, TheSecondPlayerInIsUpgradedWhenTheDelayEnds) {
  testsupport::RecordTriggers records({Placed()});
  ASSERT_TRUE(records.IsMade()) << records.Error();
  TriggerObject& placed = records[0];
  BSObject object(&placed, ClassPowerUpTrigger::kClassId);
  ClassPowerUpTrigger trigger(&object);
  trigger.SetState(&ClassPowerUpTrigger::s_state_Active);
  object.AddStateMachine(&trigger);
  PlayerMP second;
  Send(trigger, ScriptEvent::kPlayerEnter, mp_);
  EXPECT_TRUE(mp_->IsClassUpgraded());
  EXPECT_FALSE(trigger.IsAvailable());
  EXPECT_EQ(State(trigger), "WaitingBeforeReactivate");
  Send(trigger, ScriptEvent::kPlayerEnter, &second);
  EXPECT_FALSE(second.IsClassUpgraded());
  ASSERT_EQ(trigger.GetNumWaiting(), 1);
  ESM::Timer::UpdateTimers(59.0f);
  EXPECT_FALSE(second.IsClassUpgraded());
  ESM::Timer::UpdateTimers(1.0f);
  EXPECT_TRUE(second.IsClassUpgraded());
  EXPECT_EQ(trigger.GetServedPlayer(), &second);
  EXPECT_EQ(trigger.GetNumWaiting(), 0);
  EXPECT_EQ(State(trigger), "WaitingBeforeReactivate");
  // Once the delay ends with nobody waiting it is shown again.
  ESM::Timer::UpdateTimers(60.0f);
  EXPECT_TRUE(trigger.IsAvailable());
  EXPECT_EQ(State(trigger), "Active");
}

// A player who leaves before the delay ends is not served; a player already upgraded
// is not seen.
TEST_F(ClassPowerUpTest, PlayersWhoLeftOrAreUpgradedAreNotServed) {
  testsupport::RecordTriggers records({Placed()});
  ASSERT_TRUE(records.IsMade()) << records.Error();
  TriggerObject& placed = records[0];
  BSObject object(&placed, ClassPowerUpTrigger::kClassId);
  ClassPowerUpTrigger trigger(&object);
  trigger.SetState(&ClassPowerUpTrigger::s_state_Active);
  object.AddStateMachine(&trigger);
  PlayerMP leaver;
  PlayerMP upgraded;
  upgraded.UpgradeClass();
  Send(trigger, ScriptEvent::kPlayerEnter, &upgraded);
  EXPECT_TRUE(trigger.IsAvailable()) << "an upgraded player takes nothing";
  EXPECT_EQ(State(trigger), "Active");
  Send(trigger, ScriptEvent::kPlayerEnter, mp_);
  Send(trigger, ScriptEvent::kPlayerEnter, &leaver);
  Send(trigger, ScriptEvent::kPlayerEnter, &upgraded);
  ASSERT_EQ(trigger.GetNumWaiting(), 1);
  Send(trigger, ScriptEvent::kPlayerLeave, &leaver);
  EXPECT_EQ(trigger.GetNumWaiting(), 0);
  ESM::Timer::UpdateTimers(60.0f);
  EXPECT_FALSE(leaver.IsClassUpgraded());
  EXPECT_TRUE(trigger.IsAvailable());
  EXPECT_EQ(State(trigger), "Active");
}

}  // namespace player_mp_elimination_test
