// Compartment culling, the light cache and the distance fade: each view the world
// render node culls a compartment's partition tree against the view, writes which
// geometries are drawn (bit 0 of each geometry's flag word, bit k for projector pass
// k), the lights and render selector of each drawn geometry, and publishes the lights
// and fade of the compartment being drawn.

#include <cmath>
#include <new>

#include "gfxlib/DynamicLoader.h"
#include "gfxlib/RenderContext.h"
#include "render/CCamera.h"
#include "render/CDrawContext.h"
#include "render/CFrustum.h"
#include "render/CLight.h"
#include "scene/IVolume.h"
#include "world/CCompartment.h"
#include "world/SphericalCardOccluder.h"

// Planes of the main view in world space, with normals pointing out of the view. SetCullingFrustum
// fills them, and the tree walk that CacheLights starts reads them. The far plane depends on the
// compartment's own fade distances, so SetCullingFrustum has to run for a compartment before its
// CacheLights.
CPlane CCompartment::g_Frustum[kFrustumPlanes] = {};
bool CCompartment::g_bUseAntiFrustumCulling = true;
// CommitFadeParameters overwrites these four values, so they hold the fade of the compartment that
// committed last.
kestrel::be_f32 CCompartment::g_FadeParams[4] = {};

// Built in static storage on the first call and never destroyed, so no destructor runs on it at
// program exit.
GCRenderUtil::CTextureBuffer& CCompartment::GetFadeTexture() {
  alignas(GCRenderUtil::CTextureBuffer) static unsigned char storage[sizeof(GCRenderUtil::CTextureBuffer)];
  static GCRenderUtil::CTextureBuffer* const texture = new (storage) GCRenderUtil::CTextureBuffer;
  return *texture;
}
// AddToLightCache copies a compartment's cached lights in here; the slots in ms_slots keep each
// compartment's own set until the frame number changes.
CCompartment::PublishedLights CCompartment::ms_CompartmentLights = {};
// A slot with a null owner is free. Slots are handed out in order from 0 and all of them are freed
// when CacheLights sees a new frame number.
CCompartment::LightCacheSlot CCompartment::ms_slots[kLightCacheSlots] = {};
// Starting at -1 makes a first frame numbered 0 count as new, so the slots are reset before use.
int32_t CCompartment::ms_iCurrFrame = -1;
int32_t CCompartment::ms_iCurrSlot = 0;
int32_t CCompartment::ms_iLastSlot = 0;
// Bit i of every light mask in the tree walk stands for entry i here. CacheLights refills the list
// for each compartment, so a mask means nothing outside that walk.
CCompartment::ChosenLight CCompartment::ms_pLights[kLightsPerSlot] = {};
int32_t CCompartment::ms_numChosenLights = 0;
int32_t CCompartment::ms_numActiveNodes = 0;

