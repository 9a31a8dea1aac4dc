/*
 * Draws a static mesh in two stages. Draw runs while a view is collected: it drops nodes that are
 * switched off, too far or out of view, works out an opacity and queues model 0 and model 1, each
 * in the bin ChooseBin picks. ExecuteDraw runs when the bins are executed and works from the
 * command's words and matrix. A command holds a bare node pointer, so the node must outlive it.
 */
#include "render/CRigidRenderNode.h"

#include <algorithm>
#include <cstring>

#include "platform/arena/ConsoleAddress.h"
#include "render/CCamera.h"
#include "render/CLight.h"
#include "render/CNormColor.h"
#include "scene/CScene.h"
#include "render/CStaticMesh.h"
#include "render/GlobalColorModifier.h"

namespace {

constexpr ERenderBins kGlowBin = static_cast<ERenderBins>(29);
constexpr ERenderBins kWeaponCardBin = static_cast<ERenderBins>(35);
constexpr ERenderBins kOpaqueBin = static_cast<ERenderBins>(4);
constexpr ERenderBins kFadingBin = static_cast<ERenderBins>(16);
constexpr ERenderBins kTranslucentModelBin = static_cast<ERenderBins>(18);
constexpr int kLitComputation = CStaticMesh::kLitComputation;
constexpr int kUnlitComputation = CStaticMesh::kUnlitComputation;

}  // namespace

// Inside this body AsRigidRenderNode still resolves to this class, so Remove only clears
// m_inScene; from a base destructor the override would not be reached.
CRigidRenderNode::~CRigidRenderNode() { CScene::g_scene.Remove(*this); }

void CRigidRenderNode::Init(CStaticMesh* mesh) {
  m_mesh = mesh;
  // For a rigid node Add only sets m_inScene; the walk over the rigid pool draws the node while
  // that flag is set.
  CScene::g_scene.Add(*this);
}

void CRigidRenderNode::InitClass() {}

void CRigidRenderNode::SetDistanceFadeValues(float nearDistance, float farDistance) {
  m_fadeNear = nearDistance;
  m_fadeFar = farDistance;
  // Works on squared distances so that Draw needs no square root; the two distances must differ,
  // or the divisor is zero.
  m_fadeFactor = 1.0f / (farDistance * farDistance - nearDistance * nearDistance);
}

float CRigidRenderNode::ZoomedDistanceSquared(const CDrawContext& drawContext) const {
  const CCamera* camera = drawContext.GetCamera();
  if (camera == nullptr) return 0.0f;
  // The factor scales the squared distance: 0.25 makes a node 40 units away count as 20, since
  // 1600 * 0.25 = 20 * 20.
  return camera->GetPosition().DistanceSquared(m_transform.GetPos()) * camera->GetZoomFactor();
}

bool CRigidRenderNode::IsRenderNodeVisible(CDrawContext& drawContext) const {
  if (m_drawEnabled == 0) return false;
  if (ZoomedDistanceSquared(drawContext) >= m_fadeFar * m_fadeFar) return false;
  return m_mesh == nullptr || m_mesh->_IsVisible(drawContext, m_transform);
}

// The first matching flag wins: a mesh marked refractive and glow goes to the refraction bin. The
// caller's plainBin counts only when none of the four flags is set.
ERenderBins CRigidRenderNode::ChooseBin(const CDrawContext& drawContext, uint32_t flags, ERenderBins plainBin) const {
  if ((flags & StaticMesh::kRefractive) != 0) return CStaticMesh::kRefractionBin;
  if ((flags & StaticMesh::kGlow) != 0) return kGlowBin;
  if ((flags & StaticMesh::kPrimaryBin) != 0) return m_primaryBin;
  if ((flags & StaticMesh::kWeaponCard) != 0) {
    return ViewPlayerIndex(drawContext) == m_playerId ? kWeaponCardBin : m_primaryBin;
  }
  return plainBin;
}

void CRigidRenderNode::QueueModel(CDrawContext& drawContext, int modelIndex, float opacity, ERenderBins bin,
                                  float sortKey) {
  CDrawContext::DrawCommandElement* command = drawContext.AllocateEmptyDrawCommand();
  if (command == nullptr) return;  // every command of the frame is taken: this model waits
  command->execute = ExecuteDraw;
  // Arguments are 32-bit words, so pointers go in as console addresses and the opacity through
  // FloatArgument; ExecuteDraw reads them in this order.
  command->args[0] = kestrel::ToConsole(this);
  command->args[1] = kestrel::ToConsole(m_mesh->GetModel(modelIndex));
  command->args[2] = static_cast<uint32_t>(modelIndex);
  command->args[3] = FloatArgument(opacity);
  static_assert(sizeof(m_transform.m) <= sizeof(command->data));
  std::memcpy(command->data, m_transform.m, sizeof(m_transform.m));
  command->sortKey1 = sortKey;
  drawContext.AddPreAllocatedCommand(bin, command);
}

