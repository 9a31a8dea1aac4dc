/*
 * Draws name tags over visible team mates. Each draw walks the scene's avatars, drops the
 * unsuitable ones with cheap tests, and casts a ray from eye to eye for those that remain. An
 * avatar whose body is the first thing met gets a tag, projected from a point above its eye
 * through the player's camera. The font comes from the font manager, so its look is saved before
 * the tag and put back afterwards.
 */
#include "ui/hud/HudAvatarInfo.h"

#include <algorithm>

#include "core/StringTable.h"
#include "effects/CFont.h"
#include "game/CGameSettings.h"
#include "render/CCamera.h"
#include "render/CDrawContext.h"
#include "render/CScreen.h"
#include "render/CViewport.h"
#include "scene/CScene.h"
#include "scene/CollisionGroups.h"
#include "scene/IAvatarContext.h"
#include "scene/SceneNode.h"
#include "script/match/MPUtilities.h"
#include "ui/hud/CFontManager.h"
#include "ui/hud/FontLook.h"
#include "world/HavokBase.h"

namespace hud {

namespace {

// The eye in an avatar's own frame.
const CVector3 kAvatarEye{0.0f, -0.025913775f, 0.8559015f};
// The crosshair's ray kind: the world's shapes and the avatars' bodies.
constexpr uint32_t kNameTagRay = kClsnRayKind | 4;
constexpr int kTagCharacters = 63;

// A UTF-8 text drawn centred on x with its top at y.
void DrawTagLine(CFont& font, float x, float y, const char* text) {
  // The zero fill and the spare slot keep the line terminated; text past 63 characters is cut.
  uint16_t wide[kTagCharacters + 1] = {};
  Utf8_To_Unicode(text, wide, kTagCharacters);
  const auto* line = reinterpret_cast<const unsigned short*>(wide);
  float width = 0.0f, height = 0.0f;
  font.GetRenderedSizeW(line, width, height);
  font.DrawTextW(x - 0.5f * width, y, line);
}

}  // namespace

CVector3 HudAvatarInfo::EyeOf(IAvatarContext& avatar) {
  SceneNode* node = avatar.GetAvatarNode();
  // Without a scene node the local eye point is returned untransformed, so callers that need a
  // world position check the node first.
  return node != nullptr ? node->GetTMLocalToWorld().TransformPoint(kAvatarEye) : kAvatarEye;
}

// Takes the hits as ordered nearest first: the first one that is not the player's own body settles
// the answer. A wall in front of the team mate therefore gives null, since its owner is not an
// avatar. m_avatar must be set and have a node, which ProcessFieldOfViewAvatars checks.
IAvatarContext* HudAvatarInfo::NearestAvatarOnRay(IAvatarContext& other) const {
  Physics::NodeRayHit hits[Physics::kMaxNodeRayHits];
  const int count = Physics::CastNodeRayAll(EyeOf(*m_avatar), EyeOf(other), kNameTagRay, hits);
  const SceneNode* own = m_avatar->GetAvatarNode();
  for (int index = 0; index < count; ++index) {
    // The ray starts inside the player's own body.
    if (hits[index].owner != nullptr && hits[index].owner == own) continue;
    return hits[index].owner != nullptr ? SceneNodeCast<IAvatarContext>(hits[index].owner) : nullptr;
  }
  return nullptr;
}

void HudAvatarInfo::ProcessFieldOfViewAvatars() {
  // Reset before the early return, so the count reads 0 when no tags can be drawn.
  m_tagsDrawn = 0;
  if (m_avatar == nullptr || m_avatar->GetAvatarNode() == nullptr || !g_GameSettings.IsMultiplayerTeamGame()) return;
  const CVector3 at = m_avatar->GetAvatarNode()->GetPosition();
  for (int index = 0; index < CScene::g_scene.GetNumAvatars(); ++index) {
    IAvatarContext* other = SceneNodeCast<IAvatarContext>(CScene::g_scene.GetAvatar(index));
    if (other == nullptr || other == m_avatar || other->GetAvatarNode() == nullptr) continue;
    // Distance and team are tested before the ray, which is the costly step.
    if (at.Distance(other->GetAvatarNode()->GetPosition()) >= kMostDistance) continue;
    if (other->GetTeamEnum() != m_avatar->GetTeamEnum()) continue;
    if (NearestAvatarOnRay(*other) == other) DrawAvatarInfo(other);
  }
}

void HudAvatarInfo::DrawAvatarInfo(IAvatarContext* avatar) {
  CCamera* camera = m_avatar != nullptr ? m_avatar->GetCamera() : nullptr;
  if (avatar == nullptr || camera == nullptr || g_pDrawContext == nullptr) return;
  CVector3 point = EyeOf(*avatar);
  const CVector3 eye = camera->GetTMLocalToWorld().GetPos();
  const float distance = point.Distance(eye);
  // The raise grows linearly and stops at 125 units: at 62.5 units it is 0.75 + 0.5 * 7.25 =
  // 4.375. Distance is measured from the camera, not from the player's eye.
  point.z += kMinRaise + std::min(distance / kRaiseDistance, 1.0f) * (kMaxRaise - kMinRaise);
  const CVector3 ahead = point - eye;
  const CVector3 front = camera->GetTMLocalToWorld().GetFront();
  // A point behind the camera, or exactly beside it, has no useful screen position, so it is
  // dropped before projection.
  if (ahead.Dot(front) <= 0.0f) return;
  g_pDrawContext->SetCamera(*camera);
  g_pDrawContext->SetViewport(g_viewport);
  CVector3 screen;
  g_pDrawContext->ProjectPoint(point, screen);
  CFont* font = nullptr;
  float scale = 1.0f;
  if (!CFontManager::GetInstance()->FindFont(kFontType, kFontSize, &font, &scale, nullptr) || font == nullptr) return;
  // From here on the font is changed, so there must be no return before RestoreTo, or later text
  // would take on the tag's scale and colour.
  const FontLook saved = FontLook::Of(*font);
  font->SetScale(scale * CScreen::m_sWidthScale, scale * CScreen::m_sHeightScale);
  font->SetColor(g_GameSettings.IsMultiplayerTeamGame() ? MPUtilities::GetTeamColor(avatar->GetTeamEnum())
                                                        : MPUtilities::GetPlayerColor(avatar->GetPlayerIndex()));
  DrawTagLine(*font, screen.x, screen.y, avatar->GetMultiplayerName());
  const float below = screen.y + kCarriedLineDrop * CScreen::m_sHeightScale;
  if (avatar->CTFHasFlag()) DrawTagLine(*font, screen.x, below, System::StringTable::FindWithDefault(kFlagText, "***FLAG***"));
  if (avatar->HasBomb()) DrawTagLine(*font, screen.x, below, System::StringTable::FindWithDefault(kBombText, "***BOMB***"));
  saved.RestoreTo(*font);
  ++m_tagsDrawn;
}

}  // namespace hud