namespace {

float Dot(const CVector3& n, float x, float y, float z) { return n.x * x + n.y * y + n.z * z; }

CVector3 BoxCentre(const CptBox& box) { return {box.centre[0], box.centre[1], box.centre[2]}; }
CVector3 BoxAxis(const CptBox& box, int i) { return {box.axes[i][0], box.axes[i][1], box.axes[i][2]}; }

float Clamp255(float v) { return v < 0.0f ? 0.0f : (v > 255.0f ? 255.0f : v); }

// Entry layout: clamped colour and radius in the first four floats, position and 1 in the last
// four.
void WriteLightEntry(CCompartment::LightEntry& entry, const CLight& light) {
  const CColor4f& colour = light.GetColor();
  const CVector3 position = light.GetPosition();
  const float values[8] = {Clamp255(colour.r), Clamp255(colour.g), Clamp255(colour.b), light.GetRadius(),
                           position.x, position.y, position.z, 1.0f};
  for (int i = 0; i < 8; ++i) entry.values[i] = values[i];
}

// Geometry `index` of a model and its bounds; false when the model has none.
bool GeometryBounds(const ZQGL::Model& model, int32_t index, bool grow, ZQGL::Model::Geometry& geometry,
                    CVector3& min, CVector3& max, bool& bounded) {
  if (index < 0) return false;
  geometry = model.GetGeometry(static_cast<uint32_t>(index));
  if (geometry.flags == nullptr) return false;
  bounded = geometry.box != nullptr;
  if (!bounded) return true;
  const float g = grow ? CCompartment::kGrownBounds : 0.0f;
  min = {geometry.box[0] - g, geometry.box[1] - g, geometry.box[2] - g};
  max = {geometry.box[3] + g, geometry.box[4] + g, geometry.box[5] + g};
  return true;
}

// The word is shared by the main view (bit 0) and the projector passes, so only the one bit may
// change. The word has 16 bits, which limits `bit` to 0 to 15.
void SetGeometryBit(const ZQGL::Model::Geometry& geometry, int bit, bool on) {
  const uint16_t flags = *geometry.flags;
  const auto mask = static_cast<uint16_t>(1u << bit);
  *geometry.flags = static_cast<uint16_t>(on ? flags | mask : flags & ~mask);
}

// Null when the node is of another type; the tree walks use this to tell branches from leaves.
BranchNode* AsBranch(PartitionNode* node) { return Serialize::As<BranchNode>(&node->base); }
LeafNode* AsLeaf(PartitionNode* node) { return Serialize::As<LeafNode>(&node->base); }

uint32_t ProjectorFlag(int k) { return CCompartment::kProjectorNodeFlag << k; }

}  // namespace

// ---- Plane tests ---------------------------------------------------------------------

bool CCompartment::CullBox(const CPlane* planes, const CptBox& box, uint32_t planeMask, uint32_t& straddled) {
  const CVector3 centre = BoxCentre(box);
  for (int i = 0; i < kFrustumPlanes; ++i) {
    const uint32_t bit = 1u << i;
    // A plane missing from the mask was already found to have the parent wholly on its inner side.
    if ((planeMask & bit) == 0) continue;
    const CVector3& n = planes[i].normal;
    const float dist = Dot(n, centre.x, centre.y, centre.z) - planes[i].d;
    float r = 0.0f;
    for (int a = 0; a < 3; ++a) {
      const CVector3 axis = BoxAxis(box, a);
      r += std::fabs(Dot(n, axis.x, axis.y, axis.z)) * box.halfExtents[a];
    }
    if (dist > r) return true;
    if (dist >= -r) straddled |= bit;
  }
  return false;
}

bool CCompartment::CullBox(const CptBox& box, uint32_t planeMask, uint32_t& straddled) {
  return CullBox(g_Frustum, box, planeMask, straddled);
}

// The same test for an axis-aligned box, whose reach is found straight from the normal's
// components. It has the same results and the same rules for `straddled`.
bool CCompartment::CullMinMaxBox(const CPlane* planes, const CVector3& min, const CVector3& max,
                                 uint32_t planeMask, uint32_t& straddled) {
  const float cx = 0.5f * (min.x + max.x), cy = 0.5f * (min.y + max.y), cz = 0.5f * (min.z + max.z);
  const float hx = 0.5f * (max.x - min.x), hy = 0.5f * (max.y - min.y), hz = 0.5f * (max.z - min.z);
  for (int i = 0; i < kFrustumPlanes; ++i) {
    const uint32_t bit = 1u << i;
    if ((planeMask & bit) == 0) continue;
    const CVector3& n = planes[i].normal;
    const float dist = Dot(n, cx, cy, cz) - planes[i].d;
    const float r = std::fabs(n.x) * hx + std::fabs(n.y) * hy + std::fabs(n.z) * hz;
    if (dist > r) return true;
    if (dist >= -r) straddled |= bit;
  }
  return false;
}

