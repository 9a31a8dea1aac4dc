/*
 * Picks levels of detail for registered controllers from their distance to the cameras, 0 being
 * the finest. Init hooks Update and Draw into the scene's steps. A periodic pass sorts the
 * controllers into distance buckets for each reference point, reads skin and AI levels from
 * tables, and then lets each controller apply its skeleton and AI levels. Drawing applies the skin
 * level for the camera in use and records which controllers are in view, which the next pass uses
 * for sniper zoom. The manager holds plain pointers to controllers it does not own, so each must
 * be unregistered before it is destroyed.
 */
#include "objects/LODManager.h"

#include <cmath>

#include "core/GameTicks.h"
#include "core/MathFun.h"
#include "core/Print.h"
#include "core/VOP.h"
#include "game/CGameSettings.h"
#include "objects/CAnimObject.h"
#include "objects/CSoldierObject.h"
#include "objects/CWeapon.h"
#include "render/CSkinnedRenderNode.h"
#include "render/CCamera.h"
#include "render/CDrawContext.h"
#include "scene/CScene.h"
#include "scene/SceneSteps.h"

LODManager* LODManager::s_instance = nullptr;

namespace {

using kestrel::core::kDegreesToRadians;

}  // namespace

// ---- Controllers ---------------------------------------------------------------------

void LODController::Update(int views) {
  // The skeleton is shared by all views, so it takes the finest skin level among them: levels 3
  // and 1 in two views give 1. Without views it starts from 4.
  int level = 4;
  for (int view = 0; view < views && view < kMaxViews; ++view) {
    if (m_skinLevels[view] < level) level = m_skinLevels[view];
  }
  // Without medium detail, levels 3 and 4 become 2; with only far detail barred, 4 becomes 3. The
  // AI level is limited the same way below, to 0 or to 1.
  if (!m_allowMedium && level > 2) level = 2;
  if (!m_allowFar && level == 4) level = 3;
  m_skeletonLevel = level;
  SelectSkeletonLOD(level);
  if (!m_allowMedium) m_aiLevel = 0;
  if (!m_allowFar && m_aiLevel == 2) m_aiLevel = 1;
  SelectAILOD(m_aiLevel);
}

// Only the flags change here: skeleton and AI follow at the next Update, the skin at the next
// draw. An unknown id leaves the setting as it was.
void LODController::SetLODSetting(uint32_t id) {
  switch (id) {
    case kSettingAll: m_allowMedium = true, m_allowFar = true; break;
    case kSettingMedium: m_allowMedium = true, m_allowFar = false; break;
    case kSettingNear: m_allowMedium = false, m_allowFar = false; break;
    default: break;
  }
}

int LODController::GetSkinLevelForView(int view) const {
  // The stored levels are not limited, so the limits of Update are applied again on reading. A
  // view out of range counts as level 4.
  int level = view >= 0 && view < kMaxViews ? m_skinLevels[view] : 4;
  if (!m_allowMedium && level > 2) level = 2;
  if (!m_allowFar && level == 4) level = 3;
  return level;
}

void AvatarLODController::GetPosition(CVector3& position) const { position = m_owner.GetWorldPosition(); }

void AvatarLODController::SelectSkinLOD(int level) { m_owner.SelectMeshLOD(level); }

void SoldierLODController::GetPosition(CVector3& position) const { position = m_owner.GetWorldPosition(); }

void SoldierLODController::SelectSkinLOD(int level) {
  if (level < 0 || level > CSkinnedRenderNode::SKIN_LOD_4) return;
  for (CSkinnedRenderNode* node : {m_owner.GetBodyRenderNode(), m_owner.GetHeadRenderNode()}) {
    if (node != nullptr) node->SelectMeshLOD(static_cast<CSkinnedRenderNode::SKIN_LOD>(level));
  }
}

void SoldierLODController::SelectSkeletonLOD(int level) {
  m_owner.GetAnimationController().SetLodLevel(static_cast<CSkinnedRenderNode::SKIN_LOD>(level));
}

