/*
 * Shakes the first camera when the player enters or a script activates the shaker, with a
 * controller rumble, an optional motion blur and up to two sounds. StartShake reads the placed
 * properties, works out a strength that may fall with the nearest avatar's distance, and uses that
 * one result for rumble, camera and blur. A one-shot shaker turns Deaf with its first shake and
 * leaves EventReceivers; a retriggerable one stays Enabled. Checkpoints hold the state but nothing
 * of a running shake.
 */
#include "script/presentation/CameraShaker.h"

#include <algorithm>
#include <cmath>

#include "audio/GameSoundEvents.h"
#include "core/GameTicks.h"
#include "core/Print.h"
#include "effects/MotionBlur.h"
#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "game/EventReceivers.h"
#include "input/CInputManager.h"
#include "render/CCamera.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "scene/SceneNode.h"
#include "script/triggers/LogicTriggerFields.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/TriggerObject.h"

namespace {

// The remote rumbles for this share of the shake's duration.
constexpr float kRumbleShareOfDuration = 0.75f;

}  // namespace

const LeanStateMachine::Transition CameraShaker::s_listeningTransitions[] = {
    {ScriptMessage::kDisablePermanently, nullptr, &s_state_Deaf, nullptr},
    {},
};

// The two guards are opposites, so exactly one row of each pair passes and their order does not
// matter. A new row for a shake event needs the same pair, or a one-shot shaker would stay armed.
const LeanStateMachine::Transition CameraShaker::s_enabledTransitions[] = {
    {ScriptEvent::kPlayerEnter, &Guard_IsRetriggerable, &s_state_Enabled, &Action_StartShake},
    {ScriptEvent::kPlayerEnter, &Guard_IsOneShot, &s_state_Deaf, &Action_StartShake},
    {ScriptMessage::kActivate, &Guard_IsRetriggerable, &s_state_Enabled, &Action_StartShake},
    {ScriptMessage::kActivate, &Guard_IsOneShot, &s_state_Deaf, &Action_StartShake},
    {ScriptMessage::kDisable, nullptr, &s_state_Disabled, nullptr},
    {},
};

// Entry and "Activate" have no row here, so a shake asked for while disabled is dropped, not made
// up for on "Enable".
const LeanStateMachine::Transition CameraShaker::s_disabledTransitions[] = {
    {ScriptMessage::kEnable, nullptr, &s_state_Enabled, nullptr},
    {},
};

const LeanStateMachine::State CameraShaker::s_state_Listening{"Listening", nullptr, nullptr, s_listeningTransitions};
const LeanStateMachine::State CameraShaker::s_state_Enabled{"Enabled", &s_state_Listening, nullptr,
                                                            s_enabledTransitions};
const LeanStateMachine::State CameraShaker::s_state_Disabled{"Disabled", &s_state_Listening, nullptr,
                                                             s_disabledTransitions};
const LeanStateMachine::State CameraShaker::s_state_Deaf{"Deaf", nullptr, nullptr, nullptr,
                                                         &Action_DisablePermanently};

namespace {

// A checkpoint names a state by its place here.
const LeanStateMachine::State* const kCameraShakerStates[] = {&CameraShaker::s_state_Listening, &CameraShaker::s_state_Enabled,
                                                  &CameraShaker::s_state_Disabled, &CameraShaker::s_state_Deaf};

}  // namespace

void CameraShaker::InitClass() {
  static BSObjectClassInfo s_info(kClassId, &CameraShakerLifeManager, BSObject::kScriptObject);
  CheckpointMgr::RegisterRestoreHandler(kRestoreHandlerId, &FindByTriggerIndex);
}

bool CameraShaker::CameraShakerLifeManager(BSObject* object, uint32_t, BSObjectCallbackMsg message, void*) {
  if (object == nullptr) return true;
  if (message == BSOBJECT_CALLBACK_CREATE) {
    CameraShaker* shaker = new CameraShaker(object);
    if (shaker == nullptr) return false;
    object->AddStateMachine(shaker);
    return true;
  }
  if (message == BSOBJECT_CALLBACK_DESTROY) {
    CameraShaker* shaker = Of(object);
    if (shaker == nullptr) return true;
    // Detached before the delete, so the object does not keep a pointer to a freed shaker.
    object->RemoveStateMachine(shaker);
    delete shaker;
  }
  return true;
}

