/*
 * Decides which voice calls are heard and remembers who is speaking.
 * AiVocalsSoundEvent::SendEvent64 passes a call through its gate, a test of what the speaker is
 * already saying and a search for a line not played lately; then it starts the sound, closes the
 * gate if there is one and records the speaker. NPCVocalMan::Update counts gates, recent lines and
 * the hold times of finished lines down in frames. Scripted dialogue enters the same records
 * through AddOrReplaceVocal, without the gates. Sound end callbacks mark or drop the records,
 * matched by sound handle.
 */
#include "audio/NPCVocalMan.h"

#include <cstdio>
#include <vector>

#include "audio/AudioBus.h"
#include "audio/AudioHooks.h"
#include "audio/GameSoundNames.h"
#include "audio/SoundEntryPool.h"
#include "audio/SoundMan.h"
#include "core/CRC32.h"
#include "core/GameTicks.h"
#include "core/Print.h"
#include "scene/SceneNode.h"
#include "scriptobjects/BSUtil.h"

namespace {


// The gates' tuning, in seconds.
constexpr float kNPCVoiceGateTimeMin = 0.25f;
constexpr float kNPCVoiceGateTimeMax = 0.35f;
constexpr float kGroupGateTimeMin = 7.0f;
constexpr float kGroupGateTimeMax = 12.0f;
constexpr float kPlayerGateTimeMin = 7.0f;
constexpr float kPlayerGateTimeMax = 12.0f;
constexpr float kSquadCommandGateTimeMin = 2.0f;
constexpr float kSquadCommandGateTimeMax = 4.0f;
constexpr float kIndividualNPCGateTime = 0.5f;  // a generic call's record, after its end
constexpr float kNPCShuffleTime = 5.0f;         // a generic call's line counts as recent
// Already in frames, unlike the seconds above, so it is used without kTicksPerSecond.
constexpr float kHitOrDeathRecentFrames = 299.7f;
constexpr int kRecentLookups = 5;
constexpr uint32_t kBankBitGlobal = 1u << 30;
constexpr uint32_t kBankBitLevel = 1u << 31;
constexpr int kHighestBankType = 26;
// The alias-table category of speech: its entries raise the dialogue bus while they play.
constexpr int kSpeechEntryCategory = 2;

constexpr const char* kAiCallNames[AiVocalsSoundEvent::kNumCalls] = {
    "HITS", "DETH", "YCHG", "MCIN", "MCRS", "FITH", "ESPT", "MESP", "RLOD", "EKLD", "GRNR",
    "HGRD", "HFIR", "WRNW", "AKLD", "LDMG", "REGN", "MMGS", "ALKE", "RALY", "DAMB", "GDST",
    "2SWN", "GRAD", "AGPU", "DMBG", "GRNP", "PLIN", "MGRL", "",     "SquadForward", "SquadHoldCover",
    "SquadFormUp", "", "", "", "", "", "", "", ""};

constexpr const char* kVoiceTypeNames[AiVocalsSoundEvent::kNumVoices] = {
    "UK_OFC", "UK_SGT", "GE_OFC", "RU_OFC", "RU_PAR", "RU_PARF", "UK_ROD", "GE_NEM", "US_OFC", "US_SGT"};

// One speaker's current or just finished line. `who` keeps its value after the node is gone,
// whereas `speaker` turns null, so matching uses the first and the test for a living speaker the
// second.
struct VocalRecord {
  WeakPtr<SceneNode, 8> speaker;    // null once the speaker's node is gone
  const SceneNode* who = nullptr;   // the speaker, for comparison only
  uint32_t handle = 0;
  VocalCategory category = VocalCategory::kNone;
  float holdTime = 0.0f;
  bool ended = false;