void SoldierLODController::SelectAILOD(int level) {
  m_owner.GetSoldierAgent().SetAILOD(level);
  // Weapons fire real rounds only at AI level 0; an empty slot is skipped.
  for (int slot = 0; slot < CSoldierObject::kNumWeaponSlots; ++slot) {
    if (CWeapon* weapon = m_owner.GetWeaponSlot(slot)) weapon->SetFiresBlanks(level != 0);
  }
}

void SoldierLODController::ForceCurrentLODToHigh() {
  // The stored levels stay as they are, so the next pass and draw of a registered controller
  // replace these.
  SelectAILOD(0);
  SelectSkinLOD(0);
  SelectSkeletonLOD(0);
}

void SoldierLODController::Interrupt() {
  // Runs during a pass, after m_aiLevel is set but before SelectAILOD, so the agent still reports
  // its old level. Going from 2 to 0 interrupts it; going from 0 to 1 does not.
  if (m_allowMedium && m_aiLevel < m_owner.GetSoldierAgent().GetAILOD()) m_owner.GetSoldierAgent().InterruptAI(0);
}

// ---- The manager -----------------------------------------------------------------------

int LODManager::DistanceToOTIndex(float distance) {
  // Written as a negated test so that NaN lands in bucket 0 along with zero and negative
  // distances. Buckets are one unit wide, 12.7 falling in bucket 12, and the last one takes
  // everything beyond.
  if (!(distance > 0.0f)) return 0;
  if (distance >= static_cast<float>(kNumBuckets - 1)) return kNumBuckets - 1;
  return static_cast<int>(distance);
}

LODManager::LODManager() {
  auto fill = [](int32_t* table, int from, int to, int32_t level) {
    for (int bucket = from; bucket <= to; ++bucket) table[bucket] = level;
  };
  // The whole table starts at the coarsest level, then nearer bands are written over it from far
  // to near. Neighbouring bands share the bucket of their limit, and the finer one, written last,
  // wins: with a limit of 10 between levels 0 and 1, a distance of 10.9 still gets level 0.
  fill(m_skinTable, 0, kNumBuckets - 1, 4);
  for (int level = 3; level >= 0; --level) {
    const float nearer = level > 0 ? m_skinDistances[level - 1] : 0.0f;
    fill(m_skinTable, DistanceToOTIndex(nearer), DistanceToOTIndex(m_skinDistances[level]), level);
  }
  fill(m_aiTable, 0, kNumBuckets - 1, 2);
  for (int level = 1; level >= 0; --level) {
    const float nearer = level > 0 ? m_aiDistances[level - 1] : 0.0f;
    fill(m_aiTable, DistanceToOTIndex(nearer), DistanceToOTIndex(m_aiDistances[level]), level);
  }
  Grow();
}

LODManager::~LODManager() {
  if (m_controllers != nullptr) VOP_free(m_controllers);
  if (m_bucketNodes != nullptr) VOP_free(m_bucketNodes);
}

bool LODManager::Grow() {
  const int capacity = m_capacity > 0 ? 2 * m_capacity : kInitialControllers;
  // Both new arrays are obtained before the old ones are released, so a failure leaves the manager
  // working at its old capacity.
  auto* controllers = static_cast<LODController**>(
      VOP_alloc("LODManager:controllers", static_cast<int32_t>(capacity * sizeof(LODController*)), 0));
  auto* nodes = static_cast<BucketNode*>(
      VOP_alloc("LODManager:buckets", static_cast<int32_t>(capacity * sizeof(BucketNode)), 0));
  if (controllers == nullptr || nodes == nullptr) {
    if (controllers != nullptr) VOP_free(controllers);
    if (nodes != nullptr) VOP_free(nodes);
    return false;
  }
  // Only the controllers are copied; the bucket nodes are rebuilt for each reference point in a
  // pass.
  for (int i = 0; i < m_numControllers; ++i) controllers[i] = m_controllers[i];
  if (m_controllers != nullptr) VOP_free(m_controllers);
  if (m_bucketNodes != nullptr) VOP_free(m_bucketNodes);
  m_controllers = controllers;
  m_bucketNodes = nodes;
  m_capacity = capacity;
  return true;
}

