// The gameplay sound events as the game sends them: names built from numbers by the
// fixed tables, the zone's variant tried first, the limits on concurrent shots and
// impacts, the surface table, the soldiers' gated voices, whiz-by sweeps, vehicle
// engine sounds and the bus priority slots. Each test plays on a running engine over a
// small alias table of long tones, so a sound stays scheduled while it is checked.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "audio/AudioBus.h"
#include "audio/CrcToEnumLookup.h"
#include "audio/GameSoundEvents.h"
#include "audio/GameSoundNames.h"
#include "audio/NPCVocalMan.h"
#include "audio/SoundEntry.h"
#include "audio/SoundMan.h"
#include "audio/SoundSchedule.h"
#include "audio/VehicleMvmtSoundEvent.h"
#include "audio/WhizBySoundEvent.h"
#include "core/CRC32.h"
#include "scene/SceneNode.h"
#include "tests/audio/AudioTableSupport.h"
#include "tests/sound/SoundTestSupport.h"

namespace game_sound_events_test {
namespace {

using kestrel::test::AliasTable;
using kestrel::test::AudioLevel;

// Each fixture test fills in an event as gameplay would, sends it, and looks up the returned
// handle in the sound manager to see which alias was scheduled, at what volume, pitch or distance.
// The fixture brings up the engine, then a level with its alias table, then the bank those aliases
// play from, and takes the level down before the engine. Held shots, speakers, gates, the zone and
// the bus slots are static state shared by all tests, so they are reset or put back around each
// use. Tests of pure tables and arithmetic run without the engine.
uint32_t Crc(const std::string& name) { return ZQ::CRC32::CalcString(name.c_str()); }

kestrel::tools::SoundBankPatch LongTone() {
  std::vector<int16_t> s(64000);
  // A sawtooth of 64 samples from -12800 to 63 * 400 - 12800 = 12400, which stays inside 16 bits;
  // 64000 samples make 1000 whole periods.
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<int16_t>((i % 64) * 400 - 12800);
  kestrel::tools::SoundBankPatch p;
  p.timbres.push_back(sound_test::Timbre(s, SND_RENDER_MIXER));
  return p;
}

// A running engine with eight long tones (patches 0 to 7) and an alias table whose rows
// are `rows` (after the columns line); the game sound events' static lists start empty.
class GameSounds : public ::testing::Test {
 protected:
  void Start(const std::string& rows) {
    // A failed ASSERT leaves only this helper, not the test that called it. TearDown still runs
    // then, and resetting an empty m_level does nothing.
    ASSERT_TRUE(sound_test::StartEngine());
    const std::vector<uint8_t> bank = kestrel::tools::WriteSoundBank(
        {LongTone(), LongTone(), LongTone(), LongTone(), LongTone(), LongTone(), LongTone(), LongTone()});
    uint8_t* image = sound_test::PlaceImage(bank);
    m_level = std::make_unique<AudioLevel>(AliasTable(
        "columns Alias BankMask Patch VolMin VolMax PitchMin PitchMax Category\n" + rows));
    // The bank is added after the level exists, since starting a level sets up the scheduler and
    // its tables. The 31 here is the number the rows give as their BankMask; with another one the
    // rows would find no bank.
    ASSERT_GE(Vantor::SoundMan::Instance()->AddStaticSoundBank(image, static_cast<uint32_t>(bank.size()), nullptr, 31), 0);
    Qor3SoundEvent::InitStaticData();
    // A gate at 0 is open. One left closed by an earlier test would have the first call of this
    // one refused.
    NPCVocalMan::voiceGate = NPCVocalMan::groupGate = NPCVocalMan::playerGate = NPCVocalMan::squadCommandGate = 0.0f;
    Vantor::SoundMan::Instance()->SetCurrentSoundZone(0);
    Vantor::SoundMan::Instance()->SeedRandom(7);
  }
  // Rows of the named aliases, each a tone of its own (patches in turn) at full volume
  // and pitch, category 0.
  void StartWith(const std::vector<std::string>& aliases) {
    std::string rows;
    for (size_t i = 0; i < aliases.size(); ++i) {
      // The patch wraps at the bank's eight tones, so a ninth alias would share patch 0. Equal
      // lowest and highest values leave nothing to chance in volume or pitch.
      rows += "row " + aliases[i] + " 31 " + std::to_string(i % 8) + " 100 100 4096 4096 0\n";
    }
    Start(rows);
  }
  void TearDown() override {
    Qor3SoundEvent::InitStaticData();
    Vantor::SoundMan::Instance()->SetCurrentSoundZone(0);
    // The level goes before the engine stops, because its destructor still calls the sound manager
    // to shut the schedule and remove the banks.
    m_level.reset();
    sound_test::StopEngine();
  }

