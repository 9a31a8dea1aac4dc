/*
 * Runs a bomb site on two levels. The script machine (Inactive, Ready, Complete) decides which
 * events are heard, while m_state points at the current bomb state, whose enter, exit and update
 * calls each return the state to use next. The create callback checks the record, has the factory
 * build the site, enters its first bomb state and only then connects it to events; the level-start
 * message makes it Ready and may hand out the bomb. All sites share g_pWinningStateMachine, which
 * stops the bomb states of the others once one site has won.
 */
#include "script/objectives/BombSiteStateMachine.h"

#include <cmath>

#include "core/CMatrix.h"
#include "core/GameTicks.h"
#include "core/MathRandom.h"
#include "core/Print.h"
#include "core/StringTable.h"
#include "game/CGameSettings.h"
#include "platform/arena/ConsoleAddress.h"
#include "player/interfaces/IMultiplayerPlayer.h"
#include "render/CCamera.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "scene/SceneNode.h"
#include "script/match/MPUtilities.h"
#include "script/match/MultiPlayerObjectivesMgr.h"
#include "script/objectives/BombSiteFactory.h"
#include "script/objectives/ModePickups.h"
#include "script/objectives/ObjectiveFace2Face.h"
#include "script/services/ScriptSteps.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/BSUtil.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/TriggerObject.h"

// Neither pointer owns its site; the site's destructor and BombSiteFactory::Shutdown clear them.
BombSiteStateMachine* g_pBombRunBombSite = nullptr;
BombSiteStateMachine* g_pWinningStateMachine = nullptr;

namespace {

constexpr int32_t kBombPickup = IAvatarContext::kPowerupBomb;

// An unchecked downcast, which holds because these actions appear only in this class's own tables.
// The context is not the first base, so the cast also adjusts the address; a reinterpreting cast
// would not.
BombSiteStateMachine& BombSiteStateMachineOf(LeanStateMachine::IContext& context) { return static_cast<BombSiteStateMachine&>(context); }

// An avatar without a node yields the origin, so callers get a usable position in every case.
CVector3 PositionOf(IAvatarContext& avatar) {
  const SceneNode* node = avatar.GetAvatarNode();
  return node != nullptr ? node->GetPosition() : CVector3(0.0f, 0.0f, 0.0f);
}

// The avatar a proximity event names; null for another event or node.
IAvatarContext* AvatarOfEvent(const IEvent& event) {
  const BSScriptEvent* script = event.AsBSScriptEvent();
  auto* node = script != nullptr ? static_cast<SceneNode*>(script->GetPayload()) : nullptr;
  return node != nullptr ? SceneNodeCast<IAvatarContext>(node) : nullptr;
}

const char* NameOf(const BSObject* object) {
  const TriggerObject* trigger = object != nullptr ? object->GetTrigger() : nullptr;
  return trigger != nullptr ? trigger->GetName() : "?";
}

}  // namespace

// Inactive and Ready both point at AllStates, so this one row serves them both. Complete has
// neither that link nor a table, so no transition leads out of it.
const LeanStateMachine::Transition BombSiteStateMachine::s_allStatesTransitions[] = {
    {ScriptMessage::kDisablePermanently, nullptr, &s_state_Complete, nullptr},
    {},
};

// Ready has no row for the level start, so a repeated message does not run Initialize again.
const LeanStateMachine::Transition BombSiteStateMachine::s_inactiveTransitions[] = {
    {ScriptMessage::kLevelStart, nullptr, &s_state_Ready, &Action_Initialize},
    {},
};

const LeanStateMachine::Transition BombSiteStateMachine::s_readyTransitions[] = {
    {ScriptEvent::kPlayerEnter, nullptr, &s_state_Ready, &Action_OnPlayerEnter},
    {ScriptEvent::kPlayerLeave, nullptr, &s_state_Ready, &Action_OnPlayerExit},
    {},
};

const LeanStateMachine::State BombSiteStateMachine::s_state_AllStates{"AllStates", nullptr, nullptr,
                                                                      s_allStatesTransitions};
const LeanStateMachine::State BombSiteStateMachine::s_state_Inactive{"Inactive", &s_state_AllStates, nullptr,
                                                                     s_inactiveTransitions};
