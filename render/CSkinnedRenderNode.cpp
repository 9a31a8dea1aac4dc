/*
 * Draws a skinned character in two stages. Draw, or DrawAsShadow without the view test, runs
 * _DrawInternal, which picks the mesh, works out the opacity and queues commands; DrawMesh runs
 * later as each command's callback, sets up lighting and render state, and draws. The node, mesh,
 * flags, opacity and world matrix travel in the command, while the host's fades are read again at
 * drawing time. Init has to bind a host first, since a node without one draws nothing.
 */
#include "render/CSkinnedRenderNode.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gfxlib/GeoPrimState.h"
#include "gfxlib/GeoPrimStateText.h"
#include "gfxlib/Model.h"
#include "gfxlib/ViewPort.h"
#include "platform/arena/ConsoleAddress.h"
#include "render/CCamera.h"
#include "render/CDrawContext.h"
#include "render/CLight.h"
#include "render/CProjector.h"
#include "scene/CScene.h"
#include "render/ISkinnedRenderNodeHost.h"

namespace {

using ORVO::Anim::Pose::Mesh;

constexpr ERenderBins kShadowBin = static_cast<ERenderBins>(0);
constexpr char kStateVariable[] = "GeoPrimState";
constexpr const char* kComputationIndexVariable = ZQGL::Model::kComputationIndexVariable;

bool StartsWith(const char* name, const char* prefix) {
  return name != nullptr && std::strncmp(name, prefix, std::strlen(prefix)) == 0;
}

// The model's render states drop textures in the shadow pass and blend in the
// translucent pass; its computation indices select the shading variant. The walk
// stops at the first other variable once both kinds have been met.
void SetModelVariables(const ZQGL::Model& model, uint32_t flags, uint16_t variant) {
  bool metState = false;
  bool metComputation = false;
  for (const ZQGL::Model::Variable& variable : model.variables) {
    const char* name = variable.name.get();
    if (StartsWith(name, kStateVariable)) {
      // Counts as met even when the variable can't be changed, so the early stop still works.
      metState = true;
      if (!variable.IsModifiable() || !variable.value) continue;
      void* value = variable.value.get();
      // Only a render state the loader built is changed.
      if (!ZQGLInternal::IsStateBuiltFromText(value)) continue;
      auto* state = static_cast<ZQGL::GeoPrimState*>(value);
      state->SetTextureEnable((flags & CSkinnedRenderNode::kDrawShadow) == 0);
      // Shadow commands carry kDrawOpaque as well, so only the translucent pass switches blending
      // on.
      if ((flags & CSkinnedRenderNode::kDrawOpaque) == 0) {
        state->SetAlphaBlendMode(ZQGL::ABM_BLEND);
        state->SetTransparencyMethod(ZQGL::TM_ALPHA);
      }
    } else if (StartsWith(name, kComputationIndexVariable)) {
      metComputation = true;
      if (variable.IsModifiable() && variable.value) kestrel::StoreBE16(variable.value.get(), variant);
    } else if (metState && metComputation) {
      break;
    }
  }
}

}  // namespace

CSkinnedRenderNode::~CSkinnedRenderNode() {
  CScene::g_scene.Remove(*this);
  for (MeshPointer& mesh : m_lodMeshes) mesh.Reset(nullptr);
  m_currentMesh.Reset(nullptr);
}

void CSkinnedRenderNode::Init(ISkinnedRenderNodeHost* host, ShadowMode mode) {
  // Set before the shadow mode, which hands m_host to the shadow as its caster.
  m_host = host;
  SetShadowMode(mode);
  CScene::g_scene.Add(*this);
}

void CSkinnedRenderNode::SetShadowMode(ShadowMode mode) {
  if (mode == SHADOW_CHARACTER) {
    m_shadow.SetShadowCaster(m_host);
    m_shadow.SetAlphaScale(1.0f);
    m_shadow.SetEnabled(true);
  } else {
    m_shadow.SetEnabled(false);
  }
}