  static std::vector<Vantor::SoundEntry*> Entries(uint32_t handle) {
    std::vector<Vantor::SoundEntry*> entries;
    // This form looks up by handle what is already scheduled; it does not choose new entries for
    // an alias. The tests fetch the entries again after running frames instead of keeping the
    // pointers.
    Vantor::SoundMan::Instance()->GetSoundEntries(handle, entries);
    return entries;
  }
  // The alias a handle plays; 0 when nothing is scheduled under it.
  static uint32_t AliasOf(uint32_t handle) {
    const std::vector<Vantor::SoundEntry*> entries = Entries(handle);
    // Only the first entry is looked at, which is enough while each alias in these tables has a
    // single row.
    return entries.empty() ? 0 : entries.front()->GetAliasCRC();
  }
  static void Frames(int count) {
    for (int i = 0; i < count; ++i) Vantor::SoundMan::Instance()->Update(1.0f);
  }

  std::unique_ptr<AudioLevel> m_level;
};

TEST_F(GameSounds, GunshotNamesTryTheZoneThenThePlainGunAndZoneAboveNinetyNineIsSilent) {
  StartWith({"WpnFire_NPC_MP40_Zone3", "WpnFire_NPC_MP40", "WpnFire_MP40", "WpnFire_PC_MP40_IRON_LP",
             "WpnFire_PC_MP40_IRON_LP_END", "WpnFire_PC_MP40_IRON_END", "WpnDryFire_PC_MP40"});
  struct Case {
    const char* what;
    // 0 adds no suffix; 3 asks for a name ending in _Zone3 first.
    int zone;
    // 0 builds the soldiers' WpnFire_NPC_ names, 1 the player's WpnFire_PC_ names.
    int player;
    bool looping, end, iron, dry;
    const char* heard;  // "" for none
  };
  const Case cases[] = {
      {"zone variant first", 3, 0, false, false, false, false, "WpnFire_NPC_MP40_Zone3"},
      {"no zone variant: the gun alone", 4, 0, false, false, false, false, "WpnFire_MP40"},
      {"no zone", 0, 0, false, false, false, false, "WpnFire_NPC_MP40"},
      {"iron sights, looping", 0, 1, true, false, true, false, "WpnFire_PC_MP40_IRON_LP"},
      {"end of a loop with the loop flag", 0, 1, true, true, true, false, "WpnFire_PC_MP40_IRON_LP_END"},
      {"end of a loop without it", 0, 1, false, true, true, false, "WpnFire_PC_MP40_IRON_END"},
      {"dry fire", 0, 1, false, false, false, true, "WpnDryFire_PC_MP40"},
      {"zone 100", 100, 0, false, false, false, false, ""},
  };
  for (const Case& c : cases) {
    Vantor::SoundMan::Instance()->SetCurrentSoundZone(c.zone);
    GunshotSoundEvent shot;
    // Gun type 52 is the row named MP40. In zone 4 the fallback drops the NPC_ part along with the
    // zone, so WpnFire_MP40 is heard although WpnFire_NPC_MP40 is also in the table.
    shot.gunType = 52;
    shot.player = c.player;
    shot.looping = c.looping;
    shot.loopEnd = c.end;
    shot.ironSights = c.iron;
    shot.dryFire = c.dry;
    const uint32_t handle = shot.SendEvent();
    EXPECT_EQ(AliasOf(handle), c.heard[0] != '\0' ? Crc(c.heard) : 0u) << c.what;
    // Ends the shot so that it does not count towards the limit on concurrent shots in the cases
    // that follow.
    GunshotSoundEvent::EndEvent(handle);
  }
}

TEST_F(GameSounds, ZoneAboveNinetyNineSilencesFoleyButNotImpacts) {
  StartWith({"Mvmt_Step_Run", "ProjType_Bullet"});
  Vantor::SoundMan::Instance()->SetCurrentSoundZone(100);
  OpCodesSoundEvent step;
  step.opcode = 9;
  // Mvmt_Step_Run is in the table, so the 0 comes from the zone and not from a missing alias.
  EXPECT_EQ(step.SendEvent(), 0u);
  ProjImpactSoundEvent impact;
  impact.surface = 0;
  EXPECT_NE(impact.SendEvent(), 0u);
}

TEST_F(GameSounds, GunRowFiftyOnePlaysOnceItIsNamed) {
  StartWith({"WpnFire_NPC_Pistol9"});
  GunshotSoundEvent shot;
  shot.gunType = Vantor::kWithheldGunType;
  // The alias is already in the table; the shot is silent because its gun row has no name to build
  // the alias from.
  EXPECT_EQ(shot.SendEvent(), 0u);
  Vantor::SetWithheldGunSoundName("Pistol9");
  EXPECT_EQ(AliasOf(shot.SendEvent()), Crc("WpnFire_NPC_Pistol9"));
  // The name is global and would otherwise still be set for the tests that run after this one.
  Vantor::SetWithheldGunSoundName("");
}

TEST_F(GameSounds, PlayerShotsKeepTwoAndTheOldestGivesWayEvenWhenTheNewAliasIsMissing) {
  StartWith({"WpnFire_PC_MP40"});
  GunshotSoundEvent shot;
  shot.gunType = 52;
  shot.player = 1;
  const uint32_t first = shot.SendEvent();
  const uint32_t second = shot.SendEvent();
  ASSERT_NE(first, 0u);
  ASSERT_NE(second, 0u);
  shot.gunType = 57;  // Kar98: no alias
  // Room is made before the alias is looked up: the third shot stops the first and then finds
  // nothing to play, which leaves one shot held.
  EXPECT_EQ(shot.SendEvent(), 0u);
  EXPECT_TRUE(Entries(first).empty()) << "the first shot made room";
  EXPECT_FALSE(Entries(second).empty());
  EXPECT_EQ(GunshotSoundEvent::GetNumHeld(), 1);
  EXPECT_EQ(GunshotSoundEvent::EndEvent(second), 0);
  EXPECT_EQ(GunshotSoundEvent::EndEvent(second), 1) << "no longer held";
}

TEST_F(GameSounds, TheTwentyFirstSoldierShotRemovesTheFarthestOrTheFirstWhenAllAreAtZero) {
  StartWith({"WpnFire_NPC_MP40"});
  // Two rounds: shot 7 at distance 40 among others at 5, then, for -1, twenty shots all at
  // distance 0.
  for (const int farthest : {7, -1}) {
    Qor3SoundEvent::InitStaticData();
    std::vector<uint32_t> handles;
    for (int i = 0; i < 20; ++i) {
      GunshotSoundEvent shot;
      shot.gunType = 52;
      shot.distance = farthest < 0 ? 0.0f : (i == farthest ? 40.0f : 5.0f);
      handles.push_back(shot.SendEvent());
      ASSERT_NE(handles.back(), 0u);
    }
    GunshotSoundEvent shot;
    shot.gunType = 52;
    EXPECT_NE(shot.SendEvent(), 0u);
    // When no shot is farther than 0 the choice falls on the first one held, index 0.
    const size_t gone = farthest < 0 ? 0 : static_cast<size_t>(farthest);
    for (size_t i = 0; i < handles.size(); ++i) {
      EXPECT_EQ(Entries(handles[i]).empty(), i == gone) << "shot " << i << " farthest " << farthest;
    }
    // Twenty-one were sent and one was removed, so the number held stays at the limit.
    EXPECT_EQ(GunshotSoundEvent::GetNumHeld(), 20);
    for (const uint32_t handle : handles) GunshotSoundEvent::EndEvent(handle);
    // The twenty-first shot's handle is not in the list, so its sound is stopped here and its
    // record is dropped by the next round's InitStaticData.
    Vantor::SoundMan::Instance()->StopAllSounds();
  }
}

TEST_F(GameSounds, ImpactsFallBackFromThePlayersFormsAndFromTheSurface) {
  StartWith({"ProjType_Bullet_Grass", "ProjType_Bullet", "PC_ProjType_Helmet", "NPC_Step_Run_Grass", "Mvmt_Step_Run_Grass",
             "Mvmt_Step_Walk"});
  struct Case {
    const char* what;
    int projectile, surface;
    bool player;
    const char* heard;
  };
  const Case cases[] = {
      {"player on grass: no PC_ form", 1, 8, true, "ProjType_Bullet_Grass"},
      {"surface 0: the projectile alone", 1, 0, false, "ProjType_Bullet"},
      {"an unnamed surface: the projectile alone", 1, 18, false, "ProjType_Bullet"},
      {"player's own form", 4, 43, true, "PC_ProjType_Helmet"},
      {"soldier, neither form", 4, 43, false, ""},
      {"surface past the table", 1, 44, false, ""},
      {"projectile 0", 0, 8, false, ""},
  };
  for (const Case& c : cases) {
    ProjImpactSoundEvent impact;
    impact.projectileType = c.projectile;
    impact.surface = c.surface;
    impact.playerPrefix = c.player;
    // The player's PC_ form is tried before the plain one, and the surface's name before the
    // projectile alone. A player's bullet on grass passes over the missing PC_ form and plays
    // ProjType_Bullet_Grass.
    EXPECT_EQ(AliasOf(impact.SendEvent()), c.heard[0] != '\0' ? Crc(c.heard) : 0u) << c.what;
  }
  OpCodesSoundEvent run;
  run.opcode = 9;
  run.surface = 8;
  EXPECT_EQ(AliasOf(run.SendEvent()), Crc("Mvmt_Step_Run_Grass"));
  // Player 0 switches the prefix from Mvmt_ to NPC_; the surface ending stays the same.
  run.player = 0;
  EXPECT_EQ(AliasOf(run.SendEvent()), Crc("NPC_Step_Run_Grass"));
  OpCodesSoundEvent walk;
  walk.opcode = 6;
  walk.surface = 8;
  walk.volumeScale = 0.5f;
  const std::vector<Vantor::SoundEntry*> entries = Entries(walk.SendEvent());
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]->GetAliasCRC(), Crc("Mvmt_Step_Walk")) << "no grass variant: the movement alone";
  // The row's volume is 100 at both ends, full volume, so the event's scale of 0.5 is the entry's
  // volume.
  EXPECT_FLOAT_EQ(entries[0]->GetVolume(), 0.5f);
}