const LeanStateMachine::State BombSiteStateMachine::s_state_Ready{"Ready", &s_state_AllStates, nullptr,
                                                                  s_readyTransitions};
const LeanStateMachine::State BombSiteStateMachine::s_state_Complete{"Complete", nullptr, nullptr, nullptr};

// ---------------------------------------------------------------- creation

void BombSiteStateMachine::InitClass() {
  static BSObjectClassInfo s_info(kClassId, &BombSiteTriggerCallback, 1);
}

// Checks every value it can refuse before writing the first one, so settings is untouched when the
// result is false. An object without a trigger fails silently; a bad value is reported.
bool BombSiteStateMachine::ReadSettings(BSObject* object, BombSiteSettings& settings) {
  const TriggerObject* trigger = object != nullptr ? object->GetTrigger() : nullptr;
  if (trigger == nullptr) return false;
  const FlexProp& property = trigger->GetProperty();
  const int32_t team = property.GetInt(kTeamField);
  const float plant = property.GetFloat(kPlantTimeField);
  const float fuse = property.GetFloat(kFuseTimeField);
  const float delay = property.GetFloat(kRoundEndDelayField);
  const char* fault = nullptr;
  // Only the first fault found is reported. The finite tests are needed because a NaN compares
  // false with everything and would pass the range tests alone. A round-end delay of 0 is
  // accepted, a plant or fuse time of 0 is not.
  if (team != 1 && team != 2) {
    fault = "its team is neither 1 nor 2";
  } else if (!std::isfinite(plant) || plant <= 0.0f) {
    fault = "its plant time is not above 0 seconds";
  } else if (!std::isfinite(fuse) || fuse <= 0.0f) {
    fault = "its fuse time is not above 0 seconds";
  } else if (!std::isfinite(delay) || delay < 0.0f) {
    fault = "its round-end delay is below 0 seconds";
  }
  if (fault != nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "BombSiteTrigger %s: %s; the site is left out.\n", NameOf(object), fault);
    return false;
  }
  settings.bombers = team;
  // Seconds become ticks here, once: at 59.94 ticks a second, a plant time of 5 becomes 299.7.
  settings.plantTime = plant * kTicksPerSecond;
  settings.fuseTime = fuse * kTicksPerSecond;
  settings.roundEndDelay = delay * kTicksPerSecond;
  settings.bombRun = property.GetBool(kBombRunField);
  settings.explosionDamage = property.GetFloat(kExplosionDamageField);
  settings.explosionRadius = property.GetFloat(kExplosionRadiusField);
  return true;
}

void BombSiteStateMachine::BombSiteTriggerCallback(BSObject* object, bool create) {
  if (object == nullptr) return;
  if (!create) {
    // The machine's destructor takes it out of the factory and clears the globals
    // that name it; the other sites stay findable.
    auto* site = static_cast<BombSiteStateMachine*>(object->GetStateMachine(0));
    // An object left out at creation, by its map variation or its values, has no machine and ends
    // here.
    if (site == nullptr || object->GetClassId() != kClassId) return;
    // The object lets go of the site before the delete, so it never holds a pointer to a destroyed
    // one.
    object->RemoveStateMachine(site);
    delete site;
    return;
  }
  if (!MPUtilities::IsInCurrentMapVariation(object)) return;
  BombSiteSettings settings;
  if (!ReadSettings(object, settings)) return;
  BombSiteStateMachine* site = BombSiteFactory::Create(static_cast<int32_t>(kestrel::ToConsole(object)), settings, object);
  if (site == nullptr) return;
  // The constructor only points m_state at notPlanted without entering it, so the entry call is
  // made here, after the site has joined the factory and the scene.
  site->GetState().OnEnterState();
  EventReceivers::Add(*site);
  object->AddStateMachine(site);
  ObjectiveFace2Face::RegisterBombSite(site, settings.bombers);
}

BombSiteStateMachine::BombSiteStateMachine(BSObject* scriptObject)
    : BombSiteStateMachine(scriptObject, 0, 0, BombSiteSettings{}) {}