// Sums the squared distance from the light to the box, one axis at a time; an axis on which the
// light lies within the half extent adds nothing. With a half extent of 2 and the light 5 along
// that axis, 9 is added, so a radius of 3 just touches. The box axes must have unit length for
// this to hold.
bool CCompartment::IntersectNode(const PartitionNode& node, const CLight& light) {
  const CVector3 p = light.GetPosition();
  const CVector3 c = BoxCentre(node.box);
  const CVector3 d{p.x - c.x, p.y - c.y, p.z - c.z};
  float s = 0.0f;
  for (int i = 0; i < 3; ++i) {
    const CVector3 axis = BoxAxis(node.box, i);
    const float along = std::fabs(Dot(axis, d.x, d.y, d.z));
    const float e = node.box.halfExtents[i];
    if (along > e) s += (along - e) * (along - e);
  }
  return light.GetRadius() * light.GetRadius() >= s;
}

// ---- The main view -------------------------------------------------------------------

void CCompartment::SetCullingFrustum(CDrawContext& drawContext) {
  CCamera* camera = drawContext.GetCamera();
  // Without a camera the planes of the previous call stay in force.
  if (camera == nullptr) return;
  const CFrustum& cameraPlanes = camera->GetCameraFrustum();
  for (int i = 0; i < kFrustumPlanes; ++i) g_Frustum[i] = cameraPlanes.GetPlane(i);
  const float fadeFar = m_fadeEnd + m_fadeOffset;
  const float far = camera->GetFarPlane();
  // Geometry past the end of the fade need not be drawn, so the nearer distance wins: a fade end
  // of 80 with an offset of 10 cuts a far plane of 500 to 90. This must come before the transform,
  // while the plane distance is still in camera space.
  g_Frustum[CFrustum::kFar].d = far < fadeFar ? far : fadeFar;
  const CMatrix& toWorld = camera->GetTMLocalToWorld();
  for (CPlane& plane : g_Frustum) plane.Transform(toWorld);
}

// Chooses the lights that touch the root box, stores them in this compartment's slot for the
// frame, then culls the whole tree with them. Culling runs even when no slot is left; the light
// mask is then 0. A second call in the same frame finds the same slot and rebuilds it.
void CCompartment::CacheLights(CDrawContext& drawContext) {
  ms_numChosenLights = 0;
  if (m_models.empty() || m_image == nullptr || !m_image->root) return;
  PartitionNode* root = m_image->root.get();
  const int32_t frame = ZQGL::RenderContext::gCurrentFrameNumber;
  LightCacheSlot* slot = nullptr;
  // The first compartment of a new frame drops every owner and takes slot 0, so no lights of an
  // older frame can be found.
  if (frame != ms_iCurrFrame) {
    ms_iCurrFrame = frame;
    for (LightCacheSlot& s : ms_slots) s.owner = nullptr;
    ms_iCurrSlot = ms_iLastSlot = 0;
    slot = &ms_slots[0];
  } else {
    for (int i = 0; i < kLightCacheSlots && slot == nullptr; ++i)
      if (ms_slots[i].owner == this) {
        ms_iCurrSlot = i;
        slot = &ms_slots[i];
      }
    // Every slot taken this frame: the compartment is drawn unlit.
    if (slot == nullptr && ms_iLastSlot + 1 < kLightCacheSlots) {
      ms_iCurrSlot = ++ms_iLastSlot;
      slot = &ms_slots[ms_iCurrSlot];
    }
  }
  uint32_t lightMask = 0;
  if (slot != nullptr) {
    slot->owner = this;
    slot->count = 0;
    const CLight* candidates[kCandidateLights] = {};
    int held = 0;
    if (CLight* const* lights = drawContext.GetVisibleLights(); lights != nullptr) {
      for (int i = 0; i < CDrawContext::kVisibleListSize && lights[i] != nullptr; ++i) {
        const CLight& light = *lights[i];
        // Once the list is full, a light of priority 0 is dropped before the costlier box test.
        if (held == kCandidateLights && light.GetPriority() == 0) continue;
        if (!IntersectNode(*root, light)) continue;
        if (held < kCandidateLights) {
          candidates[held++] = &light;
          continue;
        }
        // The first held light of lower priority gives way, not the lowest: if 2 and then 1 are
        // held, a 3 replaces the 2. The newcomer takes over that place in the list.
        for (const CLight*& candidate : candidates)
          if (candidate->GetPriority() < light.GetPriority()) {
            candidate = &light;
            break;
          }
      }
    }
    for (int i = 0; i < held; ++i) {
      lightMask |= 1u << i;
      // The mask bit, the place in ms_pLights and the entry in the slot all share the number i,
      // which is what lets the leaves refer to a light by its index.
      ms_pLights[ms_numChosenLights++] = {candidates[i], i};
      if (slot->count < kLightsPerSlot) WriteLightEntry(slot->entries[slot->count++], *candidates[i]);
    }
  }
  CullTreeNodes(root, kAllPlanes, lightMask);
}