void CRigidRenderNode::Draw(CDrawContext& drawContext) {
  if (m_drawEnabled == 0 || m_mesh == nullptr) return;
  const float distanceSquared = ZoomedDistanceSquared(drawContext);
  if (distanceSquared >= m_fadeFar * m_fadeFar) return;
  if (!m_mesh->_IsVisible(drawContext, m_transform)) return;
  if (!IsVisibleByPlayer(ViewPlayerIndex(drawContext))) return;

  // The fade is linear in squared distance: with near 10 and far 20 the factor is 1/300, and a
  // squared distance of 250 gives 1 - 150/300 = 0.5. Below m_fadeNear the value exceeds 1 and is
  // clamped.
  const float distanceFade =
      std::clamp(1.0f - (distanceSquared - m_fadeNear * m_fadeNear) * m_fadeFactor, 0.0f, 1.0f);
  const float opacity = distanceFade * (m_baseOpacity * m_fader.FadeValue());
  const uint32_t flags = m_mesh->GetFlags();
  if (m_mesh->GetModel(0) != nullptr) {
    QueueModel(drawContext, 0, opacity, ChooseBin(drawContext, flags, opacity >= kOpaqueAlpha ? kOpaqueBin : kFadingBin),
               0.0f);
  }
  if (m_mesh->GetModel(1) != nullptr) {
    const CCamera* camera = drawContext.GetCamera();
    const float unzoomed = camera != nullptr ? camera->GetPosition().DistanceSquared(m_transform.GetPos()) : 0.0f;
    QueueModel(drawContext, 1, opacity, ChooseBin(drawContext, flags, kTranslucentModelBin), unzoomed);
  }
}

void CRigidRenderNode::ExecuteDraw(CDrawContext* drawContext, uint32_t* arguments) {
  CRigidRenderNode* node = kestrel::ToHost<CRigidRenderNode>(arguments[0]);
  ZQGL::Model* model = kestrel::ToHost<ZQGL::Model>(arguments[1]);
  const int modelIndex = static_cast<int>(arguments[2]);
  const float commandOpacity = ArgumentFloat(arguments[3]);
  CStaticMesh* mesh = node->m_mesh;
  // The mesh is read from the node now, not at queueing, so SetMesh(nullptr) in between turns the
  // command into nothing.
  if (mesh == nullptr || model == nullptr) return;

  CDrawContext::DrawCommandElement* command = drawContext->GetCurrentCommand();
  // Views of other players shift the matrix copy in the command, so m_transform stays unchanged
  // for the views that follow.
  if (command != nullptr && ViewPlayerIndex(*drawContext) != node->m_playerId) {
    CMatrix matrix;
    std::memcpy(matrix.m, command->data, sizeof(matrix.m));
    matrix.Translate(node->m_otherViewOffset);
    std::memcpy(command->data, matrix.m, sizeof(matrix.m));
  }
  // A mesh without lighting still takes the lit computation while its timed fade runs or its base
  // opacity is below 1.
  const int computation =
      (mesh->IsLightingEnabled() || node->m_fader.AreFading() || node->m_baseOpacity < 1.0f) ? kLitComputation
                                                                                              : kUnlitComputation;
  const float opacity = commandOpacity * node->m_baseOpacity;
  GlobalColorModifier::SetScale(CNormColor{1.0f, 1.0f, 1.0f, opacity});
  mesh->SetTranslucent(opacity < kOpaqueAlpha || node->m_baseOpacity < 1.0f);

  const CVector3 centre = node->m_transform.TransformPoint(mesh->GetModelCenter(modelIndex));
  const float* volume =
      mesh->IsIrradianceLightingEnabled() ? node->m_lightVolumes.GetVolume(centre, true) : nullptr;
  CLight::SetLightBlock(volume, centre, mesh->GetModelRadius(modelIndex), drawContext, 1.0f,
                        mesh->IsLightingEnabled() ? CLight::kUseDynamicLights : CLight::kNoDynamicLights);
  mesh->DrawMeshEx(*drawContext, computation, modelIndex, model);
  // The scale is global state: without this reset the opacity would carry over into whatever draws
  // next.
  GlobalColorModifier::SetScale(CNormColor{1.0f, 1.0f, 1.0f, 1.0f});
}
