// The map item's position marker: while a player holds his map, one small static object
// lies on the map sheet where the overhead map puts him, turned the way he faces. The
// marker is class-wide: the first frame a map is held makes it, every other equipped
// weapon hides it, and the destruction of any weapon model lets it go.
#include <algorithm>
#include <cmath>

#include "core/CMatrix.h"
#include "objects/CStaticObject.h"
#include "objects/StaticObjectFactory.h"
#include "player/weapon/IWeaponHolder.h"
#include "player/body/PlayerArms.h"
#include "player/interfaces/PlayerSteps.h"
#include "player/weapon/PlayerWeaponObject.h"
#include "player/weapon/PlayerWeaponObjectExtension.h"
#include "render/CRigidRenderNode.h"
#include "render/CStaticMesh.h"
#include "scene/CScene.h"

constinit WeakPtr<CStaticObject, 12> PlayerWeaponObject::pPlayerLoc;

namespace {

// The marker stands this far off the sheet, and each of its axes is this long.
constexpr float kMarkerLift = 0.03f;
constexpr float kMarkerScale = 0.01f;
// Headings on the map are measured from the sheet's south.
constexpr CVector3 kMapSouth{0.0f, -1.0f, 0.0f};

}  // namespace

// The map coordinate's x runs from S0 towards S1 and its y from S0 towards S2. The
// marker's axes follow the sheet's edges whatever the coordinate's sign or size, so a
// coordinate of 0 (the player on the sheet's edge) neither flattens nor mirrors it.
CMatrix PlayerWeaponObject::PlaceMapMarker(const MapSheet& sheet, const CVector3& mapCoord,
                                           const CVector3& mapDirection) {
  const CVector3 along = sheet.corner1 - sheet.corner0;
  const CVector3 back = sheet.corner0 - sheet.corner2;
  CVector3 e1 = along;
  e1.SetLength(mapCoord.x);
  CVector3 e2 = back;
  e2.SetLength(-mapCoord.y);
  CVector3 lift = along.Cross(back);
  lift.SetLength(kMarkerLift);
  CVector3 front = lift;
  front.SetLength(-1.0f);

  CMatrix marker(true);
  marker.SetRight(PlayerWeaponObjectExtension::Normalised(along) * kMarkerScale);
  marker.SetUp(PlayerWeaponObjectExtension::Normalised(-back) * kMarkerScale);
  marker.SetFront(front * kMarkerScale);
  marker.SetPos(sheet.corner0 + e1 + e2 + lift);

  // A signed angle from the sheet's south: negative when the direction has turned
  // west. A direction a rounding step longer than 1 still gives an angle.
  float angle = std::acos(std::clamp(mapDirection.Dot(kMapSouth), -1.0f, 1.0f));
  const CVector3 side = mapDirection.Cross(kMapSouth);
  if (side.x > mapDirection.x) angle = -angle;
  marker.RotateAroundAxis(CVector3(0.0f, 1.0f, 0.0f), -angle);
  return marker;
}

bool PlayerWeaponObject::GetMapSheet(MapSheet& sheet) {
  CMatrix point;
  CVector3* corners[] = {&sheet.corner0, &sheet.corner1, &sheet.corner2};
  const uint32_t ids[] = {kMapSheetCorner0, kMapSheetCorner1, kMapSheetCorner2};
  for (int i = 0; i < 3; ++i) {
    if (!GetAttachPointMatrix(ids[i], point)) return false;
    *corners[i] = GetTMLocalToWorld().TransformPoint(point.GetPos());
  }
  return true;
}

// Its mesh files its models in its node's primary bin, the first-person card bin, so
// it is drawn after the map's sheet with the same projection; in the scene from its
// first frame.
CStaticObject* PlayerWeaponObject::GetPlayerMapMarker() {
  if (CStaticObject* marker = pPlayerLoc.Get()) return marker;
  CStaticObject* marker = StaticObjectFactory::AllocateStaticObject(kMapMarkerType, -1, -1, nullptr, nullptr, -1);
  if (marker == nullptr) return nullptr;
  if (CStaticMesh* mesh = marker->GetMesh()) mesh->RaiseFlags(StaticMesh::kPrimaryBin);
  if (CRigidRenderNode* node = marker->GetRenderNode()) {
    node->m_primaryBin = static_cast<ERenderBins>(PlayerArms::kWeaponCardBin);
    node->m_translucentBin = static_cast<ERenderBins>(PlayerArms::kWeaponCardBin);
  }
  CScene::g_scene.Add(*marker, nullptr);
  pPlayerLoc.Set(marker);
  return marker;
}

void PlayerWeaponObject::UpdatePlayerMap() {
  if (!m_equipped) return;
  const IWeaponHolder* player = SceneNodeCast<IWeaponHolder>(m_owner);
  if (player == nullptr || player->GetCurrentPlayerWeapon() != this || player->GetMapPlayerWeapon() != this) {
    if (CStaticObject* marker = pPlayerLoc.Get()) marker->StaticObjectSetDrawEnabled(false);
    return;
  }
  CStaticObject* marker = GetPlayerMapMarker();
  if (marker == nullptr) return;
  // A map model without its three sheet corners has nowhere to show the marker.
  MapSheet sheet;
  if (!GetMapSheet(sheet)) {
    marker->StaticObjectSetDrawEnabled(false);
    return;
  }
  const CMatrix& owner = m_owner->GetTMLocalToWorld();
  CVector3 mapCoord;
  CVector3 mapDirection;
  const kestrel::player::Steps& steps = kestrel::player::g_steps;
  if (steps.mapPoint != nullptr) {
    steps.mapPoint(owner.GetPos(), mapCoord);
  } else {
    mapCoord = owner.GetPos();
  }
  if (steps.mapDirection != nullptr) {
    steps.mapDirection(owner.GetFront(), mapDirection);
  } else {
    mapDirection = owner.GetFront();
  }
  marker->StaticObjectSetDrawEnabled(true);
  marker->SetTMLocalToWorld(PlaceMapMarker(sheet, mapCoord, mapDirection));
}