BombSiteStateMachine::BombSiteStateMachine(BSObject* scriptObject, int32_t key, int32_t number,
                                           const BombSiteSettings& settings)
    : LSMContextBase(scriptObject), m_data(std::make_unique<BombSiteStateData>(*this, key, number, settings)) {
  // m_state points into m_data, so the state data must be built first and live as long as the
  // site.
  m_state = &m_data->notPlanted;
  SetState(&s_state_Inactive);
  // The position is read once, at construction; Initialize marks the compass with this stored
  // value. Without a trigger it stays at the origin.
  if (const TriggerObject* trigger = scriptObject != nullptr ? scriptObject->GetTrigger() : nullptr) {
    trigger->GetPosition(m_position);
  }
}

BombSiteStateMachine::~BombSiteStateMachine() {
  if (g_pBombRunBombSite == this) g_pBombRunBombSite = nullptr;
  if (g_pWinningStateMachine == this) g_pWinningStateMachine = nullptr;
  ObjectiveFace2Face::UnregisterBombSite(this);
  BombSiteFactory::Remove(this);
  EventReceivers::Remove(*this);
}

// ---------------------------------------------------------------- the script machine

void BombSiteStateMachine::Initialize() {
  // The site is marked for everybody, even when the bombers' team has no objectives manager and
  // the rest is skipped.
  MPUtilities::MarkOnEveryCompass(static_cast<uint32_t>(m_data->siteKey), m_position);
  MultiPlayerObjectivesMgr* bombers = MultiPlayerObjectivesMgr::GetInstance(m_data->settings.bombers);
  if (bombers == nullptr) return;
  bombers->AddObjective(static_cast<uint32_t>(m_data->siteKey));
  // This site's objective has just been added, so a count of 1 means it is the bombers' only one.
  // A second site finds 2 and returns, which keeps the bomb from being handed out twice.
  if (bombers->GetObjectiveCount() != 1 || !m_data->settings.bombRun) return;
  // Every player is told which team carries the bomb, the defenders included.
  for (int i = 0; i < CScene::g_scene.GetNumAvatars(); ++i) {
    SceneNode* node = CScene::g_scene.GetAvatar(i);
    if (IMultiplayerPlayer* player = node != nullptr ? SceneNodeCast<IMultiplayerPlayer>(node) : nullptr) {
      player->SetBombTeam(m_data->settings.bombers);
    }
  }
  g_pBombRunBombSite = this;
  AssignBombToRandomPlayer();
}

void BombSiteStateMachine::Action_Initialize(IContext& context, const IEvent&, const Transition&) {
  BombSiteStateMachine& self = BombSiteStateMachineOf(context);
  self.Initialize();
  // Sent after Initialize whichever way that returned, so the state list hears it from sites
  // without a bomb run too.
  self.SendToList(kStateListField, ScriptMessage::kEnable);
}

void BombSiteStateMachine::Action_OnPlayerEnter(IContext& context, const IEvent& event, const Transition&) {
  BombSiteStateMachine& self = BombSiteStateMachineOf(context);
  // The assignment alone changes the bomb state; OnEnterState is not called here. Events that name
  // no avatar leave the state as it is.
  if (IAvatarContext* avatar = AvatarOfEvent(event)) self.m_state = &self.m_state->EnterBombSite(avatar);
}

void BombSiteStateMachine::Action_OnPlayerExit(IContext& context, const IEvent& event, const Transition&) {
  BombSiteStateMachine& self = BombSiteStateMachineOf(context);
  if (IAvatarContext* avatar = AvatarOfEvent(event)) self.m_state = &self.m_state->ExitBombSite(avatar);
}

void BombSiteStateMachine::BeginUpdate(float ticks) {
  SceneNode::BeginUpdate(ticks);
  // The winning site keeps updating while the others stand still, so their fuses no longer advance
  // through UpdateState. The script state is not consulted here: it governs events only.
  if (g_pWinningStateMachine != nullptr && g_pWinningStateMachine != this) return;
  m_state = &m_state->UpdateState(ticks);
}

// Neither the avatar nor the reason counts here; the function is virtual, so a derived site can
// answer with another state.
BombSiteState& BombSiteStateMachine::RequestStateTransition(BombSiteState& next, IAvatarContext*, int) { return next; }