TEST_F(GameSounds, AFourthImpactStopsTheOldestAndACollisionSetsItsVolume) {
  StartWith({"ProjType_Bullet", "Crate_Hit"});
  std::vector<uint32_t> impacts;
  for (int i = 0; i < 4; ++i) {
    ProjImpactSoundEvent impact;
    impact.surface = 0;
    impacts.push_back(impact.SendEvent());
  }
  EXPECT_TRUE(Entries(impacts[0]).empty());
  for (int i = 1; i < 4; ++i) EXPECT_FALSE(Entries(impacts[static_cast<size_t>(i)]).empty());
  SOBCollisionSoundEvent collision;
  // A collision carries the CRC of its alias itself; no name is built from numbers.
  collision.alias = Crc("Crate_Hit");
  collision.volumeScale = 0.8f;
  const std::vector<Vantor::SoundEntry*> entries = Entries(collision.SendEvent());
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_FLOAT_EQ(entries[0]->GetVolume(), 0.8f);
  Qor3SoundEvent::Pause(true);
  EXPECT_EQ(collision.SendEvent(), 0u) << "paused";
  ProjImpactSoundEvent impact;
  impact.surface = 0;
  EXPECT_EQ(impact.SendEvent(), 0u) << "paused";
  // The pause is static and holds for every kind of event, so leaving it on would silence the
  // tests that follow.
  Qor3SoundEvent::Pause(false);
}

