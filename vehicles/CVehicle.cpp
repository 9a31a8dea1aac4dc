#include "vehicles/CVehicle.h"

#include <algorithm>
#include <cmath>

#include "core/CRC32.h"
#include "core/CVector3.h"
#include "player/CPlayerController.h"
#include "player/IAvatarContext.h"
#include "player/Player.h"
#include "player/PlayerWeaponObject.h"
#include "render/CCamera.h"
#include "scene/CScene.h"

int32_t CVehicle::s_nextSlot = 0;
float CVehicle::playerMountTimer = 0.0f;

CVehicle::CVehicle() {
  m_deactivationSlot = s_nextSlot++;
  m_positions[0].type = kSeatDriver;
  m_positions[0].attachPointId = kDriverSeatAttachPoint;
}

CVehicle::~CVehicle() = default;

void CVehicle::Reset() { s_nextSlot = 0; }

int32_t CVehicle::GetPromptId() const {
  // The prompts of vehicles live beside those of other objects in a player's list: a
  // base of this class's own plus the vehicle's slot keeps them apart.
  static const uint32_t base = ZQ::CRC32::CalcString("CVehicle");
  return static_cast<int32_t>(base + static_cast<uint32_t>(m_deactivationSlot));
}

void CVehicle::ActivateVehicleCSA(IAvatarContext* avatar, bool showText) {
  Player* player = avatar != nullptr ? avatar->AsPlayer() : nullptr;
  if (player == nullptr) return;
  const int32_t type = m_playerDriving ? kPromptExit : kPromptEnter;
  m_prompt = CSAEntry(GetPromptId(), 0, m_playerDriving ? kExitText : kEnterText, CSAEntry::CSAGetIconCRC(type),
                      showText, false, type, GetPosition(), CVector3(0.0f, 1.0f, 0.0f), 0.0f, nullptr);
  m_prompt.SetOwner(this);
  player->AddCSA(m_prompt);
  m_promptActive = true;
}

bool CVehicle::WeaponAllowsSeatChange(IAvatarContext* avatar) {
  if (avatar == nullptr) return false;
  const Player* player = avatar->AsPlayer();
  if (player == nullptr) return true;
  const PlayerWeaponObject* model = player->GetCurrentPlayerWeapon();
  return model != nullptr && model->HasStateFlag(PlayerWeaponObject::kIdleFlag);
}

bool CVehicle::HandlePlayerEntryCSA(IAvatarContext* avatar) {
  if (m_playerDriving || !WeaponAllowsSeatChange(avatar)) return false;
  PlayerEnter(avatar);
  return true;
}

bool CVehicle::HandlePlayerExitCSA(IAvatarContext* avatar) {
  if (!m_playerDriving || !WeaponAllowsSeatChange(avatar)) return false;
  PlayerExit(avatar);
  return true;
}

void CVehicle::PlayerEnter(IAvatarContext* avatar) {
  m_playerDriving = true;
  playerMountTimer = 0.0f;
  // The seat goes to the player nearest the vehicle (with one player, the one who
  // chose the prompt).
  if (SceneNode* nearest = CScene::g_scene.FindClosestAvatar(GetPosition())) {
    IAvatarContext* seated = SceneNodeCast<IAvatarContext>(nearest);
    Player* seatedPlayer = seated != nullptr ? seated->AsPlayer() : nullptr;
    if (seatedPlayer != nullptr) seatedPlayer->Enable(kInVehicleFlag);
    nearest->SetCollisionId(kSeatedCollisionId);
    m_currentPosition = 0;
    FillPosition(0, *nearest);
    SetControlContext(m_positions[0].type, seated);
    if (seatedPlayer != nullptr) seatedPlayer->RemoveCSA(m_prompt.id);
    m_promptActive = false;
  }
  Player* player = avatar != nullptr ? avatar->AsPlayer() : nullptr;
  if (player == nullptr) return;
  if (PlayerWeaponObject* model = player->GetCurrentPlayerWeapon()) {
    model->TriggerScriptEvent(kEventHideWeapon, nullptr);
    model->SetStateFlags(PlayerWeaponObject::kLoweredFlag);
  }
  player->SetViewMode(Player::kViewVehicle, true);
  player->SetVehicle(this);
  if (CCamera* camera = player->GetCamera()) camera->Detach();
  player->SetSeatedInVehicle(true);
  player->ResetVehicleView();
  // The driver is offered the way out at once: nothing else would offer it.
  ActivateVehicleCSA(avatar, true);
}

