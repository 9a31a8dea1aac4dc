/*
 * Plays sounds and spoken lines for scripted sequences and stops them again by handle. Both
 * playing actions go through SendRegisteredSound, which registers an entry with the actor and
 * hands the sound a callback with three words: the entry, the actor and the bus. The callback
 * switches audio buses and shows the subtitle when the sound starts, then undoes the buses and
 * removes the entry when it ends. ActionStopSound finds a sound through that same registry, so its
 * record must name the handle the playing record used.
 */
#include "script/sequences/GagSoundActions.h"

#include "audio/AudioBus.h"
#include "audio/AudioHooks.h"
#include "audio/GameSoundEvents.h"
#include "audio/NPCVocalMan.h"
#include "audio/SoundMan.h"
#include "core/CRC32.h"
#include "objects/CSoldierObject.h"
#include "objects/IGagActor.h"
#include "script/sequences/DialogueSpeaker.h"
#include "scriptobjects/FlexPropDatabase.h"
#include "scriptobjects/TriggerObject.h"

namespace {

// The alias-table category of speech.
constexpr int kGagSpeechCategory = 2;

// Records without a handle name all hash the empty string and therefore share one id.
uint32_t GagSoundHandleOf(const FlexProp& record) {
  const char* handle = record.GetString(GagSoundActionField::kHandle);
  return ZQ::CRC32::CalcString(handle != nullptr ? handle : "");
}

}  // namespace

// The code is a set of bits, so start and end are tested separately and one call may carry both.
// Speech is recognised by the entry's category and the signal by callback word 2, so a sound can
// switch both buses, and the end releases exactly those that the start took.
void GagSoundEventCallback(Vantor::SoundEntry* entry, Vantor::SoundCBEventCode code) {
  const bool speech = entry->GetCategory() == kGagSpeechCategory;
  const bool signal = static_cast<uint32_t>(entry->GetCallbackData(2)) == kGagSignalBus;
  if ((code & Vantor::kSoundCBStart) != 0) {
    if (speech) ActivateBus(kDialogueBusCrc, kDialogueBusSlot);
    if (signal) ActivateBus(kGagSignalBus, kGagSignalBusSlot);
    DisplayAliasSubtitle(entry->GetAliasCRC());
  }
  if ((code & Vantor::kSoundCBEnd) != 0) {
    if (speech) DeactivateBus(kDialogueBusCrc, kDialogueBusSlot);
    if (signal) DeactivateBus(kGagSignalBus, kGagSignalBusSlot);
    auto* registered = reinterpret_cast<RegistryInstance*>(entry->GetCallbackData(0));
    auto* actor = reinterpret_cast<IGagActor*>(entry->GetCallbackData(1));
    // The entry's destructor clears the words of every entry of the sound, so a sound
    // whose entries end one by one leaves the actor once.
    if (registered != nullptr && actor != nullptr) actor->DestroyRegInstance(*registered);
  }
}

CScriptedGagAction* ActionPlaySound::Create(TriggerObject& record) {
  const FlexProp& property = record.GetProperty();
  // GetInt is signed, and the cast gives back the unsigned alias id.
  return new ActionPlaySound(static_cast<uint32_t>(property.GetInt(GagSoundActionField::kAlias)), property.GetBool(GagSoundActionField::kWait),
                             GagSoundHandleOf(property), property.GetBool(GagSoundActionField::kSignal));
}

namespace {

// Registers the sound under the handle id with the actor, sends it with the actions'
// callback (the bus word given) and, when it plays and the action waits, blocks the
// sequence on it. The handle, 0 when nothing played (the entry is gone again).
uint32_t SendRegisteredSound(SoundAliasEvent& sound, IGagActor& actor, uint32_t handleId, uint32_t bus, bool wait,
                             bool& carryOn) {
  // The entry must exist before the sound is sent, because its address is one of the callback's
  // words. If the actor gives no entry, the sound is not sent.
  RegistryInstance* entry = actor.PreRegisterSound(handleId);
  if (entry == nullptr) return 0;
  entry->SetKind(RegistryInstance::kSound);
  sound.SetNotifyCallback(GagSoundEventCallback, Vantor::kSoundCBStart | Vantor::kSoundCBEnd);
  sound.SetCallbackData(0, reinterpret_cast<intptr_t>(entry));
  sound.SetCallbackData(1, reinterpret_cast<intptr_t>(&actor));
  sound.SetCallbackData(2, static_cast<intptr_t>(bus));
  const uint32_t handle = sound.SendEvent();
  // Nothing will play, so no end event can be counted on to remove the entry; it is taken out
  // here.
  if (handle == 0) {
    actor.DestroyRegInstance(*entry);
    return 0;
  }
  entry->SetSoundHandle(handle);
  // Reached only with a sound that plays. Blocking earlier could leave the sequence waiting for a
  // sound that never began.
  if (wait) {
    carryOn = false;
    actor.SetAwaitedSound(handle);
  }
  return handle;
}

}  // namespace

