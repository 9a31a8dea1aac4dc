/*
 * Changes the interactive music when the player enters a placed trigger or a script activates it.
 * Either event moves the machine from InActive to Active and runs Action_DoMusic, which applies
 * the changes the property record asks for. A repeating trigger then hands itself "Deactivate" and
 * is back in InActive within the same call, while a one-shot trigger stays in Active. Leaving the
 * volume has no entry in the tables and so does not undo the music change.
 */
#include "script/presentation/SoundMusicTrigger.h"

#include "audio/Music.h"
#include "game/CheckpointMgr.h"
#include "script/presentation/SoundTriggerFields.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/ScriptMessages.h"

namespace SoundField = SoundTriggerField;

const LeanStateMachine::Transition SoundMusicTrigger::s_allStatesTransitions[] = {
    {ScriptMessage::kDisablePermanently, nullptr, &s_state_Complete, nullptr},
    {},
};

const LeanStateMachine::Transition SoundMusicTrigger::s_inActiveTransitions[] = {
    {ScriptMessage::kActivate, nullptr, &s_state_Active, &Action_DoMusic},
    {ScriptEvent::kPlayerEnter, nullptr, &s_state_Active, &Action_DoMusic},
    {},
};

// Player entry and "Activate" are not listed here, so a one-shot trigger that has fired ignores
// both until a script sends "Deactivate", after which it can fire once more.
const LeanStateMachine::Transition SoundMusicTrigger::s_activeTransitions[] = {
    {ScriptMessage::kDeactivate, nullptr, &s_state_InActive, nullptr},
    {},
};

const LeanStateMachine::State SoundMusicTrigger::s_state_AllStates{"AllStates", nullptr, nullptr, s_allStatesTransitions};
const LeanStateMachine::State SoundMusicTrigger::s_state_InActive{"InActive", &s_state_AllStates, nullptr,
                                                                  s_inActiveTransitions};
const LeanStateMachine::State SoundMusicTrigger::s_state_Active{"Active", &s_state_AllStates, nullptr,
                                                                s_activeTransitions};
const LeanStateMachine::State SoundMusicTrigger::s_state_Complete{"Complete", nullptr, nullptr, nullptr};

namespace {
// The order is part of the checkpoint format, as the state is saved by its place here.
const LeanStateMachine::State* const kSoundMusicTriggerStates[] = {
    &SoundMusicTrigger::s_state_AllStates, &SoundMusicTrigger::s_state_InActive, &SoundMusicTrigger::s_state_Active,
    &SoundMusicTrigger::s_state_Complete};
}  // namespace

void SoundMusicTrigger::InitClass() {
  static BSObjectClassInfo s_info(kClassId, &SoundMusicTriggerLifeManager, BSObject::kScriptObject);
  CheckpointMgr::RegisterRestoreHandler(kClassId, &FindByTriggerIndex);
}

bool SoundMusicTrigger::SoundMusicTriggerLifeManager(BSObject* object, uint32_t, BSObjectCallbackMsg message, void*) {
  if (message == BSOBJECT_CALLBACK_CREATE || message == BSOBJECT_CALLBACK_DESTROY) {
    CreateOrDelete<SoundMusicTrigger>(object, message == BSOBJECT_CALLBACK_CREATE, s_state_InActive, kClassId);
  }
  return true;
}

std::span<const LeanStateMachine::State* const> SoundMusicTrigger::States() const { return kSoundMusicTriggerStates; }

// The "Deactivate" that DoMusicHelper hands back is listed only in Active's table, so this relies
// on Active being the current state by the time the action runs; in InActive the event would find
// no entry.
void SoundMusicTrigger::Action_DoMusic(IContext& context, const IEvent&, const Transition&) {
  static_cast<SoundMusicTrigger&>(context).DoMusicHelper();
}

// Every field is read anew, so the record's values of the moment count.
void SoundMusicTrigger::DoMusicHelper() {
  const FlexProp& record = GetProperty();
  if (record.GetBool(SoundField::kChangeMusicVolume)) {
    // Percent becomes a factor without clamping here: 50 with a fade of 2000 calls MUSIC_Fade(0.5,
    // 2000), and 50 with a fade of 0 calls MUSIC_SetVolume(0.5).
    const float volume = static_cast<float>(record.GetInt(SoundField::kMusicPercent)) / 100.0f;
    const int fadeMs = record.GetInt(SoundField::kMusicFadeMs);
    if (fadeMs != 0) {
      MUSIC_Fade(volume, fadeMs);
    } else {
      MUSIC_SetVolume(volume);
    }
  }
  if (record.GetBool(SoundField::kSendMusicEvent)) MUSIC_SendEvent(record.GetInt(SoundField::kMusicEvent));
  if (record.GetBool(SoundField::kSetMusicLevel)) MUSIC_SetLevel(record.GetInt(SoundField::kMusicLevel));
  if (record.GetBool(SoundField::kSetMusicLatency)) MUSIC_SetLatency(record.GetInt(SoundField::kMusicLatency));
  // Ready for the next entry at once, unless it plays once.
  if (!record.GetBool(PlacedTriggerField::kOneShot)) HandToSelf(ScriptMessage::kDeactivate);
}