void CVehicle::PlayerExit(IAvatarContext* avatar) {
  m_playerDriving = false;
  if (m_currentPosition >= 0 && m_currentPosition < m_positionCount) ClearPosition(m_currentPosition);
  m_currentPosition = -1;
  SetControlContext(kSeatNone, avatar);
  Player* player = avatar != nullptr ? avatar->AsPlayer() : nullptr;
  if (SceneNode* node = avatar != nullptr ? avatar->GetAvatarNode() : nullptr) {
    // Beside the vehicle: to the left of and above the seat, facing the way the
    // avatar faced, upright.
    const CMatrix& seat = node->GetTMLocalToWorld();
    CVector3 forward = seat.GetFront();
    forward.z = 0.0f;
    const float length = forward.Length();
    forward = length > 0.0001f ? forward * (1.0f / length) : CVector3(0.0f, 1.0f, 0.0f);
    const CVector3 up(0.0f, 0.0f, 1.0f);
    const CVector3 right = forward.Cross(up);
    CMatrix beside(true);
    beside.SetRight(right);
    beside.SetFront(forward);
    beside.SetUp(up);
    beside.SetPos(seat.GetPos() + up * kExitUp - right * kExitLeft);
    node->SetTMLocalToWorld(beside);
    node->SetCollisionId(kOnFootCollisionId);
  }
  if (player == nullptr) return;
  // The physics proxy takes the new place, not the old seat's.
  player->PlayerTeleported();
  player->Disable(kInVehicleFlag);
  ActivateVehicleCSA(avatar, true);
  if (PlayerWeaponObject* model = player->GetCurrentPlayerWeapon()) {
    model->TriggerScriptEvent(kEventShowWeapon, nullptr);
    model->ClearStateFlags(PlayerWeaponObject::kLoweredFlag);
  }
  player->SetViewMode(Player::kViewFirstPerson, true);
  player->SetVehicle(nullptr);
  if (CCamera* camera = player->GetCamera()) player->AttachCamera(*camera);
  player->SetSeatedInVehicle(false);
  // The player turns by the angle between his heading and the vehicle's.
  const float yaw = player->GetYaw();
  const CVector3 heading(-std::sin(yaw), std::cos(yaw), 0.0f);
  const float cosine = std::clamp(heading.Dot(GetTMLocalToWorld().GetFront()), -1.0f, 1.0f);
  player->SetYaw(yaw + std::acos(cosine));
}

void CVehicle::FillPosition(int index, SceneNode& node) {
  SVehiclePosition& seat = m_positions[index];
  IAvatarContext* avatar = SceneNodeCast<IAvatarContext>(&node);
  if (Player* player = avatar != nullptr ? avatar->AsPlayer() : nullptr) {
    player->SetHeadHook(CMatrix(true));
    player->Enable(kCarriedFlag);
  }
  seat.occupant = &node;
  node.Detach();
  // The seat's attach point (the vehicle's own matrix without one), moved back and
  // down in its own axes.
  CMatrix at(true);
  GetAttachPointMatrix(seat.attachPointId, at);
  at.PreTranslate(CVector3(0.0f, kSeatOffsetY, kSeatOffsetZ));
  node.Attach(*this, InheritFromParent::All, at);
}

void CVehicle::ClearPosition(int index) {
  SVehiclePosition& seat = m_positions[index];
  SceneNode* node = seat.occupant;
  if (node == nullptr) return;
  IAvatarContext* avatar = SceneNodeCast<IAvatarContext>(node);
  if (Player* player = avatar != nullptr ? avatar->AsPlayer() : nullptr) player->Disable(kCarriedFlag);
  node->Detach();
  seat.occupant = nullptr;
}

void CVehicle::SetControlContext(int32_t seatType, IAvatarContext* avatar) {
  Player* player = avatar != nullptr ? avatar->AsPlayer() : nullptr;
  if (player == nullptr) return;
  if (player->GetNumControllers() == 0) {
    auto* controller = new CPlayerController(0);
    if (controller != nullptr && !player->AddController(controller)) delete controller;
  }
  if (seatType == kSeatNone) {
    player->Disable(0x800u);
    player->Enable(kFreeFlags);
    player->Disable(0x1000u);
  } else {
    player->Disable(kFreeFlags);
    player->Enable(kLockedFlags);
  }
}