void ActionPlaySound::StartGagAction(IGagActor& actor, bool& carryOn) {
  if (m_alias == kGagNoSoundAlias) return;
  // Starting at the origin keeps the position defined even if the actor writes none.
  CVector3 position(0.0f, 0.0f, 0.0f);
  actor.GetPosition(position);
  const PositionSoundEmitter emitter(position);
  SoundAliasEvent sound(m_alias, emitter);
  const uint32_t bus = m_signal ? kGagSignalBus : kDefaultAudioBus;
  if (SendRegisteredSound(sound, actor, m_handle, bus, m_wait, carryOn) == 0) return;
  // The second alias follows only when the first one played. It is sent without registration, so
  // the sequence does not wait for it and ActionStopSound cannot find it.
  if (m_signal) SoundAliasEvent(kGagSignalSecondAlias, emitter).SendEvent();
}

CScriptedGagAction* ActionPlayDialogue::Create(TriggerObject& record) {
  const FlexProp& property = record.GetProperty();
  return new ActionPlayDialogue(static_cast<uint32_t>(property.GetInt(GagSoundActionField::kAlias)),
                                property.GetBool(GagSoundActionField::kWait), GagSoundHandleOf(property),
                                property.GetInt(DialogueField::kTeam), property.GetList(DialogueField::kFilter),
                                property.GetBool(DialogueField::kLipSync),
                                property.GetInt(DialogueField::kLookAtPlayer) != 0);
}

// The actor's receiver answers the query, built from team and filter, by filling in a speaker.
// With no alias, receiver or speaker the method returns with the carry-on flag untouched, so a
// waiting line does not hold up the sequence.
void ActionPlayDialogue::StartGagAction(IGagActor& actor, bool& carryOn) {
  if (m_alias == kGagNoSoundAlias) return;
  IEventReceiver* receiver = actor.GetEventReceiver();
  if (receiver == nullptr) return;
  DialogueQueryEvent query(m_team, m_filter);
  receiver->HandleEventOrMessage(query);
  CSoldierObject* speaker = query.GetSpeaker();
  if (speaker == nullptr) return;
  SoundAliasEvent sound(m_alias, SceneNodeSoundEmitter(speaker), 1.0f);
  // The jaw is reset and the sound marked vocal before sending, so both are in place when the line
  // starts.
  if (m_lipSync) {
    speaker->SetJawValue(0.0f);
    sound.SetVocal(true);
  }
  SendRegisteredSound(sound, actor, m_handle, kDefaultAudioBus, m_wait, carryOn);
  // The send's result is not checked, so the speaker turns to the player even if the line did not
  // play.
  if (m_lookAtPlayer) DialogueSpeaker::LookAtPlayer(*speaker);
}

CScriptedGagAction* ActionStopSound::Create(TriggerObject& record) {
  return new ActionStopSound(GagSoundHandleOf(record.GetProperty()));
}

// The registry can hold entries of other kinds, so both kind and handle id must match. Only the
// first match is stopped: with two sounds under one handle, the second plays on. Returning at once
// also keeps the loop from stepping on from an entry it has just removed.
void ActionStopSound::StartGagAction(IGagActor& actor, bool&) {
  for (RegistryInstance* entry = actor.GetFirstRegistered(); entry != nullptr; entry = entry->GetNext()) {
    if (entry->GetKind() != RegistryInstance::kSound || entry->GetHandleId() != m_handle) continue;
    Vantor::SoundMan::Instance()->RemoveSound(entry->GetSoundHandle());
    actor.RemoveRegistered(*entry);
    return;
  }
}
