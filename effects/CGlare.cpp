/*
 * Turns placed script objects into glares and queues their drawing. The create callback looks up
 * the kind in the manager, takes a pool glare, adds it to the scene and aims it. Each view then
 * calls the render node's Draw, which queues a command holding the glare, and ExecuteDraw renders
 * it when that command runs. Visibility depends on the record that Take sets and Release clears.
 */
#include "effects/CGlare.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "effects/CGlareManager.h"
#include "platform/arena/ConsoleAddress.h"
#include "render/CCamera.h"
#include "scene/CScene.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/FlexPropDatabase.h"
#include "scriptobjects/TriggerObject.h"

void CGlare::InitClass() {
  // Constructed on the first call only, while the frame id below restarts at 0 on every call.
  static BSObjectClassInfo s_info(GlareClass::kClassKey, &GlareCreator, BSObject::kScriptObject);
  CGlareManager::InitClass();
  s_frameId = 0;
}

void CGlare::Init() {
  if (CGlareManager* manager = CGlareManager::Get()) manager->Init();
}

void CGlare::Reset() {
  if (CGlareManager* manager = CGlareManager::Get()) manager->Reset();
}

void CGlare::Shutdown() {
  if (CGlareManager* manager = CGlareManager::Get()) manager->Shutdown();
}

bool CGlare::GlareCreator(BSObject* object, uint32_t, BSObjectCallbackMsg message, void*) {
  if (message != BSOBJECT_CALLBACK_CREATE || object == nullptr) return true;
  CGlareManager* manager = CGlareManager::Get();
  const TriggerObject* trigger = object->GetTrigger();
  if (manager == nullptr || trigger == nullptr) return true;
  const uint32_t kind = propertydata::GetBaseNameCRC(trigger->GetProperty().GetString(GlareClass::kKindNameField));
  const CGlareResource* record = manager->FindRecord(kind);
  if (record == nullptr) return true;
  CGlare* glare = manager->TakeGlare(*record);
  if (glare == nullptr) return true;
  CScene::g_scene.Add(*glare, nullptr);
  CVector3 position;
  trigger->GetPosition(position);
  // Take left the direction zero and drawing off, so the direction is set before drawing is
  // enabled; a zero direction would put the light at the camera itself.
  glare->SetPosition(DirectionOf(position));
  glare->SetDrawEnabled(true);
  return true;
}

CVector3 CGlare::DirectionOf(const CVector3& position) {
  const CVector3 zero{0.0f, 0.0f, 0.0f};
  if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z)) return zero;
  if (position.x == 0.0f && position.y == 0.0f && position.z == 0.0f) return position;
  const float lengthSquared = position.Dot(position);
  // The usual case: (3, 0, 4) has square 25 and becomes (0.6, 0, 0.8). A zero, subnormal or
  // infinite square fails the test and falls through.
  if (std::isnormal(lengthSquared) && std::isfinite(lengthSquared)) return position * (1.0f / std::sqrt(lengthSquared));
  // The square overflowed or underflowed: measure the position scaled by its largest
  // coordinate, so the sum of squares lies in [1, 3].
  const float largest = std::max({std::fabs(position.x), std::fabs(position.y), std::fabs(position.z)});
  // For (3e30, 4e30, 0) the square overflows; dividing by 4e30 gives (0.75, 1, 0) of length 1.25,
  // hence (0.6, 0.8, 0).
  const CVector3 scaled{position.x / largest, position.y / largest, position.z / largest};
  const float scaledLength = std::sqrt(scaled.Dot(scaled));
  if (largest * scaledLength < std::numeric_limits<float>::min()) return zero;
  return scaled * (1.0f / scaledLength);
}

CGlare::CGlare(int id) : m_id(id), m_renderNode(*this) {
  // A new pool glare stays out of the scene's render nodes until Take adds it.
  CScene::g_scene.Remove(m_renderNode);
  m_renderNode.m_drawEnabled = 0;
}

CGlare::~CGlare() { CScene::g_scene.Remove(m_renderNode); }

void CGlare::Take(const CGlareResource& record) {
  m_record = &record;
  m_direction = CVector3{0.0f, 0.0f, 0.0f};
  m_renderNode.m_drawEnabled = 0;
  CScene::g_scene.Add(m_renderNode);
}

void CGlare::Release() {
  CScene::g_scene.Remove(m_renderNode);
  // Take adds only the render node; the glare itself is added by GlareCreator, so it may not be in
  // the scene here.
  if (CScene::g_scene.IsNodeInScene(*this)) CScene::g_scene.Remove(*this);
  m_renderNode.m_drawEnabled = 0;
  m_record = nullptr;
}

void CGlare::SetPosition(const CVector3& direction) { m_direction = direction; }

CVector3 CGlare::GlarePoint(const CCamera& camera) const {
  return camera.GetPosition() + m_direction * (kFarShare * camera.GetFarPlane());
}

bool CGlare::IsVisibleIn(CDrawContext& drawContext) const {
  const CCamera* camera = drawContext.GetCamera();
  if (m_renderNode.m_drawEnabled == 0 || m_record == nullptr || camera == nullptr) return false;
  return drawContext.IsSphereInView(GlarePoint(*camera), m_record->size);
}

void CGlare::RenderNode::Draw(CDrawContext& drawContext) {
  if (!m_glare.IsVisibleIn(drawContext)) return;
  CDrawContext::DrawCommandElement* command = drawContext.AllocateEmptyDrawCommand();
  if (command == nullptr) return;
  command->execute = &CGlare::ExecuteDraw;
  // Arguments are 32-bit words, so the pointer travels as a console address that ExecuteDraw turns
  // back. The glare must still exist when the command runs.
  command->args[0] = kestrel::ToConsole(&m_glare);
  drawContext.AddPreAllocatedCommand(static_cast<ERenderBins>(kFlareBin), command);
}

void CGlare::ExecuteDraw(CDrawContext* drawContext, uint32_t* arguments) {
  const CGlare* glare = arguments != nullptr ? kestrel::ToHost<CGlare>(arguments[0]) : nullptr;
  if (glare != nullptr && drawContext != nullptr) glare->Render(*drawContext);
}