CameraShaker* CameraShaker::Of(BSObject* object) { return LSMContextBase::Of<CameraShaker>(object, kClassId); }

CameraShaker::CameraShaker(BSObject* object) : LSMContextBase(object) {
  // The shaker starts Enabled without asking a property; a later "Disable" or a restored
  // checkpoint can change that.
  SetState(&s_state_Enabled);
  EventReceivers::Add(*this);
}

CameraShaker::~CameraShaker() { EventReceivers::Remove(*this); }

// Each whole step of distance lowers the effect by one, and the magnitude is divided by the steps
// plus one. With effect 5, magnitude 2, step 10 and distance 25, trunc(2.5) gives 2 steps, so
// effect 3 and magnitude 2/3. Closer than one step, both stay as they were.
CameraShaker::Strength CameraShaker::Weaken(int effect, float magnitude, float distanceStep, float distance) {
  // Counted in float: a far player or a tiny step gives more steps than an int holds.
  float steps = std::trunc(distance / distanceStep);
  // Written as a negation so that NaN, which fails every ordered comparison, becomes 0 along with
  // negative results.
  if (!(steps > 0.0f)) steps = 0.0f;
  Strength strength;
  // The comparison in float comes before the cast, because converting a float beyond the range of
  // int is undefined. It also stops the effect at 0: 7 steps against effect 5 give 0, not -2.
  strength.effect = steps >= static_cast<float>(effect) ? 0 : effect - static_cast<int>(steps);
  strength.magnitude = magnitude / (steps + 1.0f);
  return strength;
}

// ---------------------------------------------------------------- guards and actions

bool CameraShaker::Guard_IsOneShot(IContext& context, const IEvent&, const Transition&) {
  return Self(context).GetProperty().GetBool(LogicTriggerField::kOneShot);
}

bool CameraShaker::Guard_IsRetriggerable(IContext& context, const IEvent&, const Transition&) {
  return !Self(context).GetProperty().GetBool(LogicTriggerField::kOneShot);
}

void CameraShaker::Action_StartShake(IContext& context, const IEvent&, const Transition&) {
  Self(context).StartShake();
}

void CameraShaker::Action_DisablePermanently(IContext& context, const IEvent&, const Transition&) {
  EventReceivers::Remove(Self(context));
}