bool BombSiteStateMachine::IsBombInPlantedState() const { return m_state == &m_data->planted; }

// In ticks: a fuse of 45 s is 2697.3, and with the timer at 2097.9 (35 s) the result is 599.4, ten
// seconds. It is not clamped, so a timer past the fuse gives a negative value.
float BombSiteStateMachine::GetBombRemainingTime() const { return m_data->settings.fuseTime - m_data->bombTimer; }

void BombSiteStateMachine::SendToList(uint32_t listField, uint32_t message) {
  BSObject* object = GetBSObject();
  if (object == nullptr) return;
  BSSendMessageToList(message, *object, nullptr, nullptr, listField);
}

void BombSiteStateMachine::StartExplosionParticles() {
  BSObject* object = GetBSObject();
  if (object == nullptr) return;
  const TriggerObject* trigger = object->GetTrigger();
  if (trigger == nullptr) return;
  const FixedFlexPropList messages{ScriptMessage::kActivate};
  BSSendMessagesToGroups(messages, trigger->GetList(kExplosionListField), nullptr);
}

// ---------------------------------------------------------------- the bomb carried

void BombSiteStateMachine::AssignBombToRandomPlayer() {
  // Set before the search, so the objective type changes even when the team turns out to be empty.
  g_GameSettings.SetMPLevelObjectiveType(kObjectiveBombRun);
  IAvatarContext* bombers[CScene::kMaxLocalPlayers] = {};
  int count = 0;
  // The count is part of the loop condition because the array holds only kMaxLocalPlayers entries,
  // while the scene may list more avatars.
  for (int i = 0; i < CScene::g_scene.GetNumAvatars() && count < CScene::kMaxLocalPlayers; ++i) {
    IAvatarContext* avatar = PlayerContextOf(CScene::g_scene.GetAvatar(i));
    if (avatar != nullptr && avatar->GetTeamEnum() == m_data->settings.bombers) bombers[count++] = avatar;
  }
  // Also keeps the remainder below from dividing by zero.
  if (count == 0) return;
  // The remainder picks an index into the filled part of the array: a step of 7 with three bombers
  // gives 1, the second one found.
  bombers[kestrel::core::RandomStep() % count]->SetHasBomb(true);
}

void BombSiteStateMachine::PlayerWithBombDied(IAvatarContext* avatar) {
  if (avatar == nullptr) return;
  CMatrix matrix(true);
  matrix.SetRight(CVector3(kDroppedBombScale, 0.0f, 0.0f));
  matrix.SetFront(CVector3(0.0f, kDroppedBombScale, 0.0f));
  matrix.SetUp(CVector3(0.0f, 0.0f, kDroppedBombScale));
  matrix.SetPos(PositionOf(*avatar));
  // The pickup is laid where the avatar stands now, and OnPlayerDroppedBomb reads the same
  // position for the compass, so the mark and the bomb coincide.
  mode_pickups::Lay(matrix, kBombDumpType, kBombPickup);
  OnPlayerDroppedBomb(avatar);
}

void BombSiteStateMachine::OnPlayerDroppedBomb(IAvatarContext* avatar) {
  if (avatar == nullptr) return;
  avatar->SetHasBomb(false);
  // The mark's id is the dump type and not a site key, so OnBombPickedUp can remove it without
  // knowing which avatar dropped the bomb.
  MPUtilities::MarkOnEveryCompass(kBombDumpType, PositionOf(*avatar));
}

void BombSiteStateMachine::OnBombPickedUp(IAvatarContext* avatar) {
  if (avatar == nullptr) return;
  avatar->SetHasBomb(true);
  MPUtilities::UnmarkOnEveryCompass(kBombDumpType);
  CCamera* camera = avatar->GetCamera();
  const char* text = System::StringTable::Find(kTextBombTaken);
  // The message is optional: without a camera, a text or an installed step it is left out, and the
  // bomb has already changed hands above.
  if (camera != nullptr && text != nullptr && kestrel::script::g_steps.showCameraMessage != nullptr) {
    kestrel::script::g_steps.showCameraMessage(*camera, kestrel::script::kModeMessageType, text, kTextBombTaken);
  }
}