  void CopyFrom(const VocalRecord& other) {
    speaker.Set(other.speaker.Get());
    who = other.who;
    handle = other.handle;
    category = other.category;
    holdTime = other.holdTime;
    ended = other.ended;
  }
};

// The first s_vocalCount records are live and stand oldest first; a new one goes to the end.
VocalRecord s_vocals[NPCVocalMan::kMostVocals];
int s_vocalCount = 0;
RecentSoundRecord s_recent[NPCVocalMan::kMostRecentLines];
int s_recentCount = 0;
bool s_vocalsPaused = false;

// Closes the gap by moving later records down, which keeps the order by age. The slot left over at
// the end still has its weak pointer, which is cleared so that it no longer refers to a node. The
// index must be below the count.
void DropVocalAt(int index) {
  for (int i = index; i + 1 < s_vocalCount; ++i) s_vocals[i].CopyFrom(s_vocals[i + 1]);
  --s_vocalCount;
  s_vocals[s_vocalCount].speaker.Set(nullptr);
}

void DropRecentAt(int index) {
  for (int i = index; i + 1 < s_recentCount; ++i) s_recent[i] = s_recent[i + 1];
  --s_recentCount;
}

int FindVocalOfHandle(uint32_t handle) {
  for (int i = 0; i < s_vocalCount; ++i) {
    if (s_vocals[i].handle == handle) return i;
  }
  return -1;
}

std::vector<Vantor::SoundEntry*>& ScriptSoundScratchList() {
  static std::vector<Vantor::SoundEntry*> s_list;
  return s_list;
}

std::vector<Vantor::SoundEntry*>& ScriptDialogScratchList() {
  static std::vector<Vantor::SoundEntry*> s_list;
  return s_list;
}

// The script object a scripted sound tells when it ends (data word 0), with the event.
void NotifyScriptOfEnd(const Vantor::SoundEntry& entry) {
  auto* script = reinterpret_cast<BSObject*>(entry.GetCallbackData(0));
  const intptr_t event = entry.GetCallbackData(1);
  // Event -1 and a null script both mean that nobody is told.
  if (script != nullptr && event != -1) BSObjectTriggerEvent(script, static_cast<int>(event), nullptr, nullptr);
}

// Says once per alias that a voice call names no alias of the level.
void ReportMissingVocal(const char* name) {
  static uint32_t s_reported[64] = {};
  static int s_count = 0;
  const uint32_t crc = ZQ::CRC32::CalcString(name);
  for (int i = 0; i < s_count; ++i) {
    if (s_reported[i] == crc) return;
  }
  if (s_count < 64) s_reported[s_count++] = crc;
  PRINT_string(PRINT_CHANNEL_ALERT, "AiVocalsSoundEvent: the level has no alias %s; the call stays silent\n", name);
}

float GateFrames(float minSeconds, float maxSeconds) {
  return kTicksPerSecond * Vantor::SoundMan::Instance()->RandomReal(minSeconds, maxSeconds);
}

}  // namespace

// Each gate is a number of frames left, shared by all speakers. Calls pass at 0 or below, so
// Update may let it run negative.
float NPCVocalMan::voiceGate = 0.0f;
float NPCVocalMan::groupGate = 0.0f;
float NPCVocalMan::playerGate = 0.0f;
float NPCVocalMan::squadCommandGate = 0.0f;

VocalCategory VocalCategoryOfCall(int call) {
  switch (call) {
    case 0:
      return VocalCategory::kHit;
    case 1:
      return VocalCategory::kDeath;
    case 30:
    case 31:
    case 32:
      return VocalCategory::kSquadCommand;
    case 35:
      return VocalCategory::kPlayerDirected;
    case 38:
      return VocalCategory::kGroup;
    default:
      return VocalCategory::kGeneric;
  }
}

// Reduces a mask to at most one bit, so that two masks can be compared as equal. The global bit
// wins, then the level bit; otherwise the lowest loaded bank type decides. If that is type 3, mask
// 6 gives bit 2, which is 4, and mask 2 gives 0.
uint32_t ReduceVocalBankMask(uint32_t mask) {
  if ((mask & kBankBitGlobal) != 0) return kBankBitGlobal;
  if ((mask & kBankBitLevel) != 0) return kBankBitLevel;
  int type = 1;
  while (type <= kHighestBankType && !Vantor::SoundMan::Instance()->GetAsyncIsLoaded(type)) ++type;
  return mask & (1u << (type - 1));
}