void CSkinnedRenderNode::BindMeshLOD(MeshPointer mesh, SKIN_LOD level) {
  if (level < 0 || level >= kNumLODs) return;
  m_lodMeshes[level] = std::move(mesh);
  // Levels 0, 1 and 2 must all hold a mesh; levels 3 and 4 don't count.
  m_hasLODs = m_lodMeshes[0] && m_lodMeshes[1] && m_lodMeshes[2] ? 1 : 0;
  m_selectedLOD = level;
  m_currentMesh = m_lodMeshes[level];
}

void CSkinnedRenderNode::SetDistanceFadeValues(float nearDistance, float farDistance) {
  m_fadeNear = nearDistance;
  m_fadeFar = farDistance;
  // The fade is linear in squared distance, which spares a square root per draw. With 10 and 20
  // the factor is 1/300, so at distance 15 the fade is 1 - (225 - 100)/300, about 0.58. The two
  // distances must differ, or this divides by zero.
  m_fadeFactor = 1.0f / (farDistance * farDistance - nearDistance * nearDistance);
}

float CSkinnedRenderNode::ZoomedDistanceSquared(const CDrawContext& drawContext) const {
  const CCamera* camera = drawContext.GetCamera();
  if (camera == nullptr) return 0.0f;
  // The factor scales the square, so a zoom factor of 0.25 halves the effective distance.
  return camera->GetPosition().DistanceSquared(m_transform.GetPos()) * camera->GetZoomFactor();
}

bool CSkinnedRenderNode::_IsVisible(CDrawContext& drawContext) const {
  if (m_drawEnabled == 0) return false;
  // Overrides the player and view tests below, but not m_drawEnabled above.
  if (m_alwaysVisible != 0) return true;
  if (!IsVisibleByPlayer(ViewPlayerIndex(drawContext))) return false;
  if (m_host == nullptr) return false;
  if (m_host->IsPlayerArms()) return true;
  // A billboard level without a mesh leaves m_currentMesh empty. Level 0's sphere then stands in,
  // so the draw can still reach the billboard branch of _DrawInternal.
  const Mesh* mesh = m_currentMesh ? m_currentMesh.Get() : m_lodMeshes[0].Get();
  if (mesh == nullptr) return false;
  const CMatrix world = m_host->GetHostWorldMatrix();
  CVector3 centre = world.TransformPoint(mesh->GetSphereCentre());
  const int joint = m_host->GetVisibilityJoint(*this);
  if (joint != -1) {
    // Centres the sphere on the animated joint, keeping the mesh's radius; without a joint matrix
    // the mesh's own centre stays.
    if (const CMatrix* jointMatrix = m_host->GetSkeletonMatrix(joint)) centre = world.TransformPoint(jointMatrix->GetPos());
  }
  return drawContext.IsSphereInView(centre, mesh->GetSphereRadius());
}

void CSkinnedRenderNode::Draw(CDrawContext& drawContext) {
  if (_IsVisible(drawContext)) _DrawInternal(drawContext);
}

void CSkinnedRenderNode::ChooseCurrentMesh() {
  // kDrawLevel2 swaps the mesh without touching m_selectedLOD, so a node at level 0 casts its
  // shadow with mesh 2 and the next ordinary draw returns to mesh 0. Level 4 keeps its own mesh in
  // both.
  const SKIN_LOD level = (m_selectedLOD == SKIN_LOD_4 || (m_drawFlags & kDrawLevel2) == 0) ? m_selectedLOD : SKIN_LOD_2;
  if (level < 0 || level >= kNumLODs) return;
  if (!(m_currentMesh == m_lodMeshes[level])) m_currentMesh = m_lodMeshes[level];
}

