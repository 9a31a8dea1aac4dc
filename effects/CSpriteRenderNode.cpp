/*
 * Draws a team marker in two stages. Draw runs for each view, checks whether that view may see the
 * marker and queues a command holding the node's address; ExecuteDraw later builds an upright icon
 * facing the camera and sends it as two strips, faint above the health level and tinted below.
 * Health, tint and position are read in the second stage, so the node must outlive its queued
 * commands, and changes made in between show up. InitClass has to run before any icon is drawn.
 */
#include "effects/CSpriteRenderNode.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/Matrix4.h"
#include "effects/CSprite.h"
#include "gfxlib/DrawTexturedShared.h"
#include "platform/arena/ConsoleAddress.h"
#include "render/CCamera.h"
#include "render/CViewport.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"

namespace {

// The icons' batch, with its render state set by InitClass.
ZQGL::DrawTexturedShared& IconBatch() {
  static ZQGL::DrawTexturedShared batch;
  return batch;
}

uint32_t Colour(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
  // Red takes the highest byte and alpha the lowest: white with alpha 25 is 0xFFFFFF19.
  return (uint32_t{red} << 24) | (uint32_t{green} << 16) | (uint32_t{blue} << 8) | alpha;
}

uint8_t AlphaByte(float value) {
  // The negated test also sends NaN to 0, and the next line caps large values, so the cast only
  // sees numbers that fit a byte. Fractions are dropped: 127.5 becomes 127.
  if (!(value > 0.0f)) return 0;
  return value >= 255.0f ? 255 : static_cast<uint8_t>(value);
}

// The fader of a rigid target; null for other kinds.
}  // namespace

// ---- Sprite nodes -----------------------------------------------------------------------

CSpriteRenderNode::~CSpriteRenderNode() { CScene::g_scene.Remove(*this); }

void CSpriteRenderNode::InitClass() {
  ZQGL::DrawTexturedShared& batch = IconBatch();
  // Set once here and kept, as ExecuteDraw relies on this primitive type without setting it again.
  batch.SetPrimitiveType(0x98);  // triangle strip
  ZQGL::GeoPrimState& state = batch.GetState();
  state.SetShading(ZQGL::S_GOURAUD);
  state.SetTextureEnable(true);
  state.SetAlphaBlendMode(static_cast<ZQGL::AlphaBlendMode>(1));
  state.SetTransparencyMethod(ZQGL::TM_ALPHA);
  state.SetZWritesEnable(true);
  state.SetDepthTestMethod(static_cast<ZQGL::DepthTestMethod>(1));
  state.SetAlphaCompareValue(0);
  state.SetCullEnable(false);
}

void CSpriteRenderNode::Init(IRenderNode*, CSprite* sprite, int team) {
  CScene::g_scene.Add(*this);
  m_sprite = sprite;
  m_team = team;
}

void CSpriteRenderNode::SetHealthRelatedDrawInfo(float health, unsigned char red, unsigned char green,
                                                 unsigned char blue) {
  m_health = health;
  m_tint[0] = red;
  m_tint[1] = green;
  m_tint[2] = blue;
}

bool CSpriteRenderNode::_IsVisible(const CDrawContext& drawContext) const {
  if (m_drawEnabled == 0 || m_sprite == nullptr) return false;
  // Tested before the viewport, so a marker for everybody needs neither a viewport nor a matching
  // player.
  if (m_team == -1) return true;
  const CViewport* viewport = drawContext.GetViewport();
  if (viewport == nullptr) return false;
  for (int i = 0; i < CScene::kMaxLocalPlayers; ++i) {
    SceneNode* avatar = CScene::g_scene.GetAvatar(i);
    if (avatar == nullptr) continue;
    const IAvatarContext* context = SceneNodeCast<IAvatarContext>(avatar);
    const CCamera* camera = context != nullptr ? context->GetCamera() : nullptr;
    // Looks for the local player whose camera belongs to this view. The first match decides by its
    // team; with no match the marker stays hidden.
    if (camera == nullptr || camera->GetPlayerIndex() != viewport->Index()) continue;
    return (avatar->GetTeam() & 0xFF) == m_team;
  }
  return false;
}

void CSpriteRenderNode::Draw(CDrawContext& drawContext) {
  if (!_IsVisible(drawContext)) return;
  CDrawContext::DrawCommandElement* command = drawContext.AllocateEmptyDrawCommand();
  if (command == nullptr) return;
  command->execute = ExecuteDraw;
  // Arguments are 32-bit words, so the pointer is stored as a console address and turned back by
  // ToHost in ExecuteDraw.
  command->args[0] = kestrel::ToConsole(this);
  command->args[1] = kestrel::ToConsole(&m_transform);
  drawContext.AddPreAllocatedCommand(static_cast<ERenderBins>(kRenderBin), command);
}

