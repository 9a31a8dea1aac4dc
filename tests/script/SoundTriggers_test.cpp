// The placed sound triggers as a level places them: the placed sound's plays and stops
// through the sound manager's schedule and a running sound engine, its repeat, one-shot and restore; the mix bus,
// occlusion, sound zone, variety bank and music triggers and what they leave in the
// shared sound state.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "audio/AsyncSoundBankMan.h"
#include "audio/AudioBus.h"
#include "audio/AudioHooks.h"
#include "audio/GameSoundEvents.h"
#include "audio/Music.h"
#include "audio/SoundEmitter.h"
#include "audio/SoundMan.h"
#include "audio/SoundSchedule.h"
#include "core/CRC32.h"
#include "core/MEM2.h"
#include "script/presentation/PresentationTriggerClasses.h"
#include "script/presentation/SoundDefTrigger.h"
#include "script/presentation/SoundMixTriggers.h"
#include "script/presentation/SoundVarietyAsyncTrigger.h"
#include "tests/audio/AudioTableSupport.h"
#include "tests/script/LogicTriggerFixture.h"
#include "tests/sound/SoundTestSupport.h"

namespace sound_triggers_test {
namespace {

using kestrel::test::AliasTable;
using kestrel::test::AudioLevel;
using logic_trigger_test::LogicTriggerTest;

uint32_t Crc(const char* name) { return ZQ::CRC32::CalcString(name); }

// The subtitle hook is a plain function pointer, so what it records has to sit in a variable
// outside the fixture. SetUp empties it before installing the hook, which keeps one test's
// subtitles out of the next.
std::vector<uint32_t> g_subtitles;
void RecordSubtitle(uint32_t alias) { g_subtitles.push_back(alias); }

// A record field holding an alias or bus name's CRC, as the level writer writes it.
std::string CrcField(const char* field, const char* name) {
  // The record field is a signed int while the CRC is unsigned, so the same 32 bits are written as
  // a signed number: a CRC of 0xFFFFFFFF becomes "-1".
  return std::string(field) + "=int:" + std::to_string(static_cast<int32_t>(Crc(name)));
}

// Adds a running sound engine, one bank and one alias, "hum", to the placed-trigger fixture.
// Triggers are driven by Enter, Leave and Fire, while time for the sound manager passes only where
// a test calls SoundFrames or updates the manager itself.
class SoundTriggers : public LogicTriggerTest {
 protected:
  void SetUp() override {
    LogicTriggerTest::SetUp();
    InitPresentationTriggerClasses();
    ASSERT_TRUE(StartEngine());
    // "hum" is a one-second tone: it plays on through a few frames.
    std::vector<int16_t> samples(32000);
    // A sawtooth with a period of 64 samples: it climbs by 400 from -12800 at i = 0 to 12400 at i
    // = 63, so each value fits in 16 bits, and the 32000 samples hold 500 whole periods.
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>((i % 64) * 400 - 12800);
    kestrel::tools::SoundBankPatch patch;
    patch.timbres.push_back(sound_test::Timbre(samples, SND_RENDER_MIXER));
    const std::vector<uint8_t> bank = kestrel::tools::WriteSoundBank({patch});
    // The vector from WriteSoundBank ends with SetUp, but the registered bank is used throughout
    // the test. Its bytes therefore move to a block that TearDown frees only after the engine has
    // stopped.
    m_bankImage = static_cast<uint8_t*>(MEM2_alloc("sound trigger test bank", static_cast<int32_t>(bank.size()), 0));
    ASSERT_NE(m_bankImage, nullptr);
    std::memcpy(m_bankImage, bank.data(), bank.size());
    // Equal minimum and maximum volume and zero delays leave nothing to chance: a sent "hum" is
    // due at once, so the tests can count frames exactly. The BankMask of 31 is the same value the
    // bank is registered with below.
    m_level = std::make_unique<AudioLevel>(AliasTable(
        "columns Alias BankMask Patch VolMin VolMax DelayMin DelayMax VoiceLimit\n"
        "row hum 31 0 100 100 0 0 0\n"));
    ASSERT_GE(Vantor::SoundMan::Instance()->AddStaticSoundBank(m_bankImage, static_cast<uint32_t>(bank.size()), nullptr,
                                                               31), 0);
    g_subtitles.clear();
    SetSubtitleDisplay(&RecordSubtitle);
    ResetBusses();
  }
  // Undoes SetUp from the outside in: the hook and the sounds go first, then the shared state, the
  // alias table and the engine, and only then the memory they used. The base fixture comes last
  // because it was set up first. GoogleTest also runs this after a failed assertion in SetUp, so
  // any of the blocks may still be null.
  void TearDown() override {
    SetSubtitleDisplay(nullptr);
    Vantor::SoundMan::Instance()->StopAllSounds();
    ResetBusses();
    // The getter returns a reference to the one shared volume, so assigning a default-made value
    // clears whatever an occlusion trigger left there.
    Vantor::GetSoundOcclusionVol() = Vantor::SoundOcclusionVolume{};
    Vantor::SoundMan::Instance()->SetCurrentSoundZone(0);
    m_level.reset();
    sound_test::StopEngine();
    // The cast gives the braced list a single element type, without which the loop would not
    // compile.
    for (void* block : {static_cast<void*>(m_bankImage), m_mixerHeap, m_dspHeap}) {
      if (block != nullptr) MEM2_free(block);
    }
    LogicTriggerTest::TearDown();
  }