TEST(SurfaceTable, NamesCrcsToSurfacesExactlyAsSpelled) {
  // Two CRCs are written out as numbers, so a change to the hash shows here even if the table were
  // rebuilt to match it.
  EXPECT_EQ(Crc("MetalLight"), 0x882EB379u);
  EXPECT_EQ(Crc("Flesh"), 0x6906D8DBu);
  EXPECT_EQ(CrcToEnumLookup::Lookup(Crc("Grass")), 8);
  EXPECT_EQ(CrcToEnumLookup::Lookup(Crc("Helmet")), 0);
  // The CRC depends on upper and lower case, so "grass" is an unknown name, and unknown names give
  // surface 0.
  EXPECT_EQ(CrcToEnumLookup::Lookup(Crc("grass")), 0);
  EXPECT_EQ(CrcToEnumLookup::Lookup(Crc("Flesh")), 42);
  const CrcToEnumRow* rows = CrcToEnumLookup::GetRows();
  for (int i = 0; i < CrcToEnumLookup::kNumEntries; ++i) {
    if (i > 0) {
      // The rows are in order of the CRC as a signed number: MetalLight, 0x882EB379, is negative
      // and comes before Flesh, 0x6906D8DB. An unsigned sort would break the order.
      EXPECT_LT(static_cast<int32_t>(rows[i - 1].crc), static_cast<int32_t>(rows[i].crc));
    }
    EXPECT_EQ(CrcToEnumLookup::Lookup(rows[i].crc), rows[i].surface);
    EXPECT_EQ(Crc(Vantor::SurfaceSoundName(rows[i].surface)), rows[i].crc);
  }
}