void CSkinnedRenderNode::QueueMesh(CDrawContext& drawContext, ERenderBins bin, uint32_t flags, float opacity,
                                   float sortKey) {
  CDrawContext::DrawCommandElement* command = drawContext.AllocateEmptyDrawCommand();
  if (command == nullptr) return;  // every command of the frame is taken: this pass waits
  command->execute = DrawMesh;
  // Arguments are 32-bit words, so pointers go in as console addresses. They hold no reference:
  // node and mesh must stay alive until DrawMesh has run.
  command->args[0] = kestrel::ToConsole(this);
  command->args[1] = kestrel::ToConsole(m_currentMesh.Get());
  command->args[2] = flags;
  command->args[3] = FloatArgument(opacity);
  // Copied into the command so that DrawMesh lights the mesh where it stood when queued, even if
  // the host moves in between.
  const CMatrix world = m_host->GetHostWorldMatrix();
  static_assert(sizeof(world.m) <= sizeof(command->data));
  std::memcpy(command->data, world.m, sizeof(world.m));
  command->sortKey1 = sortKey;
  command->sortKey2 = 0.0f;
  drawContext.AddPreAllocatedCommand(bin, command);
}

void CSkinnedRenderNode::_DrawInternal(CDrawContext& drawContext) {
  if (m_host == nullptr) return;
  const float hostFade = m_host->PenetrationFadeValue() * m_host->FadeValue();
  if (hostFade < kMinimumHostFade) return;
  ChooseCurrentMesh();
  const float distanceSquared = ZoomedDistanceSquared(drawContext);
  if (distanceSquared >= m_fadeFar * m_fadeFar) return;
  const float distanceFade = std::clamp(1.0f - (distanceSquared - m_fadeNear * m_fadeNear) * m_fadeFactor, 0.0f, 1.0f);
  // Leaves out hostFade, because DrawMesh multiplies the host's fades in itself; including them
  // here would apply them twice.
  const float opacity = distanceFade * (m_baseOpacity * m_fader.FadeValue());

  const bool billboard = m_host->HasNPCBillboard();
  // With no mesh at this level, level 3 draws the billboard and level 4 hides it; both hide the
  // weapon. Nothing is queued either way.
  if (!m_currentMesh) {
    if (billboard && m_selectedLOD == SKIN_LOD_BILLBOARD) {
      m_host->DrawNPCBillboard(drawContext);
      m_host->HideWeapon(true);
    } else if (billboard && m_selectedLOD == SKIN_LOD_4) {
      m_host->HideNPCBillboardMesh();
      m_host->HideWeapon(true);
    }
    return;
  }
  if (billboard) {
    m_host->HideNPCBillboardMesh();
    m_host->HideWeapon(false);
  }

  // The shadow bin wins over fading. Otherwise a host fade below 1 moves even the opaque pass to
  // the translucent bin; a distance fade alone does not.
  const uint32_t opaqueFlags = m_drawFlags | (m_alternateShading != 0 ? kDrawOpaque | kDrawAlternate : kDrawOpaque);
  const ERenderBins opaqueBin =
      (m_drawFlags & kDrawShadow) != 0 ? kShadowBin : (hostFade < 1.0f ? m_translucentBin : m_primaryBin);
  QueueMesh(drawContext, opaqueBin, opaqueFlags, opacity, 0.0f);

  if (!m_currentMesh->HasTranslucentParts() || (m_drawFlags & kDrawShadow) != 0) return;
  const CMatrix world = m_host->GetHostWorldMatrix();
  const CMatrix* rootJoint = m_host->GetSkeletonMatrix(1);
  const CVector3 point = world.TransformPoint(rootJoint != nullptr ? rootJoint->GetPos() : CVector3(0.0f, 0.0f, 0.0f));
  const CCamera* camera = drawContext.GetCamera();
  float depth = 0.0f;
  if (camera != nullptr) {
    // Only the depth is wanted here, as the sort key of the translucent command; the straddle
    // result is ignored.
    ClipSphere(camera->GetWorldToCamera(), point, camera->GetNearPlane(), m_currentMesh->GetSphereRadius(), depth);
  }
  // The missing kDrawOpaque bit is what tells SetModelVariables to blend.
  QueueMesh(drawContext, m_translucentBin, m_drawFlags & ~kDrawOpaque, opacity, depth);
}

