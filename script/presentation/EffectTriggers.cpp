/*
 * Runs four kinds of placed trigger that change the bloom, the screen flash, the motion blur or
 * the ambient track when a player enters or a script activates them. A class callback builds the
 * trigger on its object, and the constructor sets the first state and registers for events. From
 * then on the transition tables decide which events count and call a static action, which casts
 * the context back to its trigger and applies the effect from the property record. Bloom, flash
 * and ambience also save their state with a checkpoint and take it back through a restore event;
 * blur does not.
 */
#include "script/presentation/EffectTriggers.h"

#include <algorithm>

#include "audio/AmbientTrack.h"
#include "effects/CBloomFilter.h"
#include "effects/CFader.h"
#include "effects/MotionBlur.h"
#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "game/EventReceivers.h"
#include "game/StateCheckpoint.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "scene/SceneNode.h"
#include "script/presentation/EffectTriggerFields.h"
#include "script/triggers/LogicTriggerFields.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/TriggerObject.h"

namespace {

namespace F = LogicTriggerField;
namespace E = EffectTriggerField;

// The flash is drawn half translucent over the screen.
constexpr uint8_t kFlashAlpha = 128;

// The local player whose avatar the event carries: the entry event's tracked node, or
// the node an "Activate" relayed from a player's entry carries. Data of any other kind
// is recognised by not being one of the scene's avatars and gives -1.
int PlayerOfEventData(const IEvent& event) {
  // The payload is an untyped pointer, so it stays void until it has been matched against a known
  // avatar.
  void* data = nullptr;
  if (const BSScriptEvent* script = event.AsBSScriptEvent()) data = script->GetPayload();
  if (const BSMessageEvent* message = event.AsBSMessageEvent()) data = message->GetPayload();
  if (data == nullptr) return -1;
  for (int i = 0; i < CScene::g_scene.GetNumAvatars(); ++i) {
    SceneNode* node = CScene::g_scene.GetAvatar(i);
    // Only addresses are compared here. The payload itself is never dereferenced or cast, which is
    // what lets a script send data of another kind without harm to this lookup.
    if (node == nullptr || static_cast<void*>(node) != data) continue;
    const IAvatarContext* avatar = SceneNodeCast<IAvatarContext>(node);
    // The first matching node settles the answer: an avatar that is not a player gives -1 at once,
    // without a look at the remaining avatars.
    return avatar != nullptr && avatar->IsPlayer() ? avatar->GetPlayerIndex() : -1;
  }
  return -1;
}

// Keeps the low eight bits and does not clamp: 255 stays 255, 256 becomes 0, 300 becomes 44 and -1
// becomes 255.
uint8_t AsByte(int32_t value) { return static_cast<uint8_t>(value); }

// A time in frames: below 0 counts as 0 (NaN too).
float NonNegative(float value) { return value > 0.0f ? value : 0.0f; }

// The common body of the four class callbacks. It returns true on every path, including a null
// object, a message it does not handle and a destroy for which no trigger is found. The class id
// must be the one belonging to T, because the lookup result is used as a T.
template <class T>
bool CreateOrDestroy(BSObject* object, BSObjectCallbackMsg message, uint32_t classId) {
  if (object == nullptr) return true;
  if (message == BSOBJECT_CALLBACK_CREATE) {
    T* trigger = new T(object);
    if (trigger != nullptr) object->AddStateMachine(trigger);
    return true;
  }
  if (message == BSOBJECT_CALLBACK_DESTROY) {
    T* trigger = LSMContextBase<LeanStateMachine>::Of<T>(object, classId);
    if (trigger == nullptr) return true;
    // The object lets go of the machine before it is deleted, so it is never left holding a dead
    // pointer.
    object->RemoveStateMachine(trigger);
    delete trigger;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------- the shared pattern

SwitchableEffectTrigger::~SwitchableEffectTrigger() { EventReceivers::Remove(*this); }

// Ends the trigger's hearing while the object lives on. The destructor removes the receiver again
// later, so removal has to accept one that is already gone.
void SwitchableEffectTrigger::Action_DisablePermanently(IContext& context, const IEvent&, const Transition&) {
  EventReceivers::Remove(static_cast<SwitchableEffectTrigger&>(context));
}

// Reads the record at each call instead of a cached flag, so the guards follow the property as it
// is now.
bool SwitchableEffectTrigger::IsOneShot() const { return GetProperty().GetBool(F::kOneShot); }

// Exact opposite of Guard_IsRetriggerable. When two rows for the same event carry this pair, one
// of them passes and the other fails, so their order in the table does not matter.
bool SwitchableEffectTrigger::Guard_IsOneShot(IContext& context, const IEvent&, const Transition&) {
  return static_cast<SwitchableEffectTrigger&>(context).IsOneShot();
}

bool SwitchableEffectTrigger::Guard_IsRetriggerable(IContext& context, const IEvent&, const Transition&) {
  return !static_cast<SwitchableEffectTrigger&>(context).IsOneShot();
}

// The saved state is put in place before the base class sees the same event, so the tables
// consulted for it are those of the restored state.
bool CheckpointedEffectTrigger::HandleEventOrMessage(IEvent& event) {
  if (event.GetUID() == ScriptEvent::kRestore) ReadCheckpoint();
  return LeanStateMachine::HandleEventOrMessage(event);
}

// The command names the class and the trigger's index, the two things by which the restore handler
// finds this trigger again. The state follows it as a place in the States() list, so the order of
// that list is part of the saved data: inserting or moving an entry changes what an existing
// checkpoint means.
void CheckpointedEffectTrigger::SaveState() {
  Command command{ClassId(), GetTriggerIndex(GetTrigger())};
  command.SerializeValue(g_GameSettings);
  WriteStatePlace(States(), GetState());
}

// The event wants a writable payload, while the command arrives const, hence the copy. It lives on
// the stack, so nothing may hold on to the payload after this call.
void CheckpointedEffectTrigger::RestoreState(const Command& command) {
  Command copy = command;
  FireAtSelf(ScriptEvent::kRestore, &copy);
}

// A trigger restored deaf keeps its receiver; Deaf has no transitions.
void CheckpointedEffectTrigger::ReadCheckpoint() {
  // When no state can be read, the trigger stays in the state it already has.
  if (const State* state = ReadStatePlace(States())) SetState(state);
}

// ---------------------------------------------------------------- bloom

namespace Bloom {

namespace {
// Listening is the parent of both enabled states and of Disabled, so this single row lets a
// permanent disable work from any of the three without being repeated in their tables.
const LeanStateMachine::Transition kBloomListening[] = {
    {ScriptMessage::kDisablePermanently, nullptr, &BloomTrigger::s_state_Deaf, nullptr},
    {},
};
}  // namespace

// Firing leads back to Enabled, so each further entry or "Activate" sets the bloom again.
const LeanStateMachine::Transition BloomTrigger::s_enabledTransitions[] = {
    {ScriptEvent::kPlayerEnter, nullptr, &s_state_Enabled, &Action_OnActivate},
    {ScriptMessage::kActivate, nullptr, &s_state_Enabled, &Action_OnActivate},
    {ScriptMessage::kDisable, nullptr, &s_state_Disabled, nullptr},
    {},
};
// Hears the same events as the Enabled table, but firing ends in Deaf. The firing rows have no
// guard, so the move does not depend on what OnActivate finds in the event.
const LeanStateMachine::Transition BloomTrigger::s_oneShotTransitions[] = {
    {ScriptEvent::kPlayerEnter, nullptr, &s_state_Deaf, &Action_OnActivate},
    {ScriptMessage::kActivate, nullptr, &s_state_Deaf, &Action_OnActivate},
    {ScriptMessage::kDisable, nullptr, &s_state_Disabled, nullptr},
    {},
};
// Entry and "Activate" have no row here and therefore do nothing while disabled. "Enable" returns
// to the state that fits the one-shot flag, so a one-shot trigger that was switched off before
// firing still has its one shot.
const LeanStateMachine::Transition BloomTrigger::s_disabledTransitions[] = {
    {ScriptMessage::kEnable, &Guard_IsRetriggerable, &s_state_Enabled, nullptr},
    {ScriptMessage::kEnable, &Guard_IsOneShot, &s_state_EnabledOneShot, nullptr},
    {},
};
const LeanStateMachine::State BloomTrigger::s_state_Listening{"Listening", nullptr, nullptr, kBloomListening};
const LeanStateMachine::State BloomTrigger::s_state_Enabled{"Enabled", &s_state_Listening, nullptr,
                                                            s_enabledTransitions};
const LeanStateMachine::State BloomTrigger::s_state_EnabledOneShot{"EnabledOneShot", &s_state_Listening, nullptr,
                                                                   s_oneShotTransitions};
const LeanStateMachine::State BloomTrigger::s_state_Disabled{"Disabled", &s_state_Listening, nullptr,
                                                             s_disabledTransitions};
// Deaf has no parent and no table, so not even "Enable" leads out of it. The attached action gives
// up the receiver.
const LeanStateMachine::State BloomTrigger::s_state_Deaf{"Deaf", nullptr, nullptr, nullptr,
                                                         &Action_DisablePermanently};

namespace {
// The list that checkpoints count places in. A new state belongs at the end if saved places are to
// keep their meaning.
const LeanStateMachine::State* const kBloomStates[] = {&BloomTrigger::s_state_Listening, &BloomTrigger::s_state_Enabled,
                                                       &BloomTrigger::s_state_EnabledOneShot,
                                                       &BloomTrigger::s_state_Disabled, &BloomTrigger::s_state_Deaf};
}  // namespace

std::span<const LeanStateMachine::State* const> BloomTrigger::States() const { return kBloomStates; }

// The static class info is built on the first call only. The restore handler is registered under
// the same id that SaveState puts in its command.
void BloomTrigger::InitClass() {
  static BSObjectClassInfo s_info(kClassId, &CreateBloomTrigger, BSObject::kScriptObject);
  CheckpointMgr::RegisterRestoreHandler(kClassId, &FindByTriggerIndex);
}

bool BloomTrigger::CreateBloomTrigger(BSObject* object, uint32_t, BSObjectCallbackMsg message, void*) {
  return CreateOrDestroy<BloomTrigger>(object, message, kClassId);
}

// The bloom values are copied once, so a later change to the record does not reach OnActivate. The
// one-shot guards are the exception, since they read the record again.
BloomTrigger::BloomTrigger(BSObject* object) : CheckpointedEffectTrigger(object) {
  const FlexProp& property = GetProperty();
  m_oneShot = property.GetBool(F::kOneShot);
  m_intensity = property.GetInt(E::kBloomIntensity);
  m_colour = CColor{AsByte(property.GetInt(E::kEffectRed)), AsByte(property.GetInt(E::kEffectGreen)),
                    AsByte(property.GetInt(E::kEffectBlue)), AsByte(property.GetInt(E::kBloomAlpha))};
  m_level = property.GetInt(E::kBloomLevel);
  m_fadeTicks = property.GetInt(E::kBloomFadeTicks);
  m_clampEnable = property.GetBool(E::kBloomClampOn);
  m_clamp[0] = AsByte(property.GetInt(E::kBloomClampRed));
  m_clamp[1] = AsByte(property.GetInt(E::kBloomClampGreen));
  m_clamp[2] = AsByte(property.GetInt(E::kBloomClampBlue));
  m_clampScale = property.GetInt(E::kBloomClampScale);
  m_scaleModifier = property.GetFloat(E::kBloomScaleModifier);
  EventReceivers::Add(*this);
  // The first state is chosen directly from the flag, with no "Enable" event involved. It has to
  // agree with the guards in the Disabled table, which make the same choice later.
  SetState(m_oneShot ? &s_state_EnabledOneShot : &s_state_Enabled);
}

void BloomTrigger::Action_OnActivate(IContext& context, const IEvent& event, const Transition&) {
  static_cast<BloomTrigger&>(context).OnActivate(event);
}

// Replaces the entering player's base bloom; the clamp and scale are every player's.
void BloomTrigger::OnActivate(const IEvent& event) const {
  const int player = PlayerOfEventData(event);
  CBloomFilter* bloom = CBloomFilter::GetSingleton();
  // Without a player there is nobody whose base bloom could be set, so an "Activate" that carries
  // no player's avatar changes nothing, not even the shared clamp and scale.
  if (player < 0 || bloom == nullptr) return;
  bloom->Set(player, m_intensity, m_colour, m_level, m_fadeTicks, false);
  bloom->SetBloomClampEnable(m_clampEnable);
  bloom->SetBloomClampR(m_clamp[0]);
  bloom->SetBloomClampG(m_clamp[1]);
  bloom->SetBloomClampB(m_clamp[2]);
  bloom->SetBloomClampScale(static_cast<float>(m_clampScale));
  bloom->SetScaleModifier(m_scaleModifier);
}

}  // namespace Bloom

// ---------------------------------------------------------------- flash

namespace {
const LeanStateMachine::Transition kFlashListening[] = {
    {ScriptMessage::kDisablePermanently, nullptr, &FlashTrigger::s_state_Deaf, nullptr},
    {},
};
}  // namespace

// Besides later "Enable" messages, this table also serves the constructor, which relies on it to
// pick the first enabled state.
const LeanStateMachine::Transition FlashTrigger::s_disabledTransitions[] = {
    {ScriptMessage::kEnable, &Guard_IsOneShot, &s_state_EnabledOneShot, nullptr},
    {ScriptMessage::kEnable, &Guard_IsRetriggerable, &s_state_Enabled, nullptr},
    {},
};
// An entry fires only if the record allows it. With that flag off, a player walking in leaves the
// one shot unspent, and only "Activate" can use it.
const LeanStateMachine::Transition FlashTrigger::s_oneShotTransitions[] = {
    {ScriptEvent::kPlayerEnter, &Guard_IsStartOnEnter, &s_state_Deaf, &Action_DoFlash},
    {ScriptMessage::kActivate, nullptr, &s_state_Deaf, &Action_DoFlash},
    {ScriptMessage::kDisable, nullptr, &s_state_Disabled, nullptr},
    {},
};
// The same events and guard as the one-shot table, but firing stays in Enabled, so the flash can
// be repeated.
const LeanStateMachine::Transition FlashTrigger::s_enabledTransitions[] = {
    {ScriptEvent::kPlayerEnter, &Guard_IsStartOnEnter, &s_state_Enabled, &Action_DoFlash},
    {ScriptMessage::kActivate, nullptr, &s_state_Enabled, &Action_DoFlash},
    {ScriptMessage::kDisable, nullptr, &s_state_Disabled, nullptr},
    {},
};
const LeanStateMachine::State FlashTrigger::s_state_Listening{"Listening", nullptr, nullptr, kFlashListening};
const LeanStateMachine::State FlashTrigger::s_state_Enabled{"Enabled", &s_state_Listening, nullptr,
                                                            s_enabledTransitions};
const LeanStateMachine::State FlashTrigger::s_state_EnabledOneShot{"EnabledOneShot", &s_state_Listening, nullptr,
                                                                   s_oneShotTransitions};
const LeanStateMachine::State FlashTrigger::s_state_Disabled{"Disabled", &s_state_Listening, nullptr,
                                                             s_disabledTransitions};
const LeanStateMachine::State FlashTrigger::s_state_Deaf{"Deaf", nullptr, nullptr, nullptr,
                                                         &Action_DisablePermanently};

namespace {
const LeanStateMachine::State* const kFlashStates[] = {&FlashTrigger::s_state_Listening, &FlashTrigger::s_state_Enabled,
                                                       &FlashTrigger::s_state_EnabledOneShot,
                                                       &FlashTrigger::s_state_Disabled, &FlashTrigger::s_state_Deaf};
}  // namespace

std::span<const LeanStateMachine::State* const> FlashTrigger::States() const { return kFlashStates; }

void FlashTrigger::InitClass() {
  static BSObjectClassInfo s_info(kClassId, &FlashTriggerCreateObject, BSObject::kScriptObject);
  CheckpointMgr::RegisterRestoreHandler(kClassId, &FindByTriggerIndex);
}

bool FlashTrigger::FlashTriggerCreateObject(BSObject* object, uint32_t, BSObjectCallbackMsg message, void*) {
  return CreateOrDestroy<FlashTrigger>(object, message, kClassId);
}

// The one-shot choice is made by the "Enable" it hands itself.
FlashTrigger::FlashTrigger(BSObject* object) : CheckpointedEffectTrigger(object) {
  // Disabled has to be set before the event below is handled, because that is the only state with
  // a row for "Enable".
  SetState(&s_state_Disabled);
  EventReceivers::Add(*this);
  m_startOnEnter = GetProperty().GetBool(E::kEffectStartOnEnter);
  BSScriptEvent enable(ScriptMessage::kEnable, nullptr, nullptr);
  // With the one-shot flag set, the first Disabled row passes and the trigger ends in
  // EnabledOneShot; otherwise the second row takes it to Enabled. The qualified call goes straight
  // to the base handler.
  LeanStateMachine::HandleEventOrMessage(enable);
}

bool FlashTrigger::Guard_IsStartOnEnter(IContext& context, const IEvent&, const Transition&) {
  return static_cast<FlashTrigger&>(context).m_startOnEnter;
}

void FlashTrigger::Action_DoFlash(IContext& context, const IEvent&, const Transition&) {
  static_cast<FlashTrigger&>(context).DoFlash();
}

// Reads colour and times from the record at each flash, unlike bloom, which keeps copies. No
// player is passed on, and the event's payload plays no part.
void FlashTrigger::DoFlash() const {
  const FlexProp& property = GetProperty();
  const CColor colour{AsByte(property.GetInt(E::kEffectRed)), AsByte(property.GetInt(E::kEffectGreen)),
                      AsByte(property.GetInt(E::kEffectBlue)), kFlashAlpha};
  CFader::Flash(colour, static_cast<float>(property.GetInt(E::kFlashRiseTicks)),
                static_cast<float>(property.GetInt(E::kFlashFallTicks)), true, 0, CFader::kModeNormal);
}

// ---------------------------------------------------------------- blur

namespace {
const LeanStateMachine::Transition kBlurListening[] = {
    {ScriptMessage::kDisablePermanently, nullptr, &BlurTrigger::s_state_Deaf, nullptr},
    {},
};
}  // namespace

// Blur has no one-shot form: firing always returns to Enabled, and only "Disable" or a permanent
// disable stops it.
const LeanStateMachine::Transition BlurTrigger::s_enabledTransitions[] = {
    {ScriptEvent::kPlayerEnter, &Guard_IsStartOnEnter, &s_state_Enabled, &Action_ActivateBlur},
    {ScriptMessage::kActivate, nullptr, &s_state_Enabled, &Action_ActivateBlur},
    {ScriptMessage::kDisable, nullptr, &s_state_Disabled, nullptr},
    {},
};
const LeanStateMachine::Transition BlurTrigger::s_disabledTransitions[] = {
    {ScriptMessage::kEnable, nullptr, &s_state_Enabled, nullptr},
    {},
};
const LeanStateMachine::State BlurTrigger::s_state_Listening{"Listening", nullptr, nullptr, kBlurListening};
const LeanStateMachine::State BlurTrigger::s_state_Enabled{"Enabled", &s_state_Listening, nullptr,
                                                           s_enabledTransitions};
const LeanStateMachine::State BlurTrigger::s_state_Disabled{"Disabled", &s_state_Listening, nullptr,
                                                            s_disabledTransitions};
const LeanStateMachine::State BlurTrigger::s_state_Deaf{"Deaf", nullptr, nullptr, nullptr,
                                                        &Action_DisablePermanently};

namespace {
const LeanStateMachine::State* const kBlurStates[] = {&BlurTrigger::s_state_Listening, &BlurTrigger::s_state_Enabled,
                                                      &BlurTrigger::s_state_Disabled, &BlurTrigger::s_state_Deaf};
}  // namespace

std::span<const LeanStateMachine::State* const> BlurTrigger::States() const { return kBlurStates; }

// No restore handler is registered here, because this class derives from the plain switchable base
// and has no SaveState or RestoreState.
void BlurTrigger::InitClass() {
  static BSObjectClassInfo s_info(kClassId, &BlurTriggerCreateObject, BSObject::kScriptObject);
}

bool BlurTrigger::BlurTriggerCreateObject(BSObject* object, uint32_t, BSObjectCallbackMsg message, void*) {
  return CreateOrDestroy<BlurTrigger>(object, message, kClassId);
}

// Starts out enabled whatever the record says; the start-on-enter flag decides only whether an
// entry may fire it.
BlurTrigger::BlurTrigger(BSObject* object) : SwitchableEffectTrigger(object) {
  SetState(&s_state_Enabled);
  EventReceivers::Add(*this);
  m_startOnEnter = GetProperty().GetBool(E::kEffectStartOnEnter);
}

bool BlurTrigger::Guard_IsStartOnEnter(IContext& context, const IEvent&, const Transition&) {
  return static_cast<BlurTrigger&>(context).m_startOnEnter;
}

void BlurTrigger::Action_ActivateBlur(IContext& context, const IEvent&, const Transition&) {
  static_cast<BlurTrigger&>(context).StartBlur();
}

// The level data stores the ramp as a float count of frames; both forms read it so.
void BlurTrigger::StartBlur() const {
  const FlexProp& property = GetProperty();
  // NonNegative has to come first, since std::clamp would hand a NaN through unchanged. An amount
  // of -0.2 or NaN becomes 0, 1.5 becomes 1 and 0.4 stays as it is.
  const float amount = std::clamp(NonNegative(property.GetFloat(E::kBlurAmount)), 0.0f, 1.0f);
  const float ramp = NonNegative(property.GetFloat(E::kBlurRampTicks));
  if (property.GetBool(E::kBlurTimed)) {
    // One ramp length serves both directions: with a ramp of 30 and a hold of 60 the call gets 30,
    // 30 and 60.
    MotionBlur::SetFrameBlur(amount, ramp, ramp, NonNegative(property.GetFloat(E::kBlurHoldTicks)));
  } else {
    MotionBlur::SetFrameBlur(amount, ramp, 0.0f, 0.0f);
  }
}

// ---------------------------------------------------------------- ambience

namespace {
const LeanStateMachine::Transition kAmbienceListening[] = {
    {ScriptMessage::kDisablePermanently, nullptr, &AmbienceTrigger::s_state_Deaf, nullptr},
    {},
};
}  // namespace

// The guard pair splits an entry between Deaf and Enabled, so no separate one-shot state is
// needed. "Activate" has a row only for the retriggerable kind; a one-shot trigger ignores it and
// keeps waiting for an entry.
const LeanStateMachine::Transition AmbienceTrigger::s_enabledTransitions[] = {
    {ScriptEvent::kPlayerEnter, &Guard_IsOneShot, &s_state_Deaf, &Action_UpdateAmbience},
    {ScriptEvent::kPlayerEnter, &Guard_IsRetriggerable, &s_state_Enabled, &Action_UpdateAmbience},
    {ScriptMessage::kActivate, &Guard_IsRetriggerable, &s_state_Enabled, &Action_ActivateAmbience},
    {ScriptMessage::kDisable, nullptr, &s_state_Disabled, nullptr},
    {},
};
// "Enable" needs no guard, because both kinds share the same Enabled state and the one-shot flag
// is looked at on entry.
const LeanStateMachine::Transition AmbienceTrigger::s_disabledTransitions[] = {
    {ScriptMessage::kEnable, nullptr, &s_state_Enabled, nullptr},
    {},
};
const LeanStateMachine::State AmbienceTrigger::s_state_Listening{"Listening", nullptr, nullptr, kAmbienceListening};
const LeanStateMachine::State AmbienceTrigger::s_state_Enabled{"Enabled", &s_state_Listening, nullptr,
                                                               s_enabledTransitions};
const LeanStateMachine::State AmbienceTrigger::s_state_Disabled{"Disabled", &s_state_Listening, nullptr,
                                                                s_disabledTransitions};
const LeanStateMachine::State AmbienceTrigger::s_state_Deaf{"Deaf", nullptr, nullptr, nullptr,
                                                            &Action_DisablePermanently};

namespace {
const LeanStateMachine::State* const kAmbienceStates[] = {
    &AmbienceTrigger::s_state_Listening, &AmbienceTrigger::s_state_Enabled, &AmbienceTrigger::s_state_Disabled,
    &AmbienceTrigger::s_state_Deaf};
}  // namespace

std::span<const LeanStateMachine::State* const> AmbienceTrigger::States() const { return kAmbienceStates; }

void AmbienceTrigger::InitClass() {
  static BSObjectClassInfo s_info(kClassId, &AmbienceTriggerCreateObject, BSObject::kScriptObject);
  CheckpointMgr::RegisterRestoreHandler(kClassId, &FindByTriggerIndex);
}

bool AmbienceTrigger::AmbienceTriggerCreateObject(BSObject* object, uint32_t, BSObjectCallbackMsg message, void*) {
  return CreateOrDestroy<AmbienceTrigger>(object, message, kClassId);
}

// Begins disabled and hands itself an "Enable" only if the record asks for it; otherwise the
// trigger stays silent until a script enables it.
AmbienceTrigger::AmbienceTrigger(BSObject* object) : CheckpointedEffectTrigger(object) {
  SetState(&s_state_Disabled);
  EventReceivers::Add(*this);
  if (GetProperty().GetBool(E::kAmbienceStartEnabled)) {
    BSScriptEvent enable(ScriptMessage::kEnable, nullptr, nullptr);
    LeanStateMachine::HandleEventOrMessage(enable);
  }
}

// Only a player's entry changes the track.
void AmbienceTrigger::Action_UpdateAmbience(IContext& context, const IEvent& event, const Transition&) {
  if (PlayerOfEventData(event) < 0) return;
  static_cast<AmbienceTrigger&>(context).ChangeAmbienceParameters();
}

// Needs no player in the event, so any script message can change the ambience this way.
void AmbienceTrigger::Action_ActivateAmbience(IContext& context, const IEvent&, const Transition&) {
  static_cast<AmbienceTrigger&>(context).ChangeAmbienceParameters();
}

// Track, volume and location each have their own switch in the record. A part that is switched off
// is left as it was, so one trigger can, for example, change the volume alone.
void AmbienceTrigger::ChangeAmbienceParameters() const {
  const FlexProp& property = GetProperty();
  if (property.GetBool(E::kAmbienceSelect)) {
    const char* alias = property.GetString(E::kAmbienceTrack);
    // A missing alias is passed on as an empty string, never as a null pointer.
    AmbientTrack_Select(alias != nullptr ? alias : "", property.GetInt(E::kAmbienceFadeInTicks),
                        property.GetInt(E::kAmbienceFadeOutTicks));
  }
  if (property.GetBool(E::kAmbienceSetVolume)) {
    // The cast comes before the division so that fractions survive: 50 gives 0.5 and 75 gives
    // 0.75. There is no clamp here, so 150 is passed on as 1.5.
    AmbientTrack_Volume(static_cast<float>(property.GetInt(E::kAmbienceVolumePercent)) / 100.0f);
  }
  if (property.GetBool(E::kAmbienceSetLocation)) {
    if (property.GetInt(E::kAmbiencePositioned) != 0) {
      CVector3 position(0.0f, 0.0f, 0.0f);
      // If the object has no trigger, the position stays at the origin and is still passed on.
      if (const TriggerObject* trigger = GetTrigger()) trigger->GetPosition(position);
      AmbientTrack_SetLocation(&position);
    } else {
      // A null pointer is how the call is told that the track has no position of its own.
      AmbientTrack_SetLocation(nullptr);
    }
  }
}