  static void Enter(int index) { Fire(index, ScriptEvent::kPlayerEnter); }
  static void Leave(int index) { Fire(index, ScriptEvent::kPlayerLeave); }
  // The engine's heaps come from the level's memory, as the game's do.
  bool StartEngine() {
    // Limits, output mode and heaps are all set before Init. If an allocation fails the function
    // returns false and SetUp stops there; a block already obtained stays in its member for
    // TearDown to free.
    Snd::System::SetMaxBanks(8);
    Snd::System::SetVoices(Snd::kDeviceMixer, 12);
    Snd::System::SetVoices(Snd::kDeviceDsp, 48);
    Snd::System::SetOutputMode(Snd::kOutputStereo);
    m_mixerHeap = MEM2_alloc("sound trigger test engine", static_cast<int32_t>(sound_test::kEngineHeapBytes), 0);
    m_dspHeap = MEM2_alloc("sound trigger test dsp", static_cast<int32_t>(sound_test::kDspHeapBytes), 0);
    if (m_mixerHeap == nullptr || m_dspHeap == nullptr) return false;
    Snd::Memory::SetHeap(Snd::kDeviceDsp, m_dspHeap, sound_test::kDspHeapBytes);
    Snd::Memory::SetHeap(Snd::kDeviceMixer, m_mixerHeap, sound_test::kEngineHeapBytes);
    sndgs.timerCalls = 0;
    Snd::System::Init(0);
    return Snd::System::IsInited();
  }
  // Frames of the sound manager, with their audio: a sound starts on the first.
  static void SoundFrames(int count) {
    // One manager update is followed by six audio frames, so SoundFrames(70) runs 420 of them,
    // which the tests rely on to outlast the one-second "hum".
    for (int i = 0; i < count; ++i) {
      Vantor::SoundMan::Instance()->Update(1.0f);
      sound_test::RunAudioFrames(6);
    }
  }
  // Counts every scheduled sound, whichever trigger sent it, so a sound left over from earlier
  // would be counted too.
  static size_t Scheduled() { return Vantor::SoundMan::m_pScheduler->GetScheduled().size(); }
  // The result of Of is dereferenced unchecked, so the index must be that of a placed
  // SoundDefTrigger.
  static SoundDefTrigger& Sound(int index) { return *SoundDefTrigger::Of(Object(index)); }

