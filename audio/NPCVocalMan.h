#pragma once
// The soldiers' voices: the generic, hit, death, group, player-directed and
// squad-command calls of the AI (AiVocalsSoundEvent), scripted speech and scripted
// sounds that tell a script object when they end, and the manager that gates the
// calls, keeps who is speaking (one line per soldier) and remembers lines heard
// lately so that a call's variants do not repeat. Main thread; the notify callbacks
// run inside the sound manager's update. Updated once per frame after the sound
// manager, with the same frame ticks.

#include <cstdint>

#include "audio/GameSoundEvents.h"
#include "scene/ISubject.h"

class BSObject;
class SceneNode;

// The mix bus speech raises, by its name's CRC, and the priority slot it takes.
inline constexpr uint32_t kDialogueBusCrc = 0xD4008D50u;
inline constexpr int kDialogueBusSlot = 7;

// The kinds of line a soldier speaks, from the call number (scripted dialogue is 3).
enum class VocalCategory : int {
  kNone = 0,
  kGeneric = 1,
  kHit = 2,
  kScripted = 3,
  kDeath = 4,
  kPlayerDirected = 5,
  kGroup = 6,
  kSquadCommand = 7,
};
VocalCategory VocalCategoryOfCall(int call);

struct NPCVocalData {
  SceneNode* speaker = nullptr;
  uint32_t handle = 0;
  VocalCategory category = VocalCategory::kNone;
  float holdTime = 0.0f;  // frames the record stays after its line ended
  bool ended = false;
};

// A line heard lately: its patch, its bank (reduced to one bank bit) and the frames it
// still counts as recent.
struct RecentSoundRecord {
  int patch = 0;
  uint32_t bankMask = 0;
  float remaining = 0.0f;
};

class NPCVocalMan {
 public:
  static constexpr int kMostVocals = 32;
  static constexpr int kMostRecentLines = 75;

  // The soldier's line replaces his previous one (a scripted line's script hears that
  // it ended first); the recent line, when given, is remembered. A full list gives up
  // its oldest record.
  static void AddOrReplaceVocal(const NPCVocalData& data, const RecentSoundRecord* recent);
  // Drops the first record of the handle; stop = 1 also stops its sound.
  static void RemoveVocal(uint32_t handle, int stop);
  // Runs the gates and the records down by `frames` ticks; nothing while paused.
  static void Update(float frames);
  static void SetPaused(bool paused);
  static bool IsPaused();
  // Empties both lists and opens the gates, so that a level's calls are voiced alike
  // whatever ran before it.
  static void Clear();

  // The category of the speaker's latest record; kNone when he has none.
  static VocalCategory GetSpeakerCategory(const SceneNode* speaker);
  static void MarkEnded(uint32_t handle);
  static bool IsRecent(int patch, uint32_t bankMask);
  static int GetNumVocals();
  static int GetNumRecentLines();

  // The gates, in frames: a call of the kind is refused while its gate is above 0.
  static float voiceGate;
  static float groupGate;
  static float playerGate;
  static float squadCommandGate;
};

// Keeps one bank bit of an entry's bank mask: bit 30 or 31 alone when set, else the bit
// of the first bank type loaded.
uint32_t ReduceVocalBankMask(uint32_t mask);

// A soldier's voice call: "<voice>_<call>", the zone's variant first. Refused (-12) when
// a gate is closed, the soldier is already speaking (chatter) or speaking scripted
// dialogue (a hit), or every variant was heard lately. The emitter is the speaker's node.
class AiVocalsSoundEvent : public Qor3SoundEvent {
 public:
  static constexpr int kRefused = -12;
  static constexpr int kNumCalls = 41;
  static constexpr int kNumVoices = 10;
  static constexpr float kGateDistance = 50.0f;

  AiVocalsSoundEvent(int call, int voice, int azimuth, int distance);
  // The handle (as a positive value), 0 when scheduling failed, or kRefused.
  int64_t SendEvent64();
  uint32_t SendEvent() override;
  static int EndEvent(uint32_t handle);
  static void NotifyCallback(Vantor::SoundEntry* entry, Vantor::SoundCBEventCode code);
  // Looks the call's alias up to five times while the variant found was heard lately;
  // `allRecent` says whether all five were. True when the last lookup found entries.
  bool CheckSoundEntries(bool& allRecent);

  int call = 0;
  int voice = 0;
  float gateDistance = kGateDistance;
  uint32_t aliasCrc = 0;  // 0: the built name

 private:
  char m_name[64] = {};
};

// A scripted sound: its script object hears event `endEvent` when it ends (data words
// 0 and 1), and its alias's subtitle shows when it starts.
class ScriptSoundAliasEvent : public SoundAliasEvent {
 public:
  ScriptSoundAliasEvent(uint32_t alias, const SceneNodeSoundEmitter& emitter, BSObject* script, int endEvent);
  uint32_t SendEvent() override;
  // Stops the sound only when it is a soldier's speech (a vocal record holds it).
  static int EndEvent(uint32_t handle);
  static void NotifyScriptCallback(Vantor::SoundEntry* entry, Vantor::SoundCBEventCode code);
  static void InitStaticData();
};

// A soldier's scripted line: registered as his speech (category 3) when its first entry
// is speech, raising the dialogue bus while it plays.
class ScriptDialogSoundAliasEvent : public ScriptSoundAliasEvent {
 public:
  ScriptDialogSoundAliasEvent(uint32_t alias, const SceneNodeSoundEmitter& emitter, BSObject* script, int endEvent);
  uint32_t SendEvent() override;
  static void NotifyScriptCallback(Vantor::SoundEntry* entry, Vantor::SoundCBEventCode code);
  static void InitStaticData();
};
