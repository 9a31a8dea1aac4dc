// The single player's combat squad control: the destination marker he places where he
// looks while the squad-command input is held, and the orders its release and the
// confirm input give his squad (ai/squads/PlayerSquad.h).
#include "ai/nav/PathfinderManager.h"
#include "ai/squads/PlayerSquad.h"
#include "core/CMatrix.h"
#include "player/Player/Player.h"
#include "player/Player/PlayerSP.h"
#include "render/CCamera.h"
#include "scene/CScene.h"
#include "scene/CSimNodeFactory.h"
#include "scene/CollisionGroups.h"
#include "vehicles/SmartObjectInstance.h"
#include "world/HavokBase.h"

namespace {

// The sight ray that finds the destination.
constexpr uint32_t kDestinationRay = kClsnRayKind | 1;
constexpr float kViewReach = 15.0f;
constexpr float kGroundReach = 30.0f;
constexpr float kAboveHit = 0.01f;
// The refinement's search radius around the spot looked at.
constexpr float kRefinementRadius = 15.0f;
// The line of sight to a destination runs from this high above it.
constexpr CVector3 kIconHeight{0.0f, 0.0f, 1.5f};
// The marker's icon: this much short of the destination along the view, and above it.
constexpr float kIconSetBack = 0.5f;
constexpr CVector3 kDestinationIconOffset{0.0f, 0.0f, 0.3f};
constexpr float kMarkerFadeTime = 3.0f;  // seconds

enum CSCCommandType { kCSCMove = 0, kCSCRegroup = 1 };

bool CombatSquadControlEnabled() { return PlayerSquad::Instance()->IsCombatSquadControlEnabled(); }

}  // namespace

void PlayerSP::SetSquadCommand(int32_t show, int32_t confirm) {
  if (!CombatSquadControlEnabled()) return;
  if (show != m_squadCommandShowing) {
    if (show == 0) {
      IssueCSCCommand(kCSCMove);
    } else {
      CreateCSCMarker();
    }
    m_squadCommandShowing = show;
  }
  if (confirm != 0) IssueCSCCommand(kCSCRegroup);
}

void PlayerSP::CreateCSCMarker() {
  if (SceneNode* old = m_squadCommandMarker.Get()) old->MarkForDestruction(1);
  m_squadCommandMarker.Set(nullptr);
  SceneNode* node = CSimNodeFactory::CreateSimNode(kMarkerNodeType, kMarkerType);
  if (node == nullptr) return;
  CScene::g_scene.Add(*node, nullptr);
  GetCSCPosition(m_squadCommandPosition, true);
  PlaceCSCMarker(*node, m_squadCommandPosition);
  if (auto* marker = dynamic_cast<SmartObject::Instance*>(node)) marker->Initialize(kMarkerType, nullptr, -1);
  m_squadCommandMarker.Set(node);
}

// Smart objects play no recorded motion, so the marker stands by its world matrix:
// upright at the destination.
void PlayerSP::PlaceCSCMarker(SceneNode& marker, const CVector3& position) {
  CMatrix matrix(true);
  matrix.SetPos(position);
  marker.SetTMLocalToWorld(matrix);
}

void PlayerSP::IssueCSCCommand(int type) {
  SceneNode* marker = m_squadCommandMarker.Get();
  if (type == kCSCMove) {
    PlayerSquad::Instance()->SendSquadCommand(PlayerSquad::kSquadCommandMoveTo, PlayerSquad::kWithVoiceCall,
                                              m_squadCommandPosition);
    if (auto* instance = dynamic_cast<SmartObject::Instance*>(marker)) instance->FadeOut(kMarkerFadeTime, 0.0f);
  } else if (type == kCSCRegroup) {
    PlayerSquad::Instance()->SendSquadCommand(PlayerSquad::kSquadCommandRegroup, PlayerSquad::kWithVoiceCall,
                                              m_squadCommandPosition);
    if (marker != nullptr) marker->MarkForDestruction(1);
  }
}

void PlayerSP::UpdateCSC(float) {
  SceneNode* marker = m_squadCommandMarker.Get();
  if (marker == nullptr) return;
  if (!CombatSquadControlEnabled()) {
    marker->MarkForDestruction(1);
    return;
  }
  if (m_squadCommandShowing == 0) return;
  CVector3 position;
  if (!GetCSCPosition(position, false)) return;
  m_squadCommandPosition = position;
  PlaceCSCMarker(*marker, position);
}

bool PlayerSP::GetCSCPosition(CVector3& position, bool refine) {
  const CCamera* camera = GetCamera();
  const CMatrix& view = camera != nullptr ? camera->GetTMLocalToWorld() : View().GetMatrix();
  const CVector3 eye = view.GetPos();
  CVector3 forward = view.GetFront();
  forward.SetLength(1.0f);
  float fraction = 1.0f;
  Physics::CheckVisionLineToEnvironment(eye, eye + forward * kViewReach, this, &fraction, nullptr, kDestinationRay);
  const CVector3 lookedAt = eye + forward * (kViewReach * fraction) + CVector3(0.0f, 0.0f, kAboveHit);
  float down = 1.0f;
  if (!Physics::CheckVisionLineToEnvironment(lookedAt, lookedAt - CVector3(0.0f, 0.0f, kGroundReach), this, &down,
                                             nullptr, kDestinationRay)) {
    return false;
  }
  CVector3 ground = lookedAt - CVector3(0.0f, 0.0f, kGroundReach * down);
  AI::Pathfinding::PathfinderManager* pathfinder = AI::Pathfinding::PathfinderManager::Instance();
  pathfinder->GetClosestPointAndPathNode(ground);
  const bool inSight = PlayerView::HasLineOfSight(ground + kIconHeight, eye, nullptr);
  CVector3 target = ground;
  if (refine) {
    target = pathfinder->GetRefinedPosition(eye, ground, kRefinementRadius);
  } else if (!inSight) {
    return false;
  }
  position = target;
  CVector3 back = eye - target;
  back.SetLength(kIconSetBack);
  m_squadCommandIconPosition = target + back + kDestinationIconOffset;
  return true;
}
