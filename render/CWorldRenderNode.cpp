/*
 * Turns a compartment's models into draw commands and supplies the functions that execute them.
 * Draw and DrawProjectors both start with the visibility test, which also sets the compartment's
 * fade offset and culling frustum. Draw then files a command per model, while DrawProjectors picks
 * the nearest useful projectors and files a setup command and a pass for each. Commands carry
 * node, model and projector as console addresses, so those objects must live until the commands
 * have run.
 */
#include "render/CWorldRenderNode.h"

#include <algorithm>
#include <cmath>

#include "core/Matrix4.h"
#include "game/CGameSettings.h"
#include "gfxlib/Model.h"
#include "gfxlib/RenderContext.h"
#include "platform/arena/ConsoleAddress.h"
#include "render/CCamera.h"
#include "render/IDrawnCompartment.h"
#include "render/CProjector.h"
#include "scene/CScene.h"
#include "render/CShadowManager.h"

namespace {

// Room the projector array starts with.
constexpr size_t kProjectorRoom = 128;

bool HasTree(const IDrawnCompartment* compartment) { return compartment != nullptr && compartment->HasPartitionTree(); }

}  // namespace

bool CProjectorSortPredicate::operator()(const CProjector* a, const CProjector* b) const {
  // Squared distances sort the same way as distances and need no square root.
  return camera.DistanceSquared(a->GetPosition()) < camera.DistanceSquared(b->GetPosition());
}

CWorldRenderNode::CWorldRenderNode() { m_projectors.reserve(kProjectorRoom); }

CWorldRenderNode::~CWorldRenderNode() {
  if (m_inScene != 0) CScene::g_scene.Remove(*this);
}

void CWorldRenderNode::Init(IDrawnCompartment* compartment) {
  m_compartment = compartment;
  CScene::g_scene.Add(*this);
}

CProjector* CWorldRenderNode::GetProjectorOfPass(int pass) const {
  // Passes count from 1, so pass 1 is entry 0. Entries beyond m_passCount are leftovers of the
  // selection and must not be handed out.
  return pass >= 1 && pass <= m_passCount ? m_projectors[static_cast<size_t>(pass - 1)] : nullptr;
}

void CWorldRenderNode::ApplyZoomFadeOffset(const CDrawContext& drawContext) const {
  const CCamera* camera = drawContext.GetCamera();
  if (camera == nullptr || g_GameSettings.IsMultiplayer()) return;
  // A zoom factor of 1 or more gives offset 0; 0.25 gives 0.75 of the scaled fade end. Without a
  // camera, or in multiplayer, the previous offset stays.
  const float r = std::min(camera->GetZoomFactor(), 1.0f);
  m_compartment->SetFadeOffset((1.0f - r) * (kZoomFadeScale * m_compartment->GetFadeEnd()));
}

bool CWorldRenderNode::_IsVisible(CDrawContext& drawContext) const {
  if (m_drawEnabled == 0) return false;
  // This must come first, as the steps below use the compartment without a null check.
  if (!HasTree(m_compartment)) return false;
  ApplyZoomFadeOffset(drawContext);
  // The frustum is set before the root is tested, and it stays set for the caller, so this const
  // test does change the compartment.
  m_compartment->SetCullingFrustum(drawContext);
  uint32_t straddled = 0;
  return !m_compartment->CullsRoot(IDrawnCompartment::kAllPlanes, straddled);
}

void CWorldRenderNode::Draw(CDrawContext& drawContext) {
  if (!_IsVisible(drawContext)) return;
  IDrawnCompartment& compartment = *m_compartment;
  compartment.RebindTextures(drawContext);
  // The visibility test has applied the zoom fade and set the culling frustum.
  compartment.SetViewAntiFrustum(drawContext);
  compartment.CacheLights(drawContext);
  const CCamera* camera = drawContext.GetCamera();
  const CVector3 eye = camera != nullptr ? camera->GetPosition() : CVector3{0.0f, 0.0f, 0.0f};
  for (int i = 0; i < compartment.GetNumModels(); ++i) {
    ZQGL::Model* model = compartment.GetModel(i);
    if (model == nullptr) continue;
    CDrawContext::DrawCommandElement* command = drawContext.AllocateEmptyDrawCommand();
    if (command == nullptr) return;  // every command of the frame is taken
    COORD3 centre{model->sphereCentre[0], model->sphereCentre[1], model->sphereCentre[2]};
    const MATRIX4 own = model->OwnMatrix();
    // The sphere centre goes through the model's own matrix, so that the sort distance below is
    // measured from where the model is drawn.
    MATRIX4_vect3mult3(&centre, &own, &centre);
    command->execute = DrawCompartment;
    command->args[0] = kestrel::ToConsole(this);
    command->args[1] = kestrel::ToConsole(model);
    command->args[3] = static_cast<uint32_t>(i);
    command->sortKey1 = compartment.GetFadeEnd();
    command->sortKey2 = eye.DistanceSquared(CVector3{centre.x, centre.y, centre.z});
    // Model 0, the one projectors are also drawn on, gets a bin of its own.
    drawContext.AddPreAllocatedCommand(i == 0 ? kMainModelBin : kOtherModelBin, command);
  }
}