void LODManager::Init() {
  if (s_instance == nullptr) s_instance = new LODManager;
  kestrel::scene::g_steps.updateLevelsOfDetail = &LODManager::Update;
  kestrel::scene::g_steps.drawLevelsOfDetail = &LODManager::Draw;
}

void LODManager::Reset() {
  if (s_instance == nullptr) return;
  // A full timer makes the next UpdateInstance run a pass at once instead of waiting out the
  // period.
  s_instance->m_timer = kUpdatePeriod;
  s_instance->m_updated = false;
}

void LODManager::Shutdown() {
  delete s_instance;
  s_instance = nullptr;
  kestrel::scene::g_steps.updateLevelsOfDetail = nullptr;
  kestrel::scene::g_steps.drawLevelsOfDetail = nullptr;
}

void LODManager::Update(float dt) {
  if (s_instance != nullptr) s_instance->UpdateInstance(dt);
}

void LODManager::Draw(CDrawContext& drawContext) {
  if (s_instance != nullptr) s_instance->DrawInstance(drawContext);
}

float LODManager::DefaultFieldOfView() {
  return g_GameSettings.GetWideScreen() ? 2.0f * DEFAULT_HALF_HFOV_WIDE * kDegreesToRadians : kDefaultFieldOfView;
}

bool LODManager::Register(LODController* controller) {
  if (controller == nullptr) return false;
  if (m_numControllers >= m_capacity && !Grow()) {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "LODManager: no memory to hold more than %d controllers; one more is refused\n", m_capacity);
    return false;
  }
  m_controllers[m_numControllers++] = controller;
  // Once a pass has run, a newcomer is updated immediately from the levels it already holds;
  // levels based on its distance come with the next pass.
  if (m_updated) {
    RefreshReferencePoints();
    controller->Update(m_numReferencePoints);
  }
  return true;
}

void LODManager::Unregister(LODController* controller) {
  for (int i = 0; i < m_numControllers; ++i) {
    if (m_controllers[i] != controller) continue;
    // Closing the gap keeps the order of the rest: removing A from A, B, C leaves B, C and a null
    // slot.
    for (int j = i + 1; j < m_numControllers; ++j) m_controllers[j - 1] = m_controllers[j];
    m_controllers[--m_numControllers] = nullptr;
    return;
  }
}

LODManager::ReferencePoint* LODManager::FindReferencePoint(const CCamera* camera) {
  for (int i = 0; i < m_numReferencePoints; ++i) {
    // A null camera matches nothing, not even a reference point whose own camera is null.
    if (m_referencePoints[i].camera == camera && camera != nullptr) return &m_referencePoints[i];
  }
  return nullptr;
}

void LODManager::EnterSniperMode(CCamera* camera) {
  if (ReferencePoint* point = FindReferencePoint(camera)) {
    point->sniperMode = true;
    // The field of view at entry is the base against which UpdateInstance measures later zooming.
    point->fieldOfView = camera->GetHFOV();
  }
}

void LODManager::ExitSniperMode(CCamera* camera) {
  if (ReferencePoint* point = FindReferencePoint(camera)) point->sniperMode = false;
}

void LODManager::RefreshReferencePoints() {
  // The cameras are collected only while the list is empty; other calls just refresh the
  // positions.
  if (m_numReferencePoints == 0) {
    const int cameras = CScene::g_scene.GetNumCameras();
    m_numReferencePoints = cameras < LODController::kMaxViews ? cameras : LODController::kMaxViews;
    for (int i = 0; i < m_numReferencePoints; ++i) {
      m_referencePoints[i].camera = CScene::g_scene.GetCamera(i);
      m_referencePoints[i].index = i;
    }
  }
  for (int i = 0; i < m_numReferencePoints; ++i) {
    ReferencePoint& point = m_referencePoints[i];
    if (point.camera != nullptr) point.position = point.camera->GetPosition();
  }
}