// Keeps one record for a speaker: the old line is cut off, its record dropped and the new one
// added at the end. Calls without a speaker compare equal as null and so share a record as well.
void NPCVocalMan::AddOrReplaceVocal(const NPCVocalData& data, const RecentSoundRecord* recent) {
  for (int i = 0; i < s_vocalCount; ++i) {
    if (s_vocals[i].who != data.speaker) continue;
    // A script waiting on the replaced line is told here that it ended. The entries are found by
    // handle, so this comes before RemoveSound.
    if (s_vocals[i].category == VocalCategory::kScripted) {
      std::vector<Vantor::SoundEntry*>& entries = ScriptSoundScratchList();
      entries.clear();
      Vantor::SoundMan::Instance()->GetSoundEntries(s_vocals[i].handle, entries);
      if (!entries.empty()) NotifyScriptOfEnd(*entries.front());
    }
    Vantor::SoundMan::Instance()->RemoveSound(s_vocals[i].handle);
    DropVocalAt(i);
    break;
  }
  if (recent != nullptr) {
    if (s_recentCount == kMostRecentLines) DropRecentAt(0);
    RecentSoundRecord& line = s_recent[s_recentCount++];
    line = *recent;
    // Stored in reduced form because CheckSoundEntries asks IsRecent with a reduced mask; a raw
    // one might not match.
    line.bankMask = ReduceVocalBankMask(recent->bankMask);
  }
  // When the list is full the oldest record makes room; its sound is not stopped, merely no longer
  // tracked.
  if (s_vocalCount == kMostVocals) DropVocalAt(0);
  VocalRecord& record = s_vocals[s_vocalCount++];
  record.speaker.Set(data.speaker);
  record.who = data.speaker;
  record.handle = data.handle;
  record.category = data.category;
  record.holdTime = data.holdTime;
  record.ended = data.ended;
}

// A stop of 1 also removes the sound; the dialogue end callback passes 0, as its sound is ending
// by itself. An unknown handle is ignored, so a late or second call changes nothing.
void NPCVocalMan::RemoveVocal(uint32_t handle, int stop) {
  const int index = FindVocalOfHandle(handle);
  if (index < 0) return;
  if (stop == 1) Vantor::SoundMan::Instance()->RemoveSound(handle);
  DropVocalAt(index);
}

void NPCVocalMan::Update(float frames) {
  if (s_vocalsPaused) return;
  voiceGate -= frames;
  groupGate -= frames;
  playerGate -= frames;
  squadCommandGate -= frames;
  for (int i = 0; i < s_recentCount;) {
    s_recent[i].remaining -= frames;
    if (s_recent[i].remaining <= 0.0f) {
      // No step forward after a drop, since the next entry has moved into this index.
      DropRecentAt(i);
    } else {
      ++i;
    }
  }
  for (int i = 0; i < s_vocalCount;) {
    VocalRecord& record = s_vocals[i];
    // A line still playing keeps its record however long it lasts. After its end the record stays
    // for holdTime, during which generic calls from this speaker are still refused, or goes at
    // once if the node is gone.
    if (record.ended) {
      record.holdTime -= frames;
      if (record.holdTime <= 0.0f || record.speaker.Get() == nullptr) {
        DropVocalAt(i);
        continue;
      }
    }
    ++i;
  }
}

void NPCVocalMan::SetPaused(bool paused) { s_vocalsPaused = paused; }
bool NPCVocalMan::IsPaused() { return s_vocalsPaused; }

// Forgets records, recent lines and gates, but stops no sound and leaves the pause flag as it is.
// Dropping from the end avoids moving records.
void NPCVocalMan::Clear() {
  while (s_vocalCount > 0) DropVocalAt(s_vocalCount - 1);
  s_recentCount = 0;
  voiceGate = 0.0f;
  groupGate = 0.0f;
  playerGate = 0.0f;
  squadCommandGate = 0.0f;
}

VocalCategory NPCVocalMan::GetSpeakerCategory(const SceneNode* speaker) {
  VocalCategory category = VocalCategory::kNone;
  for (int i = 0; i < s_vocalCount; ++i) {
    if (s_vocals[i].who == speaker) category = s_vocals[i].category;
  }
  return category;
}

