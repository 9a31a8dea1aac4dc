#include "world/CSkyBox.h"

#include <cstring>
#include <new>

#include "core/Print.h"
#include "platform/arena/ConsoleAddress.h"
#include "render/CCamera.h"
#include "scene/CDestructorQueue.h"
#include "scene/SceneSteps.h"
#include "render/CDrawContext.h"
#include "render/CScreen.h"

CSkyBox* CSkyBox::mspSingleton = nullptr;
bool CSkyBox::mspInitialized = false;
bool CSkyBox::msbAllocated = false;

namespace {

// The one block the sky box is built in.
alignas(CSkyBox) unsigned char s_skyBoxStorage[sizeof(CSkyBox)];

}  // namespace

namespace {

void DrawSkyBoxStep(SceneNode& node, CDrawContext& drawContext) {
  if (CSkyBox* skyBox = SceneNodeCast<CSkyBox>(&node)) skyBox->Draw(drawContext);
}

}  // namespace

// The scene's draw draws the sky box node from here on.
void CSkyBox::InitClass() {
  mspInitialized = true;
  kestrel::scene::g_steps.drawSkyBox = &DrawSkyBoxStep;
}

CSkyBox* CSkyBox::CreateInstance(CScreen* screen, const LevelSky& sky) {
  // A sky box still in the storage is ended first, so that its meshes let go of their
  // images.
  if (msbAllocated && mspSingleton != nullptr) mspSingleton->Destroy();
  msbAllocated = true;
  mspSingleton = new (s_skyBoxStorage) CSkyBox(screen, sky);
  return mspSingleton;
}

CSkyBox* CSkyBox::GetInstance() { return mspSingleton; }

void CSkyBox::DestroyInstance() {
  if (mspSingleton != nullptr) mspSingleton->Destroy();
  mspSingleton = nullptr;
  CDestructorQueue::Reset();
}

CSkyBox::CSkyBox(CScreen* screen, const LevelSky& sky) : m_screen(screen) {
  if (sky.meshes[0] == nullptr) {
    SysPrintMsg("WARNING: no skybox mesh specified in level .xdd file. Skybox drawing is disabled.\n");
    m_drawingEnabled = 0;
    if (m_screen != nullptr) m_screen->SetClear(true);
    return;
  }
  m_skyMatrix.SetPos(sky.position);
  for (int i = 0; i < 2; ++i) {
    if (sky.meshes[i] == nullptr) continue;
    m_meshes[i].emplace(sky.meshes[i], sky.meshBytes[i],
                        i == 0 ? "sky mesh of the level data record" : "second sky mesh of the level data record");
    m_meshes[i]->EnableFogging(false);
    m_meshes[i]->EnableLighting(false);
  }
  m_secondMeshPresent = m_meshes[1].has_value() ? 1 : 0;
  // A sky whose first mesh was refused draws nothing: the screen goes on clearing
  // itself, or the frame would keep the last one's pixels where the sky should be.
  if (!HasModel(0)) {
    PRINT_string(PRINT_CHANNEL_ALERT, "CSkyBox: the sky mesh has no model to draw; the screen is cleared instead\n");
    m_drawingEnabled = 0;
    if (m_screen != nullptr) m_screen->SetClear(true);
    return;
  }
  if (m_screen != nullptr) m_screen->SetClear(false);
}

bool CSkyBox::HasModel(int meshIndex) const {
  if (!m_meshes[meshIndex].has_value()) return false;
  for (int model = 0; model < CStaticMesh::kNumModels; ++model) {
    if (m_meshes[meshIndex]->GetModel(model) != nullptr) return true;
  }
  return false;
}

CSkyBox::~CSkyBox() {
  if (m_screen != nullptr) m_screen->SetClear(true);
}

void CSkyBox::Destroy() {
  this->~CSkyBox();
  msbAllocated = false;
}

void CSkyBox::BeginUpdate(float dt) {
  SceneNode::BeginUpdate(dt);
  for (std::optional<CStaticMesh>& mesh : m_meshes) {
    if (mesh.has_value()) mesh->Update(dt);
  }
}

CStaticMesh* CSkyBox::GetMesh(int index) {
  return index >= 0 && index < 2 && m_meshes[index].has_value() ? &*m_meshes[index] : nullptr;
}

void CSkyBox::Draw(CDrawContext& drawContext) {
  if (m_drawingEnabled == 0) return;
  // The camera's world position: the translation of the inverse of the view matrix.
  const CCamera* camera = drawContext.GetCamera();
  CMatrix matrix = m_skyMatrix;
  if (camera != nullptr) matrix.Translate(camera->GetPosition());
  for (int mesh = 0; mesh < (m_secondMeshPresent != 0 ? 2 : 1); ++mesh) {
    if (!m_meshes[mesh].has_value()) continue;
    m_meshes[mesh]->Draw(matrix, drawContext, static_cast<ERenderBins>(kOpaqueBin),
                         static_cast<ERenderBins>(kTranslucentBin), static_cast<ERenderBins>(kGlowBin));
  }
  for (int bin : kDepthClearBins) {
    CDrawContext::DrawCommandElement* command = drawContext.AllocateEmptyDrawCommand();
    if (command == nullptr) return;
    command->execute = ClearZBufferCommand;
    command->sortKey1 = 0.0f;
    drawContext.AddPreAllocatedCommand(static_cast<ERenderBins>(bin), command);
  }
}

void CSkyBox::ClearZBufferCommand(CDrawContext* drawContext, uint32_t*) { drawContext->ClearZBuffer(); }