// Walks down with two shrinking masks: the planes the parent's box straddled and the lights that
// reached the parent. Both rely on a child's box lying inside its parent's. If a branch crosses
// only plane 2, its children are tested with mask 4 alone; if it crosses none, they are not tested
// at all.
void CCompartment::CullTreeNodes(PartitionNode* node, uint32_t planeMask, uint32_t lightMask) {
  uint32_t straddled = 0;
  if (CullBox(node->box, planeMask, straddled)) {
    // A node without kNodeVisible has no drawn geometry below it, so its subtree needs no second
    // visit to be hidden.
    if ((node->flags & kNodeVisible) != 0) HideNodes(node);
    return;
  }
  for (int i = 0; i < ms_numChosenLights && lightMask != 0; ++i) {
    const uint32_t bit = 1u << i;
    if ((lightMask & bit) != 0 && !IntersectNode(*node, *ms_pLights[i].light)) lightMask &= ~bit;
  }
  if (BranchNode* branch = AsBranch(node); branch != nullptr) {
    uint32_t visible = 0;
    // A branch is visible only if some child still is after its own test, so the bit is rebuilt
    // from the children.
    node->flags = node->flags & ~kNodeVisible;
    for (auto& child : branch->children)
      if (PartitionNode* next = child.get(); next != nullptr) {
        CullTreeNodes(next, straddled, lightMask);
        visible |= next->flags & kNodeVisible;
      }
    node->flags = node->flags | visible;
    return;
  }
  LeafNode* leaf = AsLeaf(node);
  if (leaf == nullptr) return;
  // The first four lights that reach the leaf, in list order, with -1 for unused places: a mask of
  // binary 1010 gives 1, 3, -1, -1.
  int32_t indices[4] = {-1, -1, -1, -1};
  if (lightMask != 0) {
    int filled = 0;
    for (int i = 0; i < ms_numChosenLights && filled < 4; ++i)
      if ((lightMask & (1u << i)) != 0) indices[filled++] = ms_pLights[i].candidate;
  }
  const int drawn = CullLeafGeometries(leaf, straddled, lightMask, indices);
  node->flags = drawn > 0 ? (node->flags | kNodeVisible) : (node->flags & ~kNodeVisible);
}