// ---- voices ------------------------------------------------------------------------

int64_t Call(int call, float distance, SceneNode* speaker) {
  AiVocalsSoundEvent event(call, 0, 0, 0);
  event.distance = distance;
  SceneNodeSoundEmitter emitter(speaker);
  // The emitter is a local handed over by address, so the event has to be sent before this
  // function returns.
  event.SetEmitter(&emitter);
  return event.SendEvent64();
}

TEST_F(GameSounds, GenericCallsAreGatedByDistanceAndByTheVoiceGate) {
  StartWith({"UK_OFC_RLOD", "UK_OFC_HITS", "UK_OFC_DETH", "UK_OFC_SquadHoldCover"});
  SceneNode a;
  SceneNode b;
  EXPECT_EQ(Call(8, 50.1f, &a), AiVocalsSoundEvent::kRefused) << "past the gate distance";
  EXPECT_GT(Call(8, 50.0f, &a), 0);
  EXPECT_EQ(Call(8, 10.0f, &b), AiVocalsSoundEvent::kRefused) << "the voice gate is closed";
  // The accepted call closed the gate for 0.25 to 0.35 seconds at 59.94 ticks a second, about 15
  // to 21 ticks. It is shared, so another soldier is refused too.
  EXPECT_GE(NPCVocalMan::voiceGate, 0.25f * 59.94f);
  EXPECT_LE(NPCVocalMan::voiceGate, 0.35f * 59.94f);
  // A squad command passes while the voice gate is closed, because it has a gate of its own, shut
  // for two to four seconds: 2 * 59.94 = 119.88 to 4 * 59.94 = 239.76 ticks.
  const int64_t squad = Call(31, 10.0f, &b);
  EXPECT_EQ(AliasOf(static_cast<uint32_t>(squad)), Crc("UK_OFC_SquadHoldCover"));
  EXPECT_GE(NPCVocalMan::squadCommandGate, 119.88f);
  EXPECT_LE(NPCVocalMan::squadCommandGate, 239.76f);
  EXPECT_EQ(Call(31, 10.0f, &a), AiVocalsSoundEvent::kRefused);
  EXPECT_EQ(Call(3, 10.0f, &a), AiVocalsSoundEvent::kRefused) << "no alias for MCIN";
  AiVocalsSoundEvent outside(41, 0, 0, 0);
  EXPECT_EQ(outside.SendEvent64(), AiVocalsSoundEvent::kRefused);
  // The next level's set-up opens the gates and forgets who spoke, so its first calls
  // are voiced whatever the level before left.
  NPCVocalMan::voiceGate = NPCVocalMan::groupGate = NPCVocalMan::playerGate = NPCVocalMan::squadCommandGate = 100.0f;
  Qor3SoundEvent::InitStaticData();
  EXPECT_GT(Call(8, 10.0f, &b), 0);
  EXPECT_GT(Call(31, 10.0f, &a), 0);
}

TEST_F(GameSounds, AGenericCallsRecordGoesOnTheThirtiethUpdateAfterItEnded) {
  StartWith({"UK_OFC_RLOD"});
  SceneNode soldier;
  const int64_t handle = Call(8, 10.0f, &soldier);
  ASSERT_GT(handle, 0);
  EXPECT_EQ(NPCVocalMan::GetSpeakerCategory(&soldier), VocalCategory::kGeneric);
  NPCVocalMan::MarkEnded(static_cast<uint32_t>(handle));
  for (int update = 1; update <= 30; ++update) {
    // Opens the gate before each try, so that a refusal can come only from the soldier's own
    // record. The refused calls must not renew that record, or it would outlast update 30.
    NPCVocalMan::voiceGate = 0.0f;
    if (update < 30) {
      EXPECT_EQ(Call(8, 10.0f, &soldier), AiVocalsSoundEvent::kRefused) << "he still speaks, update " << update;
    }
    NPCVocalMan::Update(1.0f);
    EXPECT_EQ(NPCVocalMan::GetNumVocals(), update < 30 ? 1 : 0) << update;
  }
  NPCVocalMan::SetPaused(true);
  const float gate = NPCVocalMan::voiceGate;
  NPCVocalMan::Update(5.0f);
  EXPECT_EQ(NPCVocalMan::voiceGate, gate) << "paused gates hold";
  // The pause is static too and would hold the gates of later tests.
  NPCVocalMan::SetPaused(false);
}