void CSkinnedRenderNode::DrawAsShadow(CDrawContext& drawContext, int shadowIndex) {
  // The flags are raised only around this call. QueueMesh copies them into the command, so
  // clearing them afterwards doesn't affect the queued shadow draw, while leaving them set would
  // turn the next ordinary draw into a shadow.
  m_drawFlags |= kDrawShadow | kDrawLevel2;
  _DrawInternal(drawContext);
  m_drawFlags &= ~(kDrawShadow | kDrawLevel2);
  CProjector* projector = m_shadow.GetProjector();
  if (projector != nullptr && shadowIndex >= 0 && shadowIndex < CDrawContext::kShadowSlotCount)
    projector->SetShadowTexture(drawContext.GetShadowTexture(shadowIndex));
}

void CSkinnedRenderNode::DrawMesh(CDrawContext* drawContext, uint32_t* arguments) {
  CSkinnedRenderNode* node = kestrel::ToHost<CSkinnedRenderNode>(arguments[0]);
  Mesh* mesh = kestrel::ToHost<Mesh>(arguments[1]);
  const uint32_t flags = arguments[2];
  const float opacity = ArgumentFloat(arguments[3]);
  ISkinnedRenderNodeHost* host = node != nullptr ? node->m_host : nullptr;
  if (host == nullptr) return;
  host->PrepareSkinning();
  if (mesh == nullptr) return;
  host->PreMeshDraw(*mesh);

  const float hostFades = host->FadeValue() * host->PenetrationFadeValue();
  if ((flags & kDrawShadow) == 0) {
    const CDrawContext::DrawCommandElement* command = drawContext->GetCurrentCommand();
    CMatrix matrix = host->GetHostWorldMatrix();
    // Prefers the matrix stored at queueing time; the host's present one serves only when there is
    // no current command.
    if (command != nullptr) std::memcpy(matrix.m, command->data, sizeof(matrix.m));
    const CVector3 centre = matrix.TransformPoint(mesh->GetSphereCentre());
    const float* volume = host->IsIrradianceLightingEnabled() ? host->GetLightVolume(centre) : nullptr;
    CLight::SetLightBlock(volume, centre, mesh->GetSphereRadius(), drawContext, opacity * hostFades,
                          host->IsDynamicLightingEnabled() ? CLight::kUseDynamicLights : CLight::kNoDynamicLights);
  } else {
    // A shadow takes no light volume, radius or draw context; its strength comes from the opacity,
    // the shadow's own alpha and the host's fades.
    CLight::SetLightBlock(nullptr, host->GetWorldPosition(), 0.0f, nullptr,
                          opacity * node->m_shadow.GetAlpha() * hostFades, CLight::kUseDynamicLights);
  }

  // Shadow and alternate draws share variant 1. It is set on the mesh and in the model's variables
  // before Draw, since the previous command may have left the other one.
  const uint16_t variant = (flags & (kDrawShadow | kDrawAlternate)) != 0 ? 1 : 0;
  mesh->m_shadingVariant = variant;
  SetModelVariables(*mesh->GetModel(), flags, variant);
  mesh->Draw(*drawContext, flags);
  host->PostMeshDraw(*mesh);
}

bool CSkinnedRenderNode::ClipSphere(const CMatrix& matrix, const CVector3& point, float nearDistance, float radius,
                                    float& depth) {
  const CVector3 p = matrix.TransformPoint(point);
  // Written before any return, so the caller gets a depth whatever the result.
  depth = p.z;
  if (std::fabs(p.z - nearDistance) <= radius) return true;
  const MATRIX4* projection = ZQGL::ViewPort::gpProjectionMatrix;
  if (projection == nullptr) return false;
  const float a = projection->m[0][0];
  const float b = projection->m[1][1];
  const float aLength = std::sqrt(1.0f + a * a);
  const float bLength = std::sqrt(1.0f + b * b);
  // Each sign gives one side plane of a pair, and dividing by the normal's length turns the plane
  // equation into a distance. With a = 1 and p = (3, 0, -4), sign 1 gives 7/1.41, about 4.95, and
  // sign -1 gives 1/1.41, about 0.71, so a sphere of radius 1 straddles that second plane.
  for (const float sign : {1.0f, -1.0f}) {
    if (std::fabs((sign * a * p.x - p.z) / aLength) <= radius) return true;
    if (std::fabs((sign * b * p.y - p.z) / bLength) <= radius) return true;
  }
  return false;
}