// Only marks the record; removing it here would skip the hold time that Update counts.
void NPCVocalMan::MarkEnded(uint32_t handle) {
  for (int i = 0; i < s_vocalCount; ++i) {
    if (s_vocals[i].handle == handle) s_vocals[i].ended = true;
  }
}

bool NPCVocalMan::IsRecent(int patch, uint32_t bankMask) {
  for (int i = 0; i < s_recentCount; ++i) {
    if (s_recent[i].patch == patch && s_recent[i].bankMask == bankMask) return true;
  }
  return false;
}

int NPCVocalMan::GetNumVocals() { return s_vocalCount; }
int NPCVocalMan::GetNumRecentLines() { return s_recentCount; }

AiVocalsSoundEvent::AiVocalsSoundEvent(int callNumber, int voiceType, int callAzimuth, int callDistance)
    : call(callNumber), voice(voiceType) {
  azimuth = callAzimuth;
  distance = static_cast<float>(callDistance);
}

// Looks the alias up as many as five times, in case a try gives a first entry not played lately.
// The return value says whether the alias exists, allRecent whether each try met a recent line. A
// missing alias lets the caller go on to the plain name, while an all-recent one is refused
// without being reported missing.
bool AiVocalsSoundEvent::CheckSoundEntries(bool& allRecent) {
  const uint32_t crc = aliasCrc != 0 ? aliasCrc : ZQ::CRC32::CalcString(m_name);
  Vantor::SoundEntryPool& pool = Vantor::GameSoundScratchPool();
  Vantor::SoundMan* manager = Vantor::SoundMan::Instance();
  for (int attempt = 0; attempt < kRecentLookups; ++attempt) {
    pool.Clear();
    if (manager->HasAliasTable()) manager->GetSoundEntries(pool, crc);
    if (pool.IsEmpty()) {
      allRecent = false;
      return false;
    }
    const Vantor::SoundEntry& first = *pool.GetEntry(0);
    if (!NPCVocalMan::IsRecent(first.GetPatchNumber(), ReduceVocalBankMask(first.GetBankType()))) {
      allRecent = false;
      return true;
    }
  }
  allRecent = true;
  return true;
}