TEST_F(GameSounds, ScriptedDialogueIsNotInterruptedByAHitButIsByADeath) {
  Start(
      "row Line_1 31 0 100 100 4096 4096 2\n"
      "row UK_OFC_HITS 31 0 100 100 4096 4096 2\n"
      "row UK_OFC_DETH 31 0 100 100 4096 4096 2\n");
  SceneNode soldier;
  const uint32_t line =
      ScriptDialogSoundAliasEvent(Crc("Line_1"), SceneNodeSoundEmitter(&soldier), nullptr, -1).SendEvent();
  ASSERT_NE(line, 0u);
  EXPECT_EQ(NPCVocalMan::GetSpeakerCategory(&soldier), VocalCategory::kScripted);
  // Call 0 is the hit and call 1 the death. Both aliases are in the table and 5 is well within the
  // gate distance, so the refusal comes from the scripted line being spoken.
  EXPECT_EQ(Call(0, 5.0f, &soldier), AiVocalsSoundEvent::kRefused);
  EXPECT_GT(Call(1, 5.0f, &soldier), 0);
  EXPECT_EQ(NPCVocalMan::GetSpeakerCategory(&soldier), VocalCategory::kDeath);
  EXPECT_TRUE(Entries(line).empty()) << "the death call replaced the line";
}

TEST_F(GameSounds, ACallWhoseEveryVariantWasHeardLatelyIsRefused) {
  StartWith({"UK_OFC_HITS"});
  SceneNode a;
  SceneNode b;
  ASSERT_GT(Call(0, 5.0f, &a), 0);
  EXPECT_EQ(NPCVocalMan::GetNumRecentLines(), 1);
  EXPECT_EQ(Call(0, 5.0f, &b), AiVocalsSoundEvent::kRefused) << "its one variant was just heard";
  // The memory of recent lines runs out with updates; 300 are enough for the line to be allowed
  // again, from a soldier who has not spoken yet.
  for (int i = 0; i < 300; ++i) NPCVocalMan::Update(1.0f);
  EXPECT_GT(Call(0, 5.0f, &b), 0);
}

// ---- whiz-bys ------------------------------------------------------------------------

TEST(WhizBySweep, StepsTheShorterWayRoundAndStopsOnItsTarget) {
  struct Case {
    int start, end;
    int direction;  // sign of the step
  };
  // Azimuths run round a circle from 0 to 65535. From 500 to 64000 is 63500 forward but only 65535
  // - 63500 = 2035 backward, so that sweep goes down through 0; 64000 to 500 is the same way in
  // reverse.
  for (const Case c : {Case{1000, 3000, 1}, Case{500, 64000, -1}, Case{3000, 1000, -1}, Case{64000, 500, 1}}) {
    WhizBySoundEvent sweep;
    sweep.startAzimuth = sweep.azimuth = c.start;
    sweep.endAzimuth = c.end;
    sweep.remainingTime = 10.0f;
    const int d = c.end - c.start;
    const int forward = d > 0 ? d : d + 65535;
    const int backward = d > 0 ? 65535 - d : -d;
    // The way is spread over the 10 ticks left, with half of that added before the cut to a whole
    // number: (2000 + 5) / 10 gives 200, (2035 + 5) / 10 gives 204.
    sweep.azimuthStep = forward < backward ? static_cast<int>((forward + 5.0f) / 10.0f)
                                           : static_cast<int>(-(backward + 5.0f) / 10.0f);
    EXPECT_EQ(sweep.azimuthStep > 0 ? 1 : -1, c.direction) << c.start << " to " << c.end;
    bool wrapped = false;
    for (int i = 0; i < 9; ++i) {
      const int before = sweep.azimuth;
      sweep.Advance(0.5f);
      EXPECT_GE(sweep.azimuth, 0);
      EXPECT_LE(sweep.azimuth, 65535);
      // The step is at most 204, so a jump of more than 30000 in one call can only be the passage
      // across 0.
      if (std::abs(sweep.azimuth - before) > 30000) wrapped = true;
    }
    // With the nine calls above this makes 29 * 0.5 = 14.5 ticks, past the 10 of the sweep, so it
    // must have stopped on its target and not run beyond it.
    for (int i = 0; i < 20; ++i) sweep.Advance(0.5f);
    EXPECT_EQ(sweep.azimuth, c.end) << c.start << " to " << c.end;
    EXPECT_EQ(wrapped, c.start == 500 || c.start == 64000) << "the sweep across 0 wraps";
  }
}