// Sets or clears bit 0 of each geometry the leaf lists, for all models, and returns how many are
// drawn; CullTreeNodes takes the leaf's visible bit from that count. `planeMask` holds only the
// planes the leaf straddles, so with 0 the frustum test passes everything.
int CCompartment::CullLeafGeometries(LeafNode* leaf, uint32_t planeMask, uint32_t lightMask,
                                     const int32_t (&indices)[4]) {
  int drawn = 0;
  for (int m = 0; m < GetNumModels(); ++m) {
    const ZQGL::Model* model = m_models[static_cast<size_t>(m)];
    if (model == nullptr) continue;
    int32_t count = 0;
    CptGeometryRecord* records = leaf->Records(m, count);
    for (int32_t r = 0; r < count; ++r) {
      CptGeometryRecord& record = records[r];
      const uint32_t recordFlags = record.flags;
      ZQGL::Model::Geometry geometry;
      CVector3 min{0, 0, 0}, max{0, 0, 0};
      bool bounded = false;
      if (!GeometryBounds(*model, record.geometryIndex, (recordFlags & kRecordGrowBounds) != 0, geometry, min, max,
                          bounded))
        continue;
      uint32_t unused = 0;
      // A geometry without bounds is drawn whenever its leaf is.
      bool visible = !bounded || !CullMinMaxBox(g_Frustum, min, max, planeMask, unused);
      if (visible && bounded && g_bUseAntiFrustumCulling) {
        for (int i = 0; i < SphericalCardOccluderManager::kMaxAntiFrustums && visible; ++i) {
          if (g_AntiFrustumTriggered[i] == 0) continue;
          uint32_t straddled = 0;
          const uint32_t mask = SphericalCardOccluderManager::GetCullingPlaneMask(i);
          // The test is turned round here: a box stays visible if it is outside or across any
          // tested plane, and is hidden only when it lies wholly inside them all.
          visible = CullMinMaxBox(&g_AntiFrustum[i].GetPlane(0), min, max, mask, straddled) || straddled != 0;
        }
      }
      SetGeometryBit(geometry, 0, visible);
      if (!visible) continue;
      ++drawn;
      // The selector is rewritten on every pass, which also undoes a projection selector left by
      // PrepareProjectorPasses. The lit one needs a light slot, a light that reaches the leaf and
      // the record's flag.
      uint16_t selector = kSelectorPreLit;
      if (uint8_t* lights = record.lightSlot.get(); lights != nullptr && lightMask != 0) {
        // The indices are stored as big-endian 32-bit words, so -1 becomes 0xFFFFFFFF. With no
        // light the old indices stay, and the pre-lit selector is chosen.
        for (int i = 0; i < 4; ++i) kestrel::StoreBE32(lights + 4 * i, static_cast<uint32_t>(indices[i]));
        if ((recordFlags & kRecordLitSelector) != 0) selector = kSelectorLit;
      }
      if (uint8_t* slot = record.selectorSlot.get(); slot != nullptr) kestrel::StoreBE16(slot, selector);
    }
  }
  return drawn;
}

// Clears bit 0 of every geometry under the node and the visible bits on the way, stopping at
// subtrees already hidden. This keeps the rule that CullTreeNodes relies on when it skips a culled
// node whose bit is clear.
void CCompartment::HideNodes(PartitionNode* node) {
  if ((node->flags & kNodeVisible) == 0) return;
  if (BranchNode* branch = AsBranch(node); branch != nullptr) {
    for (auto& child : branch->children)
      if (PartitionNode* next = child.get(); next != nullptr) HideNodes(next);
  } else if (LeafNode* leaf = AsLeaf(node); leaf != nullptr) {
    for (int m = 0; m < GetNumModels(); ++m) {
      const ZQGL::Model* model = m_models[static_cast<size_t>(m)];
      if (model == nullptr) continue;
      int32_t count = 0;
      const CptGeometryRecord* records = leaf->Records(m, count);
      for (int32_t r = 0; r < count; ++r) {
        const int32_t index = records[r].geometryIndex;
        if (index < 0) continue;
        const ZQGL::Model::Geometry geometry = model->GetGeometry(static_cast<uint32_t>(index));
        if (geometry.flags != nullptr) SetGeometryBit(geometry, 0, false);
      }
    }
  }
  node->flags = node->flags & ~kNodeVisible;
}

// ---- Lights and fades at draw time ----------------------------------------------------

const CCompartment::LightCacheSlot* CCompartment::FindLightCacheSlot(const CCompartment* compartment) {
  for (const LightCacheSlot& slot : ms_slots)
    if (slot.owner == compartment) return &slot;
  return nullptr;
}

// Only the first `count` entries are replaced; later ones, or all of them when the compartment has
// no slot or no lights, keep what was published before.
void CCompartment::AddToLightCache(const CCompartment* compartment) {
  const LightCacheSlot* slot = FindLightCacheSlot(compartment);
  if (slot == nullptr || slot->count <= 0) return;
  for (int32_t i = 0; i < slot->count; ++i) ms_CompartmentLights.entries[i] = slot->entries[i];
}