// Gives the sound handle, 0 if the sound did not start, or kRefused if a rule turned the call
// down. The gates are tested before any look-up. Hits and deaths have no gate, and distance limits
// generic calls alone.
int64_t AiVocalsSoundEvent::SendEvent64() {
  Vantor::GameSoundScratchPool().Clear();
  Vantor::SoundMan* manager = Vantor::SoundMan::Instance();
  const int zone = manager->GetCurrentSoundZone();
  if (call < 0 || call >= kNumCalls || voice < 0 || voice >= kNumVoices || zone > Vantor::kHighestSoundZone) {
    return kRefused;
  }
  const VocalCategory category = VocalCategoryOfCall(call);
  switch (category) {
    case VocalCategory::kGeneric:
      if (distance > gateDistance || NPCVocalMan::voiceGate > 0.0f) return kRefused;
      break;
    case VocalCategory::kPlayerDirected:
      if (NPCVocalMan::playerGate > 0.0f) return kRefused;
      break;
    case VocalCategory::kGroup:
      if (NPCVocalMan::groupGate > 0.0f) return kRefused;
      break;
    case VocalCategory::kSquadCommand:
      if (NPCVocalMan::squadCommandGate > 0.0f) return kRefused;
      break;
    default:
      break;
  }
  SceneNode* speaker = m_emitter != nullptr ? m_emitter->GetObjRef() : nullptr;
  if (speaker != nullptr) {
    const VocalCategory speaking = NPCVocalMan::GetSpeakerCategory(speaker);
    // A speaking soldier is not interrupted by chatter, nor scripted dialogue by a hit.
    if (category == VocalCategory::kGeneric && speaking != VocalCategory::kNone) return kRefused;
    if (category == VocalCategory::kHit && speaking == VocalCategory::kScripted) return kRefused;
  }
  bool allRecent = false;
  bool found = false;
  // Zone 2 tries "UK_SGT_RLOD_Zone2" before "UK_SGT_RLOD". The plain name is tried only if the
  // zone's alias is missing, not if its lines are all recent.
  if (zone > 0) {
    std::snprintf(m_name, sizeof(m_name), "%s_%s_Zone%d", kVoiceTypeNames[voice], kAiCallNames[call], zone);
    found = CheckSoundEntries(allRecent);
  }
  if (!found) {
    std::snprintf(m_name, sizeof(m_name), "%s_%s", kVoiceTypeNames[voice], kAiCallNames[call]);
    found = CheckSoundEntries(allRecent);
  }
  // Sound off (no alias table) leaves every call silent without a word.
  if (!found && manager->HasAliasTable()) ReportMissingVocal(m_name);
  if (!found || allRecent) return kRefused;
  Vantor::SoundEntryPool& pool = Vantor::GameSoundScratchPool();
  PlaceEntries();
  for (int i = 0; i < pool.GetCount(); ++i) {
    pool.GetEntry(i)->SetNotifyCallback(NotifyCallback, Vantor::kSoundCBStart | Vantor::kSoundCBEnd);
  }
  RecentSoundRecord recent;
  recent.patch = pool.GetEntry(0)->GetPatchNumber();
  recent.bankMask = pool.GetEntry(0)->GetBankType();
  const uint32_t handle = manager->AddSounds(pool);
  // A sound that did not start closes no gate and leaves the speaker's earlier line alone.
  if (handle == 0) return 0;
  NPCVocalData record;
  record.speaker = speaker;
  record.handle = handle;
  record.category = category;
  switch (category) {
    case VocalCategory::kGeneric:
      NPCVocalMan::voiceGate = GateFrames(kNPCVoiceGateTimeMin, kNPCVoiceGateTimeMax);
      record.holdTime = kTicksPerSecond * kIndividualNPCGateTime;
      recent.remaining = kTicksPerSecond * kNPCShuffleTime;
      break;
    case VocalCategory::kPlayerDirected:
      NPCVocalMan::playerGate = GateFrames(kPlayerGateTimeMin, kPlayerGateTimeMax);
      break;
    case VocalCategory::kGroup:
      NPCVocalMan::groupGate = GateFrames(kGroupGateTimeMin, kGroupGateTimeMax);
      break;
    case VocalCategory::kSquadCommand:
      NPCVocalMan::squadCommandGate = GateFrames(kSquadCommandGateTimeMin, kSquadCommandGateTimeMax);
      break;
    case VocalCategory::kHit:
    case VocalCategory::kDeath:
      recent.remaining = kHitOrDeathRecentFrames;
      break;
    default:
      break;
  }
  NPCVocalMan::AddOrReplaceVocal(record, &recent);
  return handle;
}

uint32_t AiVocalsSoundEvent::SendEvent() {
  const int64_t result = SendEvent64();
  return result > 0 ? static_cast<uint32_t>(result) : 0;
}

int AiVocalsSoundEvent::EndEvent(uint32_t handle) {
  NPCVocalMan::RemoveVocal(handle, 1);
  return 0;
}

void AiVocalsSoundEvent::NotifyCallback(Vantor::SoundEntry* entry, Vantor::SoundCBEventCode code) {
  const bool speech = entry->GetCategory() == kSpeechEntryCategory;
  if ((code & Vantor::kSoundCBStart) != 0 && speech) ActivateBus(kDialogueBusCrc, kDialogueBusSlot);
  if (code == Vantor::kSoundCBEnd) {
    if (speech) DeactivateBus(kDialogueBusCrc, kDialogueBusSlot);
    NPCVocalMan::MarkEnded(entry->GetSoundHandle());
  }
}