TEST_F(GameSounds, AWhizByGoesFromPlusToMinusItsDistanceAndAFourthStopsTheNewest) {
  StartWith({"WhizBy", "WhizBy_Rocket_Zone2"});
  std::vector<uint32_t> handles;
  for (int i = 0; i < 3; ++i) {
    WhizBySoundEvent whiz;
    whiz.startAzimuth = whiz.endAzimuth = 4000;
    whiz.distance = 6.0f;
    handles.push_back(whiz.SendEvent());
    ASSERT_NE(handles.back(), 0u);
  }
  // Looked at before the rocket is sent, because the fourth whiz-by removes this sweep.
  const WhizBySoundEvent* newest = WhizBySoundEvent::GetNewest();
  ASSERT_NE(newest, nullptr);
  EXPECT_EQ(newest->azimuthStep, 0) << "start = end: the azimuth stays";
  // From +6 to -6 is a way of 12, covered in exactly the time that remains.
  EXPECT_NEAR(newest->distanceStep * newest->remainingTime, 12.0f, 1e-3f);
  Vantor::SoundMan::Instance()->SetCurrentSoundZone(2);
  WhizBySoundEvent rocket;
  rocket.type = WhizBySoundEvent::RocketType();
  const uint32_t fourth = rocket.SendEvent();
  EXPECT_EQ(AliasOf(fourth), Crc("WhizBy_Rocket_Zone2"));
  EXPECT_TRUE(Entries(handles[2]).empty()) << "the newest of the three gave way";
  EXPECT_FALSE(Entries(handles[0]).empty());
  EXPECT_EQ(WhizBySoundEvent::GetNumActive(), 3);
  Vantor::SoundMan::Instance()->SetCurrentSoundZone(0);
  // The sweep runs in the schedule's updates: the distance falls through 0.
  const float before = Entries(handles[0]).front()->GetDistance();
  Frames(3);
  EXPECT_LT(Entries(handles[0]).front()->GetDistance(), before);
}

// ---- vehicles ------------------------------------------------------------------------

class FakeVehicle : public SceneNode, public IVehicleSoundSource {
 public:
  void* AsKind(const SceneNodeKind& kind) override {
    // Kinds are compared by address. The cast has to be made here, since the interface is a second
    // base at its own place in the object and a void pointer can no longer be adjusted.
    return &kind == &IVehicleSoundSource::kSceneNodeKind ? static_cast<IVehicleSoundSource*>(this) : nullptr;
  }
  float GetRpm() const override { return rpm; }
  float GetIdleRpm() const override { return idle; }
  float GetRevPitchFactor() const override { return factor; }
  float rpm = 0.0f;
  float idle = 800.0f;
  float factor = 2.0f;
};

TEST(VehiclePitch, AJeepsLoopFollowsItsSpeedWithinFortyPercent) {
  // At speed 30 the pitch is the base pitch, and otherwise it is in proportion: 4096 * 18 / 30 =
  // 2457.6, cut to 2457, and 4096 * 42 / 30 = 5734.4, cut to 5734. Speeds of 10 and 50 stop at
  // those same bounds.
  for (const auto& [speed, pitch] : {std::pair{30.0f, 4096}, {18.0f, 2457}, {10.0f, 2457}, {42.0f, 5734}, {50.0f, 5734}}) {
    EXPECT_EQ(VehicleMvmtSoundEvent::SpeedPitch(VehicleMvmtSoundEvent::kJeep, 4096, speed), pitch) << speed;
  }
}