void LODManager::UpdateInstance(float dt) {
  m_timer += dt * kSecondsPerTick;
  bool anySniper = false;
  for (int i = 0; i < m_numReferencePoints; ++i) anySniper = anySniper || m_referencePoints[i].sniperMode;
  if (anySniper) {
    bool changed = false;
    for (int i = 0; i < m_numReferencePoints; ++i) {
      ReferencePoint& point = m_referencePoints[i];
      if (point.camera == nullptr || !(point.fieldOfView > 0.0f)) continue;
      // A change of more than a fifth in the field of view forces a pass in this same call. From a
      // base of 1.0, zooming to 0.5 gives 0.5 and triggers it, while 0.9 waits for the timer. The
      // test above keeps the divisor positive.
      const float ratio = point.camera->GetHFOV() / point.fieldOfView;
      if (ratio < 0.8f || ratio > 1.2f) {
        point.zoomChanged = true;
        changed = true;
      }
    }
    if (changed) m_timer = kUpdatePeriod;
  }
  if (m_timer < kUpdatePeriod) return;
  m_timer = 0.0f;
  RefreshReferencePoints();
  // Every reference point must have written its view's level before the controllers update, since
  // they take the finest over all views.
  for (int i = 0; i < m_numReferencePoints; ++i) UpdateReferencePoint(m_referencePoints[i]);
  for (int i = 0; i < m_numControllers; ++i) m_controllers[i]->Update(m_numReferencePoints);
  m_updated = true;
}

void LODManager::UpdateReferencePoint(ReferencePoint& point) {
  // The nodes are reused for each reference point, so links from the previous one must be dropped
  // first.
  for (BucketNode*& head : m_bucketHeads) head = nullptr;
  const float zoom = point.camera != nullptr ? point.camera->GetHFOV() / DefaultFieldOfView() : 1.0f;
  for (int i = 0; i < m_numControllers; ++i) {
    LODController* controller = m_controllers[i];
    CVector3 position;
    controller->GetPosition(position);
    const float dx = position.x - point.position.x;
    const float dy = position.y - point.position.y;
    const float dz = position.z - point.position.z;
    float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (point.sniperMode && controller->m_inView) {
      // Zooming in brings what the camera saw at its last draw nearer: with half the default field
      // of view, a distance of 80 counts as 40.
      distance *= zoom;
      if (point.camera != nullptr) point.fieldOfView = point.camera->GetHFOV();
    }
    // Node i belongs to controller i, so sorting allocates nothing; both arrays share one
    // capacity.
    BucketNode& node = m_bucketNodes[i];
    const int bucket = DistanceToOTIndex(distance);
    node = BucketNode{controller, m_bucketHeads[bucket]};
    m_bucketHeads[bucket] = &node;
  }
  const bool multiplayer = g_GameSettings.IsMultiplayer();
  for (int bucket = 0; bucket < kNumBuckets; ++bucket) {
    for (BucketNode* node = m_bucketHeads[bucket]; node != nullptr; node = node->next) {
      LODController* controller = node->controller;
      if (point.index >= 0 && point.index < LODController::kMaxViews) {
        controller->m_skinLevels[point.index] = m_skinTable[bucket];
      }
      controller->m_aiLevel = multiplayer ? 0 : m_aiTable[bucket];
      // Must follow the assignment of m_aiLevel, which Interrupt compares with the agent's current
      // level.
      if (point.sniperMode && point.zoomChanged && controller->m_inView) controller->Interrupt();
    }
  }
  // Cleared so that one zoom change interrupts the agents in one pass only.
  point.zoomChanged = false;
}

void LODManager::DrawInstance(CDrawContext& drawContext) {
  ReferencePoint* point = FindReferencePoint(drawContext.GetCamera());
  if (point == nullptr) return;
  for (int i = 0; i < m_numControllers; ++i) {
    LODController* controller = m_controllers[i];
    // The skin level differs between views, so it is selected anew at each camera's draw.
    controller->SelectSkinLOD(controller->GetSkinLevelForView(point->index));
    CVector3 position;
    controller->GetPosition(position);
    // The test uses a fixed radius around the controller's position, not the object's own bounds.
    controller->m_inView = drawContext.IsSphereInView(position, kInViewRadius);
  }
}