// The script and its event travel with the sound in data words 0 and 1, where NotifyScriptOfEnd
// reads them. The script is kept as a plain pointer, so it has to be valid still when the sound
// ends.
ScriptSoundAliasEvent::ScriptSoundAliasEvent(uint32_t alias, const SceneNodeSoundEmitter& emitter, BSObject* script,
                                             int endEvent)
    : SoundAliasEvent(alias, emitter, 1.0f) {
  SetNotifyCallback(NotifyScriptCallback, Vantor::kSoundCBStart | Vantor::kSoundCBEnd);
  SetCallbackData(0, reinterpret_cast<intptr_t>(script));
  SetCallbackData(1, endEvent);
}

uint32_t ScriptSoundAliasEvent::SendEvent() {
  SetCallbackData(2, -1);
  return SoundAliasEvent::SendEvent();
}

int ScriptSoundAliasEvent::EndEvent(uint32_t handle) {
  NPCVocalMan::RemoveVocal(handle, 1);
  return 0;
}

void ScriptSoundAliasEvent::NotifyScriptCallback(Vantor::SoundEntry* entry, Vantor::SoundCBEventCode code) {
  if ((code & Vantor::kSoundCBEnd) != 0) NotifyScriptOfEnd(*entry);
  if ((code & Vantor::kSoundCBStart) != 0) DisplayAliasSubtitle(entry->GetAliasCRC());
}

void ScriptSoundAliasEvent::InitStaticData() {
  ScriptSoundScratchList().clear();
  ScriptSoundScratchList().reserve(16);
}

ScriptDialogSoundAliasEvent::ScriptDialogSoundAliasEvent(uint32_t alias, const SceneNodeSoundEmitter& emitter,
                                                         BSObject* script, int endEvent)
    : ScriptSoundAliasEvent(alias, emitter, script, endEvent) {
  // Replaces the callback the base constructor has just set; inside this class the name means this
  // class's own NotifyScriptCallback.
  SetNotifyCallback(NotifyScriptCallback, Vantor::kSoundCBStart | Vantor::kSoundCBEnd);
}

uint32_t ScriptDialogSoundAliasEvent::SendEvent() {
  const uint32_t handle = SoundAliasEvent::SendEvent();
  if (handle == 0) return 0;
  SceneNode* speaker = m_emitter != nullptr ? m_emitter->GetObjRef() : nullptr;
  if (speaker == nullptr) return handle;
  std::vector<Vantor::SoundEntry*>& entries = ScriptDialogScratchList();
  entries.clear();
  Vantor::SoundMan::Instance()->GetSoundEntries(handle, entries);
  // The line plays in any case. Without a speaker, or with a category outside 1 to 5, it is just
  // not recorded, so it does not hold off the speaker's calls.
  if (entries.empty() || entries.front()->GetCategory() < 1 || entries.front()->GetCategory() > 5) return handle;
  for (Vantor::SoundEntry* entry : entries) entry->SetIsVocal(true);
  NPCVocalData record;
  record.speaker = speaker;
  record.handle = handle;
  record.category = VocalCategory::kScripted;
  // The null leaves the recent lines alone. Any recorded line of this speaker is cut off here,
  // after the new one has started.
  NPCVocalMan::AddOrReplaceVocal(record, nullptr);
  return handle;
}

void ScriptDialogSoundAliasEvent::NotifyScriptCallback(Vantor::SoundEntry* entry, Vantor::SoundCBEventCode code) {
  const bool speech = entry->GetCategory() == kSpeechEntryCategory;
  if ((code & Vantor::kSoundCBStart) != 0) {
    if (speech && DefaultBusIsActive()) ActivateBus(kDialogueBusCrc, kDialogueBusSlot);
    DisplayAliasSubtitle(entry->GetAliasCRC());
  }
  if ((code & Vantor::kSoundCBEnd) != 0) {
    // The record goes before the script is told: if the script's event starts a new line for this
    // speaker, AddOrReplaceVocal would otherwise find the old scripted record and could notify the
    // script again.
    NPCVocalMan::RemoveVocal(entry->GetSoundHandle(), 0);
    if (speech) DeactivateBus(kDialogueBusCrc, kDialogueBusSlot);
    NotifyScriptOfEnd(*entry);
  }
}

void ScriptDialogSoundAliasEvent::InitStaticData() {
  ScriptDialogScratchList().clear();
  ScriptDialogScratchList().reserve(16);
}