// For a distance s, -s times the first value plus the second is (s - a) / (b - a). With a = 60 and
// b = 80 the values are -0.05 and -3, which gives 0 at 60 and 1 at 80.
void CCompartment::CommitFadeParameters() const {
  const float a = m_fadeStart + m_fadeOffset;
  const float b = m_fadeEnd + m_fadeOffset;
  if (m_cellX != -1 && m_cellY != -1) {
    const float range = b - a;
    // A range too short to divide by gives 0, which makes the first two values zero as well.
    const float inv = range > kMinFadeRange ? 1.0f / range : 0.0f;
    g_FadeParams[0] = -inv;
    g_FadeParams[1] = -a * inv;
    g_FadeParams[2] = 0.0f;
    g_FadeParams[3] = 0.0f;
    return;
  }
  // With either cell coordinate at -1 only the fourth value is set; the other three stay as last
  // committed.
  g_FadeParams[3] = 1.0f;
}

// Falls with the square of the column: 255 at column 0, 192 halfway (255 - 63) and 0 at the last.
// The column must lie between 0 and kFadeTextureWidth - 1, or the result leaves the byte's range.
uint8_t CCompartment::FadeAlpha(int column) {
  const float t = static_cast<float>(column) / static_cast<float>(kFadeTextureWidth - 1);
  return static_cast<uint8_t>(255 - static_cast<int>(255.0f * (t * t)));
}

// ---- Projector passes -----------------------------------------------------------------

void CCompartment::ProjectionsCullTreeNodes(PartitionNode* node, const CVolFrustum& volume, int k, uint32_t planeMask) {
  if ((node->flags & PartitionNode::kHasVisibleGeometry) == 0) return;
  uint32_t straddled = 0;
  if (planeMask != 0 && CullBox(volume.m_planes, node->box, planeMask, straddled)) {
    DisableProjectionGeometries(node, k);
    return;
  }
  if (BranchNode* branch = AsBranch(node); branch != nullptr) {
    uint32_t reached = 0;
    node->flags = node->flags & ~ProjectorFlag(k);
    for (auto& child : branch->children)
      if (PartitionNode* next = child.get(); next != nullptr) {
        ProjectionsCullTreeNodes(next, volume, k, straddled);
        reached |= next->flags & ProjectorFlag(k);
      }
    node->flags = node->flags | reached;
    return;
  }
  EnableProjectionGeometries(node, volume, k, straddled);
}

// Works on model 0 only, and only on records marked as receiving projections. Each leaf with at
// least one geometry inside the volume, or one without bounds, adds one to ms_numActiveNodes,
// which CullProjection returns.
void CCompartment::EnableProjectionGeometries(PartitionNode* node, const CVolFrustum& volume, int k,
                                              uint32_t planeMask) {
  LeafNode* leaf = AsLeaf(node);
  const ZQGL::Model* model = GetModel(0);
  if (leaf == nullptr || model == nullptr) return;
  int32_t count = 0;
  const CptGeometryRecord* records = leaf->Records(0, count);
  int reached = 0;
  for (int32_t r = 0; r < count; ++r) {
    if ((records[r].flags & kRecordReceivesProjection) == 0) continue;
    ZQGL::Model::Geometry geometry;
    CVector3 min{0, 0, 0}, max{0, 0, 0};
    bool bounded = false;
    if (!GeometryBounds(*model, records[r].geometryIndex, false, geometry, min, max, bounded)) continue;
    uint32_t unused = 0;
    const bool inside = !bounded || !CullMinMaxBox(volume.m_planes, min, max, planeMask, unused);
    SetGeometryBit(geometry, k, inside);
    if (inside) ++reached;
  }
  if (reached > 0) {
    ++ms_numActiveNodes;
    node->flags = node->flags | ProjectorFlag(k);
  } else {
    node->flags = node->flags & ~ProjectorFlag(k);
  }
}