void CWorldRenderNode::DrawCompartment(CDrawContext*, uint32_t* arguments) {
  const CWorldRenderNode* node = kestrel::ToHost<CWorldRenderNode>(arguments[0]);
  ZQGL::Model* model = kestrel::ToHost<ZQGL::Model>(arguments[1]);
  IDrawnCompartment* compartment = node->m_compartment;
  if (compartment == nullptr || model == nullptr) return;
  compartment->SetLastDrawnFrame(static_cast<uint32_t>(ZQGL::RenderContext::gCurrentFrameNumber));
  // Publishes the lights that Draw cached, before the model that uses them is drawn.
  compartment->PublishCachedLights();
  compartment->CommitFadeParameters();
  model->Draw(model->OwnMatrix(), 0);
}

void CWorldRenderNode::DrawProjectors(CDrawContext& drawContext, IDrawnCompartment* compartment) {
  // Cleared before any early return, so that GetProjectorOfPass gives null when nothing is
  // selected.
  m_passCount = 0;
  if (!_IsVisible(drawContext) || g_GameSettings.IsMultiplayer() || compartment == nullptr ||
      compartment->GetNumModels() == 0 || compartment->GetModel(0) == nullptr)
    return;
  m_projectors.clear();
  const SceneNode* avatar = CScene::g_scene.GetAvatar(0);
  if (CProjector* const* visible = drawContext.GetVisibleProjectors(); visible != nullptr) {
    // The list ends at its first null or at its full size.
    for (int i = 0; i < CDrawContext::kVisibleListSize && visible[i] != nullptr; ++i) {
      CProjector* projector = visible[i];
      if (!projector->IsEnabled()) continue;
      const CVector3 centre = projector->GetCentrePoint();
      if (!drawContext.IsSphereInView(centre, kProjectorProbeRadius)) continue;
      // Without an avatar the centre is compared with itself, so the height test passes.
      const CVector3 reference = avatar != nullptr ? avatar->GetPosition() : centre;
      if (std::fabs(reference.z - centre.z) > kProjectorHeightReach) continue;
      m_projectors.push_back(projector);
    }
  }
  const CCamera* camera = drawContext.GetCamera();
  const CProjectorSortPredicate nearest{camera != nullptr ? camera->GetPosition() : CVector3{0.0f, 0.0f, 0.0f}};
  // Stable, so projectors at equal distance keep their order from the visible list.
  std::stable_sort(m_projectors.begin(), m_projectors.end(), nearest);
  int kept = 0;
  // A projector that marks nothing uses up no pass number. If A and C mark something but B does
  // not, B tries pass 2, C then takes it, and the front of the array becomes A, C. Writing in
  // place works because kept never exceeds i.
  for (size_t i = 0; i < m_projectors.size() && kept < kMaxProjectorPasses; ++i) {
    const int marked = compartment->CullProjection(m_projectors[i]->GetFrustum(), kept + 1,
                                                   IDrawnCompartment::kProjectorPlanes);
    if (marked != 0) m_projectors[static_cast<size_t>(kept++)] = m_projectors[i];
  }
  m_passCount = kept;
  if (kept == 0) return;
  CDrawContext::DrawCommandElement* setup = drawContext.AllocateEmptyDrawCommand();
  if (setup != nullptr) {
    setup->execute = SetupExecuteDrawProjectors;
    setup->args[0] = kestrel::ToConsole(this);
    drawContext.AddPreAllocatedCommand(kProjectorSetupBin, setup);
  }
  for (int j = 0; j < kept; ++j) {
    CProjector* projector = m_projectors[static_cast<size_t>(j)];
    // Set before the command is allocated, so slot j names its owner even if the pass gets no
    // command.
    CShadowManager::Set(j, projector->GetOwner());
    CDrawContext::DrawCommandElement* command = drawContext.AllocateEmptyDrawCommand();
    if (command == nullptr) continue;
    command->execute = ExecuteDrawProjectors;
    command->args[0] = kestrel::ToConsole(this);
    command->args[1] = kestrel::ToConsole(compartment->GetModel(0));
    // The same number CullProjection was given for this projector; DrawCompartment's plain draw
    // uses 0.
    command->args[2] = static_cast<uint32_t>(j + 1);
    command->args[3] = kestrel::ToConsole(projector);
    drawContext.AddPreAllocatedCommand(kProjectorPassBin, command);
  }
}

void CWorldRenderNode::SetupExecuteDrawProjectors(CDrawContext*, uint32_t* arguments) {
  const CWorldRenderNode* node = kestrel::ToHost<CWorldRenderNode>(arguments[0]);
  IDrawnCompartment* compartment = node->m_compartment;
  if (!HasTree(compartment)) return;
  compartment->PrepareProjectorPasses(0x1F);
  compartment->CommitFadeParameters();
}

void CWorldRenderNode::ExecuteDrawProjectors(CDrawContext*, uint32_t* arguments) {
  ZQGL::Model* model = kestrel::ToHost<ZQGL::Model>(arguments[1]);
  CProjector* projector = kestrel::ToHost<CProjector>(arguments[3]);
  if (model == nullptr || projector == nullptr) return;
  if (projector->StateSetup()) model->Draw(model->OwnMatrix(), static_cast<int>(arguments[2]));
  // Cleanup runs even when StateSetup returned false and nothing was drawn.
  projector->StateCleanup();
}

void BindWorldRenderNode(IRenderNode& node, IDrawnCompartment& compartment) {
  // Nodes of other kinds are left alone; a world node also joins the scene here, through Init.
  if (CWorldRenderNode* world = node.AsWorldRenderNode()) world->Init(&compartment);
}

void DrawWorldNodeProjectors(IRenderNode& node, CDrawContext& drawContext, IDrawnCompartment& compartment) {
  if (CWorldRenderNode* world = node.AsWorldRenderNode()) world->DrawProjectors(drawContext, &compartment);
}
