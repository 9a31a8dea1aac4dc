// The AI voice calls: the frequency gate and the tuning record that sets it, the calls
// that pass ungated, the sides switched off, and the voice-call action queued with
// another action.

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "ai/agent/CAIDAction.h"
#include "ai/agent/SoldierAI.h"
#include "core/NameCrc.h"
#include "objects/AIDTunableParametersHandler.h"
#include "objects/DialogueManager.h"
#include "objects/EncounterManager.h"
#include "tests/objects/SoldierTestSupport.h"
#include "tests/support/LevelStreamParse.h"
#include "tools/writers/LevelStreamWriter.h"
#include "tools/writers/VoiceTuningWriter.h"

// This file's names stay its own when test files are compiled together.
namespace voice_calls_test {

using AI::DialogueManager;
namespace VoiceCall = AI::VoiceCall;

// The voice tuning table and the two side switches are reached through static functions, so what
// one test changes would still be there for the next. The fixture therefore puts both back before
// and after each test, and a test may change them freely without undoing it at its end.
class VoiceCalls : public soldier_test::Soldiers {
 protected:
  void SetUp() override {
    Soldiers::SetUp();
    DialogueManager::InitTunableParameters();
    AI::EncounterManager::EnableAlliedAID();
    AI::EncounterManager::EnableAxisAID();
  }
  void TearDown() override {
    DialogueManager::InitTunableParameters();
    AI::EncounterManager::EnableAlliedAID();
    AI::EncounterManager::EnableAxisAID();
    Soldiers::TearDown();
  }
  // A soldier of the team speaking in the voice.
  void Speaker(CSoldierObject& soldier, int32_t team, const char* voice) {
    Prepare(soldier, team);
    soldier.SetVoiceType(soldier_test::Crc(voice));
  }
  // Whether the request was voiced, and its result.
  static bool Voiced(int32_t call, const CSoldierObject& speaker, int32_t* result = nullptr) {
    // The result alone can't tell a voiced request from a swallowed one, since both come back
    // positive. The voiced counter is therefore read before and after, and only a rise of exactly
    // one counts as voiced.
    const int before = DialogueManager::GetNumVoiced();
    const int32_t played = DialogueManager::PlayAID(call, &speaker);
    if (result != nullptr) *result = played;
    return DialogueManager::GetNumVoiced() == before + 1;
  }
};

TEST_F(VoiceCalls, APeriodOfThreeVoicesRequestsOneFourAndSevenAndSwallowsTheRestAsHandled) {
  CSoldierObject soldier;
  Speaker(soldier, CSoldierObject::kAxis, "GE_OFC");
  DialogueManager::GetTuning(VoiceCall::kReloading).period = 3;
  for (int request = 1; request <= 8; ++request) {
    int32_t result = 0;
    const bool voiced = Voiced(VoiceCall::kReloading, soldier, &result);
    // With a period of 3 the first request passes and the next two are held back: 1, 4 and 7 leave
    // a remainder of 1 and are voiced, while 2, 3, 5, 6 and 8 are not.
    EXPECT_EQ(voiced, request % 3 == 1) << request;
    EXPECT_GT(result, 0) << request;  // voiced or swallowed, the caller counts it said
    if (!voiced) {
      EXPECT_EQ(result, 1) << request;
    }
  }
  // Another call keeps its own count.
  EXPECT_TRUE(Voiced(VoiceCall::kFireInTheHole, soldier));
}

TEST_F(VoiceCalls, ATuningPercentageBecomesAPeriodOfOneRequestInAHundredOverIt) {
  struct Case {
    int32_t percentage;
    int32_t period;
  };
  // The period is 100 divided by the percentage with the fraction dropped: 100/51 gives 1, 100/34
  // gives 2, and 100/33 and 100/26 both give 3. A percentage outside 1 to 100 gives 0, the period
  // that silences a call.
  const Case cases[] = {{100, 1}, {51, 1}, {50, 2}, {34, 2}, {33, 3}, {26, 3}, {25, 4}, {1, 100},
                        {101, 0}, {0, 0},  {-5, 0}};
  // Nothing below names the handler, but it has to exist before the streams are parsed for their
  // tuning records to reach the table.
  AI::AIDTunableParametersHandler handler;
  for (const Case& c : cases) {
    kestrel::tools::LevelStreamDescription description;
    kestrel::tools::LevelStreamResource record;
    record.id = kestrel::tools::LevelStreamId("Voices");
    record.type = VoiceCall::kTuningRecordType;
    // The word is unsigned, so -5 is stored as 0xFFFFFFFB; it must still end as period 0.
    record.fields.push_back(kestrel::tools::LevelStreamWords(NameCrc("EnemySpotted"), kestrel::tools::kLevelStreamNumberKind,
                                                            {static_cast<uint32_t>(c.percentage)}));
    // A field of no call is refused alone: the call's field after it still applies.
    record.fields.push_back(kestrel::tools::LevelStreamWords(NameCrc("NoSuchCall"), kestrel::tools::kLevelStreamNumberKind, {7}));
    // This field is keyed by a raw number instead of a hashed name; the check on kGrenadeClose
    // below reads the period it sets.
    record.fields.push_back(kestrel::tools::LevelStreamWords(0x4F2DBB04, kestrel::tools::kLevelStreamNumberKind,
                                                            {static_cast<uint32_t>(c.percentage)}));
    description.resources.push_back(record);
    testsupport::ParseLevelStream(kestrel::tools::BuildLevelStream(description));
    EXPECT_EQ(DialogueManager::GetTuning(VoiceCall::kEnemySpotted).period, c.period) << c.percentage;
    EXPECT_EQ(DialogueManager::GetTuning(VoiceCall::kGrenadeClose).period, c.period) << c.percentage;
    // No field of the record is for this call, so its period has to stay 1 whatever the other two
    // receive.
    EXPECT_EQ(DialogueManager::GetTuning(VoiceCall::kMoreEnemiesSpotted).period, 1) << c.percentage;
  }
}

TEST_F(VoiceCalls, TheWriterBuildsTheTuningFromCallCodesAndRefusesBadPairs) {
  kestrel::tools::LevelStreamResource record;
  std::string error;
  // The percentages go through the whole path from writer to stream to handler: 50 arrives as
  // period 2 and 0 as period 0. Zero is thus a valid percentage for the writer, a way to silence a
  // call.
  ASSERT_TRUE(kestrel::tools::MakeVoiceTuningResource("Voices", {"RLOD=50", "FITH=0"}, record, error)) << error;
  AI::AIDTunableParametersHandler handler;
  kestrel::tools::LevelStreamDescription description;
  description.resources.push_back(record);
  testsupport::ParseLevelStream(kestrel::tools::BuildLevelStream(description));
  EXPECT_EQ(DialogueManager::GetTuning(VoiceCall::kReloading).period, 2);
  EXPECT_EQ(DialogueManager::GetTuning(VoiceCall::kFireInTheHole).period, 0);

  // Both ends of the range are tried just outside it (101 and -1), then a pair with no percentage
  // and one whose percentage is a word. HITS and XXXX carry percentages that would be accepted, so
  // it is the code that gets them refused.
  for (const char* bad : {"RLOD=101", "RLOD=-1", "RLOD", "HITS=50", "XXXX=10", "RLOD=half"}) {
    EXPECT_FALSE(kestrel::tools::MakeVoiceTuningResource("Voices", {bad}, record, error)) << bad;
  }
}

TEST_F(VoiceCalls, ASilencedCallIsHandledEveryTimeAndUngatedCallsIgnoreTheTable) {
  CSoldierObject soldier;
  Speaker(soldier, CSoldierObject::kAllied, "UK_SGT");
  DialogueManager::GetTuning(VoiceCall::kPlayerHit).period = 0;
  for (int request = 0; request < 3; ++request) {
    int32_t result = 0;
    EXPECT_FALSE(Voiced(VoiceCall::kPlayerHit, soldier, &result));
    // A silenced call returns the same 1 as a request swallowed between two voiced ones, so the
    // caller treats it as said and has no failure to handle.
    EXPECT_EQ(result, 1);
  }
  for (const int32_t call : {VoiceCall::kPain, VoiceCall::kDeath, VoiceCall::kSquadForward, VoiceCall::kSquadHoldCover,
                             VoiceCall::kSquadFormUp}) {
    // The same period of 0 that silenced the call above has no effect on these. Each is requested
    // twice in a row, because a gated call could let its first request through and hold back the
    // second.
    DialogueManager::GetTuning(call).period = 0;
    EXPECT_TRUE(Voiced(call, soldier)) << call;
    EXPECT_TRUE(Voiced(call, soldier)) << call;
    EXPECT_EQ(DialogueManager::GetLastVoiced().call, call);
    EXPECT_EQ(DialogueManager::GetLastVoiced().voiceIndex, 1);
    EXPECT_EQ(DialogueManager::GetLastVoiced().header, 8);
  }
}

TEST_F(VoiceCalls, ASideSwitchedOffOrAnUnknownVoiceIsRefused) {
  struct Case {
    const char* voice;
    bool alliedOff, axisOff;
    bool voiced;
  };
  // Every speaker here is put on the Axis team, yet US_SGT is refused when the Allied side is off
  // and passes when the Axis side is off. The switch that applies follows the voice, not the
  // soldier's team. RU_PARF is refused with both sides on.
  const Case cases[] = {
      {"RU_PAR", false, true, false}, {"RU_PAR", true, false, true}, {"US_SGT", true, false, false},
      {"US_SGT", false, true, true},  {"RU_PARF", false, false, false}, {"", false, false, false},
  };
  for (const Case& c : cases) {
    CSoldierObject soldier;
    Speaker(soldier, CSoldierObject::kAxis, c.voice);
    if (c.alliedOff) AI::EncounterManager::DisableAlliedAID();
    if (c.axisOff) AI::EncounterManager::DisableAxisAID();
    int32_t result = 0;
    EXPECT_EQ(Voiced(VoiceCall::kEnemySpotted, soldier, &result), c.voiced) << c.voice;
    // A refusal must not be positive, which sets it apart from a swallowed request, whose result
    // is 1.
    EXPECT_EQ(result > 0, c.voiced) << c.voice;
    // Both sides go back on at the end of each pass, since the next case only switches sides off.
    AI::EncounterManager::EnableAlliedAID();
    AI::EncounterManager::EnableAxisAID();
  }
  EXPECT_EQ(DialogueManager::PlayAID(VoiceCall::kPain, nullptr), -1);
}

TEST_F(VoiceCalls, TheRecordCarriesTheSpeakersWholeMetresFromThePlayer) {
  static SceneNode avatar;  // the scene keeps its avatar slots past a reset
  CScene::g_scene.Reset();
  ASSERT_TRUE(CScene::g_scene.AddAvatar(&avatar));
  avatar.SetPosition(CVector3(1, 1, 0));
  struct Case {
    CVector3 speaker;
    int32_t metres;
  };
  // At the player's own place the distance is no number of metres: the largest.
  for (const Case& c : {Case{CVector3(4, 5, 0), 5}, Case{CVector3(1, 8.9f, 0), 7}, Case{CVector3(1, 1, 0), INT32_MAX}}) {
    CSoldierObject soldier;
    Speaker(soldier, CSoldierObject::kAxis, "GE_NEM");
    soldier.SetPosition(c.speaker);
    // The pain call is ungated, so each pass is voiced and leaves a fresh record to read.
    ASSERT_TRUE(Voiced(VoiceCall::kPain, soldier));
    EXPECT_EQ(DialogueManager::GetLastVoiced().distance, c.metres) << c.speaker.y;
    EXPECT_EQ(DialogueManager::GetLastVoiced().voiceIndex, 7);
  }
  CScene::g_scene.Reset();
}

// An action that goes on for as long as it is run.
class Waiting : public AIAction {
 public:
  uint32_t GetType() const override { return ActionTypeCode("WAIT"); }
  // Returning true keeps this action in the queue, so it is still action 0 after both runs in the
  // test below.
  bool Run(float, SoldierAI*) override { return true; }
};

TEST_F(VoiceCalls, AQueuedVoiceCallIsSaidOnceWhenItsActionStartsAndNeedsOneToGoWith) {
  CSoldierObject soldier;
  Speaker(soldier, CSoldierObject::kAxis, "GE_OFC");
  SoldierAI& agent = soldier.GetAgent();
  EXPECT_EQ(DialogueManager::CreateAIDAction(nullptr, VoiceCall::kReloading), nullptr);
  EXPECT_EQ(DialogueManager::CreateAIDAction(&agent, VoiceCall::kReloading), nullptr);  // nothing queued
  ASSERT_TRUE(agent.Actions().AddAction(std::make_unique<Waiting>()));
  // An action is queued by now, so this refusal comes from the call being kNone.
  EXPECT_EQ(DialogueManager::CreateAIDAction(&agent, VoiceCall::kNone), nullptr);
  CAIDAction* call = DialogueManager::CreateAIDAction(&agent, VoiceCall::kReloading);
  ASSERT_NE(call, nullptr);
  // The voice call is not queued as an entry of its own: it hangs on the action already there and
  // starts when that one runs.
  EXPECT_EQ(agent.Actions().GetAction(0)->GetLinkedAction(), call);
  EXPECT_EQ(call->GetType(), ActionTypeCode("AIDA"));

  const int before = DialogueManager::GetNumVoiced();
  agent.Actions().RunAction(1.0f, &agent);
  EXPECT_EQ(DialogueManager::GetNumVoiced(), before + 1);
  EXPECT_EQ(DialogueManager::GetLastVoiced().call, VoiceCall::kReloading);
  // The cast gives the address of the soldier's IAgentBody part, the type in which the speaker is
  // compared.
  EXPECT_EQ(DialogueManager::GetLastVoicedSpeaker(), static_cast<const IAgentBody*>(&soldier));
  EXPECT_EQ(agent.Actions().GetAction(0)->GetLinkedAction(), nullptr);  // finished in its run
  agent.Actions().RunAction(1.0f, &agent);
  // The waiting action has run again, but its link was dropped after the first run, so the count
  // stays one above where it began.
  EXPECT_EQ(DialogueManager::GetNumVoiced(), before + 1);
  // The waiting action never finishes by itself, so the list is emptied by hand while the soldier
  // still exists.
  agent.Actions().ClearActionList();
}

}  // namespace voice_calls_test