// Every field is read anew, so a script may retune the shaker between shakes. Without
// a player avatar in the scene there is no remote to rumble and no distance to weaken
// by; the camera still shakes.
void CameraShaker::StartShake() {
  const FlexProp& property = GetProperty();
  // Without a trigger record the origin stands in, and the avatar search, the distance and the
  // sounds all work from there.
  CVector3 position(0.0f, 0.0f, 0.0f);
  if (const TriggerObject* trigger = GetTrigger()) trigger->GetPosition(position);

  Strength strength;
  strength.effect = std::clamp(property.GetInt(LogicTriggerField::kShakeRumbleEffect), 0, LogicTriggerField::kHighestRumbleEffect);
  strength.magnitude = property.GetFloat(LogicTriggerField::kShakeMagnitude);
  SceneNode* nearest = CScene::g_scene.FindClosestAvatar(position);
  if (nearest != nullptr && property.GetBool(LogicTriggerField::kShakeWeakenWithDistance)) {
    const float step = property.GetFloat(LogicTriggerField::kShakeDistanceStep);
    // A step of zero or less cannot divide the distance, so the shake keeps its full strength and
    // the message names the shaker.
    if (step > 0.0f) {
      strength = Weaken(strength.effect, strength.magnitude, step, (nearest->GetPosition() - position).Length());
    } else {
      PRINT_string(PRINT_CHANNEL_ALERT, "CameraShaker %s: distance step %g is not positive; the shake is not "
                   "weakened.\n", GetName(), static_cast<double>(step));
    }
  }

  const int32_t seconds = property.GetInt(LogicTriggerField::kShakeSeconds);
  const float duration = static_cast<float>(seconds);
  if (const IAvatarContext* avatar = SceneNodeCast<IAvatarContext>(nearest)) {
    const int port = avatar->GetPlayerIndex();
    // The range is tested on the int, before the narrowing to uint8_t, which would turn -1 into
    // 255.
    if (port >= 0 && port < CInputManager::kNumPorts) {
      g_inputMgr.SetFeedback(static_cast<uint8_t>(port), static_cast<uint8_t>(strength.effect), 0, 1.0f,
                             kRumbleShareOfDuration * duration);
    }
  }

  // Slot 0 past the camera count holds the camera a restart re-adds, not a live one.
  CCamera* camera = CScene::g_scene.GetNumCameras() > 0 ? CScene::g_scene.GetCamera(0) : nullptr;
  if (camera != nullptr) {
    const float rate = property.GetFloat(LogicTriggerField::kShakeRate);
    // The second value is a total, not a rate: 4 seconds at rate 10 pass 40, with a length of 4
    // times kTicksPerSecond, while the rumble above lasts 3 seconds.
    camera->StartCameraShake(
        CCameraShaker::CameraShakeInitalizer{strength.magnitude, rate * duration, duration * kTicksPerSecond}, nullptr);
  }

  // The blur holds for the duration number taken as frames.
  if (property.GetBool(LogicTriggerField::kShakeAlsoBlur)) {
    // The magnitude here is already weakened by distance. Each argument is floored at zero, so a
    // negative property cannot reach the blur.
    MotionBlur::SetFrameBlur(std::max(0.0f, strength.magnitude),
                             std::max(0.0f, property.GetFloat(LogicTriggerField::kShakeBlurRampIn)),
                             std::max(0.0f, property.GetFloat(LogicTriggerField::kShakeBlurRampOut)),
                             std::max(0.0f, duration));
  }

  // An alias of 0 means no sound, and skipping the first still lets the second play. Both come
  // from the shaker's position, and the weakened strength does not touch them.
  for (uint32_t field : {LogicTriggerField::kShakeFirstSound, LogicTriggerField::kShakeSecondSound}) {
    const uint32_t alias = static_cast<uint32_t>(property.GetInt(field));
    if (alias == 0) continue;
    SoundAliasEvent sound(alias, PositionSoundEmitter{position});
    sound.SendEvent();
  }
}

// ---------------------------------------------------------------- checkpoints

bool CameraShaker::HandleEventOrMessage(IEvent& event) {
  // Read before the base class sees the event, so the restore event is handled in the saved state.
  if (event.GetUID() == ScriptEvent::kRestore) ReadCheckpoint();
  return LeanStateMachine::HandleEventOrMessage(event);
}

void CameraShaker::SaveState() {
  Command command{kRestoreHandlerId, GetTriggerIndex(GetTrigger())};
  command.SerializeValue(g_GameSettings);
  // The number is a place in kCameraShakerStates, so new states belong at the end of that table;
  // inserting one earlier would shift the meaning of existing saves.
  int state = LeanStateMachine::IndexInTable(GetState(), kCameraShakerStates);
  g_GameSettings.SerializeValue(state, 32);
}

void CameraShaker::RestoreState(const Command& command) {
  Command copy = command;
  FireAtSelf(ScriptEvent::kRestore, &copy);
}

// A shaker restored deaf no longer hears anything.
void CameraShaker::ReadCheckpoint() {
  // Reading starts at the state, so the command that SaveState wrote in front of it must have been
  // consumed by then.
  int state = 0;
  g_GameSettings.SerializeValue(state, 32);
  const LeanStateMachine::State* saved = LeanStateMachine::StateInTable(state, kCameraShakerStates);
  // A number that names no state leaves the shaker in the state it has.
  if (saved == nullptr) return;
  SetState(saved);
  if (saved == &s_state_Deaf) EventReceivers::Remove(*this);
}

// The index is the one SaveState put into the command, which is how a restore finds the same
// placed shaker again.
ICheckpointable* CameraShaker::FindByTriggerIndex(int32_t index) {
  return OfTrigger<CameraShaker>(index, kClassId);
}