float CSpriteRenderNode::Fade(float distance, float zoomFactor) {
  if (distance >= kFadeDistance) return 1.0f;
  const float r = std::min(zoomFactor, 1.0f);
  // The squared zoom factor gives the base and distance beyond 5 adds to it: at distance 10 with
  // zoom factor 0.5 the fade is 0.25 + 5 / 20 = 0.5. A zoom factor of 1 or more gives full
  // strength at any distance.
  return std::min(r * r + std::max((distance - kFadeNear) / kFadeDistance, 0.0f), 1.0f);
}

void CSpriteRenderNode::ExecuteDraw(CDrawContext* drawContext, uint32_t* arguments) {
  const CSpriteRenderNode* node = kestrel::ToHost<CSpriteRenderNode>(arguments[0]);
  // A sprite whose picture is not loaded has nothing to show.
  if (node->m_sprite == nullptr || node->m_sprite->GetTextureObject() == nullptr) return;
  const CCamera* camera = drawContext->GetCamera();
  if (camera == nullptr) return;
  const CVector3 position = node->m_transform.GetPos();
  CVector3 forward;
  camera->GetForward(forward);
  const CVector3 up(0.0f, 0.0f, 1.0f);
  const CVector3 front = -forward;
  // Crossing with the fixed up axis keeps right horizontal, so the icon turns with the camera but
  // does not tilt with it.
  CVector3 right = front.Cross(up);
  float length = right.Length();
  if (!std::isfinite(length)) length = std::numeric_limits<float>::max();
  // Looking straight up or down makes the cross product zero; it is then left as it is, which
  // avoids dividing by zero.
  if (length != 0.0f) right *= 1.0f / length;
  CMatrix matrix(true);
  matrix.SetRight(right);
  matrix.SetFront(front);
  matrix.SetUp(up);
  matrix.SetPos(position);
  // The offset is in the icon's own space, where up is a unit vector, so it raises the icon by
  // 1.8.
  matrix.PreTranslate(CVector3(0.0f, 0.0f, kIconHeightOffset));

  ZQGL::DrawTexturedShared& batch = IconBatch();
  batch.SetTexture(node->m_sprite->GetTextureObject());
  MATRIX4 model;
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column) model.m[row][column] = matrix.m[row][column];
  batch.SetModelMatrix(model);

  const float distance = (position - camera->GetPosition()).Length();
  const float f = Fade(distance, camera->GetZoomFactor());
  const float h = node->m_health;
  const float w = kIconHalfWidth;
  const float top = kIconHeight;
  // Health should lie between 0 and 1 to keep the split inside the icon. At 0.25 the split is at
  // height 0.1 and texture row 0.75, so the faint strip shows the upper three quarters of the
  // picture and the tinted one the rest, with no break in the image.
  const float split = kIconHeight * h;
  const uint32_t faint = Colour(255, 255, 255, AlphaByte(kUpperAlpha * f));
  // Corners in the order 1, 2, 4, 3 of each quad make its triangle strip.
  batch.AddVertex(-w, 0.0f, top, 0.0f, 0.0f, faint);
  batch.AddVertex(w, 0.0f, top, 1.0f, 0.0f, faint);
  batch.AddVertex(-w, 0.0f, split, 0.0f, 1.0f - h, faint);
  batch.AddVertex(w, 0.0f, split, 1.0f, 1.0f - h, faint);
  // Ending the batch here keeps the two strips apart. The corners at the split are sent again
  // below in the other colour, which gives a sharp edge where shared corners would blend the
  // colours.
  batch.End();
  // At fade 0.5 the tinted part gets alpha 127 and the faint part 12, so both weaken together.
  const uint32_t tinted = Colour(node->m_tint[0], node->m_tint[1], node->m_tint[2], AlphaByte(kLowerAlpha * f));
  batch.AddVertex(-w, 0.0f, split, 0.0f, 1.0f - h, tinted);
  batch.AddVertex(w, 0.0f, split, 1.0f, 1.0f - h, tinted);
  batch.AddVertex(-w, 0.0f, 0.0f, 0.0f, 1.0f, tinted);
  batch.AddVertex(w, 0.0f, 0.0f, 1.0f, 1.0f, tinted);
  batch.End();
}