// Undoes an earlier pass k under a node the volume no longer reaches. A node whose bit for k is
// already clear ends the descent, so repeated misses cost almost nothing.
void CCompartment::DisableProjectionGeometries(PartitionNode* node, int k) {
  if ((node->flags & PartitionNode::kHasVisibleGeometry) == 0 || (node->flags & ProjectorFlag(k)) == 0) return;
  node->flags = node->flags & ~ProjectorFlag(k);
  if (BranchNode* branch = AsBranch(node); branch != nullptr) {
    for (auto& child : branch->children)
      if (PartitionNode* next = child.get(); next != nullptr) DisableProjectionGeometries(next, k);
    return;
  }
  LeafNode* leaf = AsLeaf(node);
  const ZQGL::Model* model = GetModel(0);
  if (leaf == nullptr || model == nullptr) return;
  int32_t count = 0;
  const CptGeometryRecord* records = leaf->Records(0, count);
  for (int32_t r = 0; r < count; ++r) {
    if ((records[r].flags & kRecordReceivesProjection) == 0 || records[r].geometryIndex < 0) continue;
    const ZQGL::Model::Geometry geometry = model->GetGeometry(static_cast<uint32_t>(records[r].geometryIndex));
    if (geometry.flags != nullptr) SetGeometryBit(geometry, k, false);
  }
}

// Switches the receiving records of the leaves reached by any projector in the mask to the
// projection selector. It replaces what CullLeafGeometries wrote, so it must run after the main
// cull of the view.
void CCompartment::SelectProjectionComputation(PartitionNode* node, int projectorMask) {
  if ((node->flags & PartitionNode::kHasVisibleGeometry) == 0 ||
      (node->flags & (static_cast<uint32_t>(projectorMask) << 16)) == 0)
    return;
  if (BranchNode* branch = AsBranch(node); branch != nullptr) {
    for (auto& child : branch->children)
      if (PartitionNode* next = child.get(); next != nullptr) SelectProjectionComputation(next, projectorMask);
    return;
  }
  LeafNode* leaf = AsLeaf(node);
  if (leaf == nullptr) return;
  int32_t count = 0;
  const CptGeometryRecord* records = leaf->Records(0, count);
  for (int32_t r = 0; r < count; ++r)
    if ((records[r].flags & kRecordReceivesProjection) != 0)
      if (uint8_t* slot = records[r].selectorSlot.get(); slot != nullptr) kestrel::StoreBE16(slot, kSelectorProjection);
}

void CCompartment::DrawProjectors(CDrawContext& drawContext) {
  if (m_renderNode == nullptr) return;
  DrawWorldNodeProjectors(*m_renderNode, drawContext, *this);
}

bool CCompartment::HasPartitionTree() const { return m_image != nullptr && m_image->root.get() != nullptr; }

// A compartment without a tree counts as culled, and `straddled` is then left as it was.
bool CCompartment::CullsRoot(uint32_t planeMask, uint32_t& straddled) const {
  if (!HasPartitionTree()) return true;
  return CullBox(m_image->root.get()->box, planeMask, straddled);
}

// Returns the number of leaves the volume reached, counted afresh on each call; 0 means that this
// pass has nothing to draw here, also when there is no tree.
int CCompartment::CullProjection(const CVolFrustum& volume, int pass, uint32_t planeMask) {
  ms_numActiveNodes = 0;
  if (HasPartitionTree()) ProjectionsCullTreeNodes(m_image->root.get(), volume, pass, planeMask);
  return ms_numActiveNodes;
}

// Call this after CullProjection has run for the projectors in the mask, since the node bits it
// reads are written there.
void CCompartment::PrepareProjectorPasses(int projectorMask) {
  if (!HasPartitionTree()) return;
  SelectProjectionComputation(m_image->root.get(), projectorMask);
  ForceDisablePrimers(0);
}