TEST_F(GameSounds, ARevolutionDrivenEngineSwitchesLoopsAndFollowsItsRpmInPitch) {
  Start(
      "row Veh_Custom_Stop 31 0 100 100 4096 4096 0\n"
      "row Veh_Custom_Idle_LP 31 0 100 100 3000 6000 0\n"
      "row Veh_Custom_Move_LP 31 0 100 100 3000 6000 0\n");
  FakeVehicle vehicle;
  VehicleMvmtSoundEvent stop;
  stop.SetVehicleTypeId(VehicleMvmtSoundEvent::kRevolutionDriven);
  stop.SetSoundAliasHeader("Veh_Custom");
  stop.SetSceneNode(&vehicle);
  stop.state = VehicleMvmtSoundEvent::kStop;
  // The value returned is the event's own id, counted from 1, and not a sound handle; the handle
  // is found in the stored event and changes as the loops switch.
  EXPECT_EQ(stop.SendEvent(), 1u);
  EXPECT_EQ(AliasOf(VehicleMvmtSoundEvent::Find(1)->soundHandle), Crc("Veh_Custom_Stop"));
  EXPECT_EQ(VehicleMvmtSoundEvent::EndEvent(1), 0);
  EXPECT_EQ(VehicleMvmtSoundEvent::EndEvent(1), 1) << "unknown id";

  VehicleMvmtSoundEvent idle;
  idle.SetVehicleTypeId(VehicleMvmtSoundEvent::kRevolutionDriven);
  idle.SetSoundAliasHeader("Veh_Custom");
  idle.SetSceneNode(&vehicle);
  idle.state = VehicleMvmtSoundEvent::kIdleLoop;
  const uint32_t id = idle.SendEvent();
  // Ids are not used again: event 1 has ended, and the next one is still 2.
  EXPECT_EQ(id, 2u);
  EXPECT_EQ(AliasOf(VehicleMvmtSoundEvent::Find(id)->soundHandle), Crc("Veh_Custom_Idle_LP"));
  vehicle.rpm = 1500.0f;
  Frames(1);
  // The updates work on the stored event, not on the local one that was sent, so the state is read
  // through Find.
  const VehicleMvmtSoundEvent* copy = VehicleMvmtSoundEvent::Find(id);
  EXPECT_EQ(copy->state, VehicleMvmtSoundEvent::kMoveLoop);
  EXPECT_EQ(AliasOf(copy->soundHandle), Crc("Veh_Custom_Move_LP"));
  Frames(2);
  // The lowest pitch plus the revolutions above idle times the factor: 3000 + (1500 - 800) * 2 =
  // 4400.
  EXPECT_EQ(Entries(copy->soundHandle).front()->GetPitch(), 3000 + 1400);
  // With this factor the sum would be 3000 + 700 * 10 = 10000, above the row's highest pitch of
  // 6000.
  vehicle.factor = 10.0f;
  Frames(1);
  EXPECT_EQ(Entries(copy->soundHandle).front()->GetPitch(), 6000) << "at most the alias's highest pitch";
  // At rest: Move_LP holds for more than 15 ticks, then the idle loop.
  vehicle.rpm = 700.0f;
  int frames = 0;
  // The bound of 40 ends the wait if the switch never comes, and the state check below then fails.
  while (copy->state == VehicleMvmtSoundEvent::kMoveLoop && frames < 40) {
    Frames(1);
    ++frames;
  }
  EXPECT_EQ(copy->state, VehicleMvmtSoundEvent::kIdleLoop);
  EXPECT_GE(frames, 16);
  EXPECT_LE(frames, 20);
  vehicle.rpm = 900.0f;
  Frames(1);
  EXPECT_EQ(copy->state, VehicleMvmtSoundEvent::kMoveLoop) << "back as soon as the rpm passes idle";
  VehicleMvmtSoundEvent same;
  same.state = VehicleMvmtSoundEvent::kMoveLoop;
  // The mask names the fields to take over, so the event's other, unset fields do not overwrite
  // the stored ones.
  same.updateMask = VehicleMvmtSoundEvent::kUpdateState;
  const uint32_t handle = copy->soundHandle;
  EXPECT_EQ(same.UpdateEvent(id), 0);
  EXPECT_EQ(copy->soundHandle, handle) << "an unchanged state leaves the sound";
  EXPECT_EQ(same.UpdateEvent(99), 1);
}

// ---- buses ------------------------------------------------------------------------

TEST_F(GameSounds, TheHighestSlotsBusIsTheMixAndTheDefaultBusEmptiesASlot) {
  StartWith({"WhizBy"});
  // The slots are static, so whatever earlier tests left in them is cleared first. This level has
  // no bus table; the checks are about which name each slot holds.
  ResetBusses();
  EXPECT_TRUE(DefaultBusIsActive());
  ActivateBus(Crc("Death"), 5);
  ActivateBus(Crc("ShellShock"), 2);
  EXPECT_FALSE(DefaultBusIsActive());
  ActivateBus(kDefaultAudioBus, 3);
  // 0 marks an empty slot: asking for the default bus stores no name.
  EXPECT_EQ(GetActiveBus(3), 0u);
  DeactivateBus(Crc("ShellShock"), 2);
  EXPECT_EQ(GetActiveBus(2), 0u);
  EXPECT_EQ(GetActiveBus(5), Crc("Death"));
  DeactivateBus(Crc("Death"), 12);  // clamped to 7, which does not hold it
  EXPECT_EQ(GetActiveBus(5), Crc("Death"));
  DeactivateBus(Crc("Death"), 5);
  // The default bus counts as active only once no slot holds another one; slot 5 was the last.
  EXPECT_TRUE(DefaultBusIsActive());
}

}  // namespace
}  // namespace game_sound_events_test