  std::unique_ptr<AudioLevel> m_level;
  uint8_t* m_bankImage = nullptr;
  void* m_mixerHeap = nullptr;
  void* m_dspHeap = nullptr;
};

// ---------------------------------------------------------------- the placed sound

TEST_F(SoundTriggers, PlacedSoundPlaysWhileEnabledAndInsideAsItsFlagsSay) {
  const std::string hum = CrcField("0x2BBFA8F1", "hum");
  // Steps: E enter, L leave, N "Enable", D "Disable", R the restart message, P the
  // permanent-disable message, W wait out the sound (70 frames).
  struct Case {
    // The three strings run in parallel: character i of sends and playing belongs to step i. In
    // "EELE" the first entry sends one sound, the second sends none while it plays, leaving stops
    // it, and the next entry sends another, giving "1112" and "1101". Sends are totals since
    // placement and are single digits, so a case can expect nine at most.
    const char* flags;
    const char* steps;
    const char* sends;    // sounds sent, after each step
    const char* playing;  // whether the sound plays, after each step
    const char* finalState;
  } const cases[] = {
      {"StartEnabled=int:1", "EELE", "1112", "1101", "Idle"},
      // Disabled with the player inside: "Enable" starts it at once.
      {"", "ENDN", "0112", "0101", "Idle"},
      // Without playing to its end, a finished sound keeps the trigger until leaving.
      {"StartEnabled=int:1", "EWELE", "11112", "10001", "Idle"},
      {"StartEnabled=int:1 0x7DE3CB58=int:1", "ELEWE", "11112", "11101", "Idle"},
      {"IgnoreProximity=int:1", "NLE", "111", "111", "Idle"},
      {"StartEnabled=int:1 0xD758F9D3=int:1", "ERLR", "1222", "1100", "Idle"},
      {"StartEnabled=int:1", "ER", "11", "11", "Idle"},  // restarts only when asked to
      {"StartEnabled=int:1 OneShot=int:1", "ELDE", "1111", "1111", "Done"},
      {"StartEnabled=int:1", "EPLN", "1111", "1111", "Complete"},
  };
  for (const Case& c : cases) {
    Place({"Radio SoundDefTrigger " + hum + " " + c.flags});
    // The send counter is global and keeps running across cases and tests, so only the difference
    // from this value means anything.
    const int sentBefore = SoundAliasEvent::GetNumSent();
    for (size_t i = 0; c.steps[i] != '\0'; ++i) {
      switch (c.steps[i]) {
        case 'E': Enter(0); break;
        case 'L': Leave(0); break;
        case 'N': Fire(0, ScriptMessage::kEnable); break;
        case 'D': Fire(0, ScriptMessage::kDisable); break;
        case 'R': Fire(0, ScriptMessage::kRestartSound); break;
        // The trigger ends in "Complete" and stops reacting, but the sound it started is left
        // alone: in "EPLN" neither the leaving nor the later "Enable" changes what plays or sends
        // anything.
        case 'P': Message(ScriptMessage::kDisablePermanently, 0); break;
        case 'W': SoundFrames(70); break;
      }
      // Each step gets one frame so that its effect reaches the schedule before the checks. A wait
      // therefore lasts 71 frames, and the other steps use up only a few frames of the tone.
      SoundFrames(1);
      EXPECT_EQ(SoundAliasEvent::GetNumSent() - sentBefore, c.sends[i] - '0') << c.flags << " step " << i;
      EXPECT_EQ(Scheduled(), static_cast<size_t>(c.playing[i] - '0')) << c.flags << " step " << i;
    }
    EXPECT_EQ(State(0), c.finalState) << c.flags;
    // Several cases end with the sound still playing, and it would be counted in the next case's
    // schedule.
    Vantor::SoundMan::Instance()->StopAllSounds();
  }
}

TEST_F(SoundTriggers, PlacedSoundPlaysAtItsPlaceAndShowsItsSubtitle) {
  objects_.Unload();
  // The record is added by hand because this test needs a position: the first three values are the
  // x, y and z expected of the emitter below.
  objects_.Add("Radio", "SoundDefTrigger",
               {"12", "-3", "4", "0", "VolumeShape=int:0", "VolumeRadius=float:2", "StartEnabled=int:1",
                CrcField("0x2BBFA8F1", "hum")});
  ASSERT_TRUE(objects_.Load()) << objects_.Error();
  MakeScriptObjects();
  Enter(0);
  std::vector<Vantor::SoundEntry*> entries;
  Vantor::SoundMan::Instance()->GetSoundEntries(static_cast<uint32_t>(Sound(0).GetSoundHandle()), entries);
  ASSERT_EQ(entries.size(), 1u);
  // The cast yields null for any other kind of emitter, so the assertion checks the kind before
  // the position is read.
  auto* emitter = dynamic_cast<PositionSoundEmitter*>(entries[0]->GetEmitterPointer());
  ASSERT_NE(emitter, nullptr) << "a fixed point, not a node";
  EXPECT_EQ(emitter->position.x, 12.0f);
  EXPECT_EQ(emitter->position.y, -3.0f);
  EXPECT_EQ(emitter->position.z, 4.0f);
  // Entering only schedules the sound. The subtitle appears when the manager's next frame starts
  // it.
  EXPECT_TRUE(g_subtitles.empty());
  SoundFrames(1);
  EXPECT_EQ(g_subtitles, std::vector<uint32_t>{Crc("hum")});
}

TEST_F(SoundTriggers, RepeatRestartsTheSoundEveryIntervalWhileInside) {
  Place({"Bell SoundDefTrigger StartEnabled=int:1 0x6A291F3B=int:1 RepeatTime=float:2.5 " + CrcField("0x2BBFA8F1", "hum"),
         "Broken SoundDefTrigger StartEnabled=int:1 0x6A291F3B=int:1 RepeatTime=float:0 " +
             CrcField("0x2BBFA8F1", "hum")});
  const int sentBefore = SoundAliasEvent::GetNumSent();
  Enter(0);
  // The interval ends within the 150th frame, so 149 frames must still show a single send and one
  // more frame brings the second.
  Frames(149);  // 2.5 s are 149.85 frames
  EXPECT_EQ(SoundAliasEvent::GetNumSent() - sentBefore, 1);
  Frames(1);
  EXPECT_EQ(SoundAliasEvent::GetNumSent() - sentBefore, 2);
  EXPECT_TRUE(Sound(0).GetRepeatTimer().IsArmed());
  // After leaving the timer runs out once more, plays nothing and stays unarmed.
  Leave(0);
  // Leaving does not disarm the timer. It was armed again on the frame just run, so another 150
  // frames cover a whole interval.
  Frames(150);
  EXPECT_EQ(SoundAliasEvent::GetNumSent() - sentBefore, 2);
  EXPECT_FALSE(Sound(0).GetRepeatTimer().IsArmed());
  // No interval at all: one play, no repeat.
  Enter(1);
  Frames(5);
  // Two sends came from the first trigger, so the third is the single play of the one without an
  // interval.
  EXPECT_EQ(SoundAliasEvent::GetNumSent() - sentBefore, 3);
  EXPECT_FALSE(Sound(1).GetRepeatTimer().IsArmed());
}

TEST_F(SoundTriggers, PlacedSoundRestoresItsFlagsButNoSoundAndOutlivesItsSound) {
  // The record does not set StartEnabled, so a freshly made trigger is not enabled, and finding it
  // enabled after the restore shows that the checkpoint brought the flag back.
  Place({"Radio SoundDefTrigger 0x7DE3CB58=int:1 " + CrcField("0x2BBFA8F1", "hum")});
  Fire(0, ScriptMessage::kEnable);
  Enter(0);
  ASSERT_EQ(Scheduled(), 1u);
  Checkpoints().StoreCheckpoint();
  // The level restarts while the sound plays on; its end reaches no trigger.
  MakeScriptObjects();
  ASSERT_EQ(Checkpoints().RestoreCheckpoint(), CheckpointMgr::RESTORE_DONE);
  ASSERT_EQ(Scheduled(), 1u);
  SoundFrames(70);
  EXPECT_EQ(Scheduled(), 0u);
  EXPECT_EQ(State(0), "Idle");
  EXPECT_TRUE(Sound(0).IsEnabled());
  EXPECT_TRUE(Sound(0).IsPlayerInside());
  // The handle is not restored with the flags: the new trigger does not claim the sound that its
  // predecessor started.
  EXPECT_EQ(Sound(0).GetSoundHandle(), SoundDefTrigger::kNoSound);
  // "Enable" plays again: enabled, and the player inside.
  Fire(0, ScriptMessage::kEnable);
  EXPECT_EQ(Scheduled(), 1u);
}

TEST_F(SoundTriggers, ASoundPlayingOnPastItsTriggerTellsItNothing) {
  Place({"Radio SoundDefTrigger StartEnabled=int:1 0x7DE3CB58=int:1 " + CrcField("0x2BBFA8F1", "hum")});
  Enter(0);
  SoundFrames(1);
  ASSERT_EQ(Scheduled(), 1u);
  // The next level holds other triggers; the sound plays on to its end.
  Place({"Zone SoundZoneTrigger SoundZone=int:2"});
  // Index 0 now belongs to a SoundZoneTrigger, so the end of the sound must not be reported to
  // whatever object stands in the old trigger's place.
  SoundFrames(70);
  EXPECT_EQ(Scheduled(), 0u);
}

// ---------------------------------------------------------------- mix bus, occlusion, zone

TEST_F(SoundTriggers, BusTriggersWriteTheirSlotAndAOneShotBusComesBackWithACheckpoint) {
  Place({"Hall SoundBusTrigger " + CrcField("SoundBus", "Hall") + " " + CrcField("ExitSoundBus", "Yard"),
         "Cave SoundBusTrigger " + CrcField("SoundBus", "Cave") + " " + CrcField("ExitSoundBus", "none"),
         "Shock SoundBusTrigger OneShot=int:1 " + CrcField("SoundBus", "Shock")});
  struct Step {
    int trigger;
    uint32_t event;
    const char* bus;  // in the triggers' slot after the step
  } const steps[] = {
      {0, ScriptEvent::kPlayerEnter, "Hall"},   {1, ScriptEvent::kPlayerEnter, "Cave"},
      {1, ScriptEvent::kPlayerLeave, "Cave"},   {0, ScriptEvent::kPlayerLeave, "Yard"},
      {0, ScriptMessage::kActivate, "Hall"},    {0, ScriptMessage::kDeactivate, "Hall"},
      {2, ScriptEvent::kPlayerEnter, "Shock"},  {0, ScriptEvent::kPlayerEnter, "Hall"},
      {2, ScriptEvent::kPlayerEnter, "Hall"},
  };
  // The slot keeps the last bus written. "Cave" has "none" as its exit bus, so leaving it changes
  // nothing, and deactivating "Hall" does not write "Yard". "Shock" writes once; its second entry
  // leaves "Hall" in place.
  for (const Step& s : steps) {
    Fire(s.trigger, s.event);
    EXPECT_EQ(GetActiveBus(kSoundBusTriggerSlot), Crc(s.bus)) << s.trigger << " " << s.event;
  }
  EXPECT_EQ(State(2), "Done");
  Checkpoints().StoreCheckpoint();
  // The slot held "Hall" when the checkpoint was stored. Clearing it here means that the "Shock"
  // found afterwards can only have been written by the restored one-shot trigger, not carried over
  // or saved with the slot.
  ResetBusses();
  MakeScriptObjects();
  ASSERT_EQ(Checkpoints().RestoreCheckpoint(), CheckpointMgr::RESTORE_DONE);
  EXPECT_EQ(State(2), "Done");
  EXPECT_EQ(GetActiveBus(kSoundBusTriggerSlot), Crc("Shock")) << "only the fired one-shot bus comes back";
}

TEST_F(SoundTriggers, OcclusionFadesOutsideItsVolumeAndBackOnLeaving) {
  Place({"Room SoundOcclusionTrigger OcclusionPercent=int:40 0x458A3954=int:30 VolumeType=int:1 Radius=float:5 "
         "0x5A5FC396=float:3 0xC5AF0932=float:-1",
         "Box SoundOcclusionTrigger OneShot=int:1 OcclusionPercent=int:20 VolumeType=int:2 0xD184E98F=float:-2 "
         "0xA683D919=float:1 0x3F8A88A3=float:1"});
  Vantor::SoundMan& manager = *Vantor::SoundMan::Instance();
  Enter(0);
  // The whole fade from 1.0 to 0.4 takes 30 units of time, so 15 of them give 1.0 - 0.6 * 15 / 30
  // = 0.7.
  manager.UpdateOcclusion(15.0f);
  EXPECT_NEAR(manager.GetOcclusionVol(), 0.7f, 1e-5f) << "halfway to 0.4";
  manager.UpdateOcclusion(15.0f);
  EXPECT_NEAR(manager.GetOcclusionVol(), 0.4f, 1e-5f);
  // This is a reference to the shared volume, so the later checks see what each further entry or
  // exit has done to it.
  const Vantor::SoundOcclusionVolume& volume = Vantor::GetSoundOcclusionVol();
  EXPECT_TRUE(volume.active);
  EXPECT_EQ(volume.kind, 1);
  const struct {
    CVector3 at;
    bool inside;
  } points[] = {{{0, 0, 3}, true}, {{0, 0, 4}, false}, {{0, 0, -1}, true}, {{4.9f, 0, 0}, true}, {{5.1f, 0, 0}, false}};
  // The cylinder reaches from z = -1 to z = 3 with both ends included, and its radius of 5 lies
  // between the probes at x = 4.9 and 5.1.
  for (const auto& p : points) EXPECT_EQ(Vantor::IsEmitterInOcclusionBox(p.at), p.inside) << p.at.x << "," << p.at.z;
  Leave(0);
  manager.UpdateOcclusion(30.0f);
  EXPECT_NEAR(manager.GetOcclusionVol(), 1.0f, 1e-5f);
  EXPECT_FALSE(volume.active);
  // Without OneShot the trigger stays "Active" after leaving, unlike the box below.
  EXPECT_EQ(State(0), "Active");

  // The box takes absolute half extents; the one-shot trigger finishes on leaving.
  Enter(1);
  EXPECT_EQ(volume.kind, 2);
  EXPECT_EQ(volume.halfExtents[0], 2.0f);
  // Both kinds share one volume, and a trigger writes only the fields of its own kind, so the
  // radius from the first trigger survives.
  EXPECT_EQ(volume.radius, 5.0f) << "the cylinder's radius stays";
  EXPECT_EQ(State(1), "Active");
  Leave(1);
  EXPECT_EQ(State(1), "Done");
  // A finished one-shot trigger ignores entries, so the volume stays inactive.
  Enter(1);
  EXPECT_FALSE(volume.active);
}

TEST_F(SoundTriggers, ZoneTriggerSetsTheZoneOnEntryAndKeepsItsOwnThroughACheckpoint) {
  Place({"Town SoundZoneTrigger SoundZone=int:3", "Woods SoundZoneTrigger SoundZone=int:7"});
  Vantor::SoundMan& manager = *Vantor::SoundMan::Instance();
  const struct {
    int trigger;
    uint32_t event;
    int zone;
  } steps[] = {{0, ScriptEvent::kPlayerEnter, 3}, {0, ScriptEvent::kPlayerLeave, 3}, {1, ScriptEvent::kPlayerEnter, 7},
               {0, ScriptEvent::kPlayerEnter, 3}};
  // Only entries write the zone. Leaving the first trigger keeps 3, and coming back to it after
  // the second changes 7 to 3 again.
  for (const auto& s : steps) {
    Fire(s.trigger, s.event);
    EXPECT_EQ(manager.GetCurrentSoundZone(), s.zone);
  }
  Checkpoints().StoreCheckpoint();
  MakeScriptObjects();
  // Zeroed after the checkpoint was stored, so that a restore writing either trigger's zone would
  // show up as 3 or 7.
  manager.SetCurrentSoundZone(0);
  ASSERT_EQ(Checkpoints().RestoreCheckpoint(), CheckpointMgr::RESTORE_DONE);
  EXPECT_EQ(SoundZoneTrigger::Of(Object(1))->GetZoneNumber(), 7);
  EXPECT_EQ(manager.GetCurrentSoundZone(), 0) << "the restore leaves the sound manager's zone";
  Message(ScriptMessage::kDisablePermanently, 0);
  // An entry that still worked would set the zone to 7.
  Enter(1);
  EXPECT_EQ(manager.GetCurrentSoundZone(), 0);
}

// ---------------------------------------------------------------- variety bank, music

TEST_F(SoundTriggers, VarietyTriggerAsksForItsBankWhenEnabledAndInside) {
  Place({"Market SoundVarietyAsyncTrigger BankID=int:4", "Dock SoundVarietyAsyncTrigger StartEnabled=int:1 OneShot=int:1 "
                                                         "BankID=int:9"});
  const int askedBefore = GetNumVarietyBanksAsked();
  const struct {
    int trigger;
    uint32_t event;
    int asked;  // since placement
  } steps[] = {{0, ScriptEvent::kPlayerEnter, 0}, {0, ScriptMessage::kEnable, 1},   {0, ScriptMessage::kDisable, 1},
               {0, ScriptMessage::kActivate, 2},  {0, ScriptEvent::kPlayerLeave, 2}, {0, ScriptEvent::kPlayerEnter, 3},
               {1, ScriptEvent::kPlayerEnter, 4}, {1, ScriptEvent::kPlayerEnter, 4}};
  // A bank is asked for only when the trigger is both enabled and entered. The first entry finds
  // it disabled, so the request waits for "Enable". Activating asks again and also enables it,
  // since the entry after that asks once more. The one-shot trigger asks on its first entry only.
  for (const auto& s : steps) {
    Fire(s.trigger, s.event);
    EXPECT_EQ(GetNumVarietyBanksAsked() - askedBefore, s.asked) << s.trigger << " " << s.event;
  }
  EXPECT_EQ(GetLastVarietyBankAsked(), 9);
  EXPECT_EQ(State(1), "Complete");
  // The checkpoint keeps enabled and inside; restoring loads nothing.
  Fire(0, ScriptMessage::kDisable);
  Checkpoints().StoreCheckpoint();
  MakeScriptObjects();
  ASSERT_EQ(Checkpoints().RestoreCheckpoint(), CheckpointMgr::RESTORE_DONE);
  const SoundVarietyAsyncTrigger& market = *SoundVarietyAsyncTrigger::Of(Object(0));
  EXPECT_FALSE(market.IsEnabled());
  EXPECT_TRUE(market.IsPlayerInside());
  EXPECT_EQ(State(1), "Complete");
  EXPECT_EQ(GetNumVarietyBanksAsked() - askedBefore, 4);
}

TEST_F(SoundTriggers, MusicTriggerChangesTheMusicOnEachEntryOrOnceUntilDeactivated) {
  Place({"Again SoundMusicTrigger SendEvent=int:1 EventID=int:5 ChangeVolume=int:1 MusicPercent=int:80",
         "Once SoundMusicTrigger OneShot=int:1 SendEvent=int:1 EventID=int:7",
         "Fade SoundMusicTrigger ChangeVolume=int:1 MusicPercent=int:30 FadeMS=int:1000"});
  // The music volume is shared state, so it starts from a known value.
  MUSIC_SetVolume(1.0f);
  const int sentBefore = MUSIC_GetNumSentEvents();
  const struct {
    int trigger;
    uint32_t event;
    int sent;  // music events since placement
    int lastEvent;
    const char* state;
  } steps[] = {{0, ScriptEvent::kPlayerEnter, 1, 5, "InActive"}, {0, ScriptMessage::kActivate, 2, 5, "InActive"},
               {1, ScriptEvent::kPlayerEnter, 3, 7, "Active"},   {1, ScriptEvent::kPlayerEnter, 3, 7, "Active"},
               {1, ScriptMessage::kDeactivate, 3, 7, "InActive"}, {1, ScriptEvent::kPlayerEnter, 4, 7, "Active"},
               {0, ScriptEvent::kPlayerEnter, 5, 5, "InActive"}};
  // The first trigger falls back to "InActive" after each entry and so sends every time. The
  // one-shot trigger stays "Active" and ignores its second entry until a deactivation readies it
  // for another send.
  for (const auto& s : steps) {
    Fire(s.trigger, s.event);
    EXPECT_EQ(MUSIC_GetNumSentEvents() - sentBefore, s.sent);
    EXPECT_EQ(MUSIC_GetLastSentEvent(), s.lastEvent);
    EXPECT_EQ(State(s.trigger), s.state);
  }
  EXPECT_FLOAT_EQ(MUSIC_GetVolumeTarget(), 0.8f) << "set at once";
  Enter(2);
  EXPECT_FLOAT_EQ(MUSIC_GetVolumeTarget(), 0.3f) << "the fade's target";
  // A one-shot trigger restored Active stays deaf to entries; nothing is sent on restore.
  Checkpoints().StoreCheckpoint();
  MakeScriptObjects();
  ASSERT_EQ(Checkpoints().RestoreCheckpoint(), CheckpointMgr::RESTORE_DONE);
  EXPECT_EQ(State(1), "Active");
  Enter(1);
  // Still the five from the steps: the fade trigger has no SendEvent, and neither the restore nor
  // this entry sent anything.
  EXPECT_EQ(MUSIC_GetNumSentEvents() - sentBefore, 5);
  // TearDown does not touch the music, so the volume target of 0.3 is replaced here, before other
  // tests run.
  MUSIC_SetVolume(1.0f);
}

}  // namespace
}  // namespace sound_triggers_test
