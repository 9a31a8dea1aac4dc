/*
 * Shows tutorial pop-ups one at a time and queues those that arrive meanwhile. ShowTutorialMessage
 * filters a request and either passes it to Show or stores it; Show pauses the game, builds the
 * widgets on first need and fills in their texts. OnTutorialPauseEnded hides the box and feeds the
 * oldest waiting entry back into Show. The widgets live in the active display's main manager and
 * are only pointed to from here, so RestartClass has to run when that tree is replaced. Draw adds
 * just the backdrop and separator, as the texts and icon are HUD objects of their own.
 */
#include "ui/hud/TutorialTextManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/CRC32.h"
#include "core/StringTable.h"
#include "core/VOP.h"
#include "effects/CSprite.h"
#include "game/PauseReasons.h"
#include "render/CScreen.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "ui/hud/CFontManager.h"
#include "ui/hud/CHeadsUpDisplay.h"
#include "ui/hud/CUnplugged.h"
#include "ui/hud/FontObject.h"
#include "ui/hud/HudSteps.h"
#include "ui/hud/RichTextBox.h"
#include "ui/hud/RichTextObject.h"
#include "ui/hud/SpriteObject.h"

TutorialTextManager* g_pTutorialTextManager = nullptr;

namespace {

using namespace TutorialConstants;

constexpr uint32_t kAcceptTextId = TutorialTextManager::kAcceptId;
constexpr uint32_t kSkipTextId = TutorialTextManager::kSkipId;
constexpr const char* kAcceptFallback = "zzzPress [>accept_button] to continue";
constexpr const char* kSkipFallback = "zzzPress [>cancel_button] to skip all.";
// The box's height without the reference object the layout places below it: half
// the design screen.
constexpr float kHeightWithoutReference = 224.0f;

// The array reference fixes the size at compile time: a text over 255 bytes is cut, and null
// becomes the empty text.
void CopyText(char (&out)[TutorialTextManager::kMaxTextBytes + 1], const char* text) {
  std::snprintf(out, sizeof out, "%s", text != nullptr ? text : "");
}

ZQGL::Colour BackdropColour() {
  return ZQGL::Colour{TutorialBackdropColor.r, TutorialBackdropColor.g, TutorialBackdropColor.b,
                      TutorialBackdropColor.a};
}

// A quad as a convex polygon, corners top left, top right, bottom right, bottom left.
void DrawQuad(CSprite& sprite, float x0, float y0, float x1, float y1, const float (&uv)[4][2]) {
  // Corner n takes its position from xs[n] and ys[n] and its texture coordinate from uv[n], so all
  // three must list the corners in the same order.
  const ZQGL::Colour colour = BackdropColour();
  _spritepolyvert quad[4];
  const float xs[4] = {x0, x1, x1, x0};
  const float ys[4] = {y0, y0, y1, y1};
  for (int corner = 0; corner < 4; ++corner) {
    quad[corner] = _spritepolyvert{uv[corner][0], uv[corner][1], xs[corner], ys[corner], 1.0f, colour};
  }
  sprite.DrawPoly(quad, 4, CSprite::kConvexPolygon);
}

}  // namespace

TutorialTextManager* TutorialTextManager::GetSingleton() {
  if (g_pTutorialTextManager == nullptr) {
    // The allocation label is global state: it is saved here and put back after the new, so that
    // the caller's later allocations keep their own label.
    const char* previousLabel = VOP_getallocid();
    VOP_setallocid("TutorialTextManager");
    g_pTutorialTextManager = new TutorialTextManager;
    VOP_setallocid(previousLabel);
    // Reserving avoids regrowth for the first 64 ids; it is no limit, as the vector still grows
    // past it.
    if (g_pTutorialTextManager != nullptr) g_pTutorialTextManager->m_shownIds.reserve(kShownIdsCapacity);
  }
  return g_pTutorialTextManager;
}

TutorialTextManager* TutorialTextManager::GetExisting() { return g_pTutorialTextManager; }

void TutorialTextManager::ShutdownClass() {
  delete g_pTutorialTextManager;
  // Cleared so that IsTutorialShowing and GetExisting see no manager, and a later GetSingleton
  // makes a new one.
  g_pTutorialTextManager = nullptr;
}

// The body box went with the old tree too: it is forgotten with the rest.
void TutorialTextManager::RestartClass() {
  TutorialTextManager* manager = g_pTutorialTextManager;
  // With no manager there is nothing to forget, and a restart must not create one.
  if (manager == nullptr) return;
  manager->m_box = nullptr;
  manager->m_backdropSprite = nullptr;
  manager->m_icon = nullptr;
  manager->m_title = nullptr;
  manager->m_accept = nullptr;
  manager->m_skip = nullptr;
  manager->m_bodyBox = nullptr;
  manager->m_shownIds.clear();
  manager->m_showing = false;
  // With the flag down, the next Show builds a new set of widgets through Init. The pointers above
  // are dropped without a delete, because the old tree took the objects with it.
  manager->m_built = false;
}

bool TutorialTextManager::IsTutorialShowing() {
  return g_pTutorialTextManager != nullptr && g_pTutorialTextManager->m_showing;
}

bool TutorialTextManager::WasShown(uint32_t bodyId) const {
  return std::find(m_shownIds.begin(), m_shownIds.end(), bodyId) != m_shownIds.end();
}

void TutorialTextManager::ShowTutorialMessage(uint32_t bodyId, uint32_t titleId, uint32_t iconId,
                                              TutorialRequestTYpe type) {
  if (m_disabled || bodyId == 0) return;
  const IAvatarContext* player = PlayerContextOf(CScene::g_scene.GetAvatar(0));
  // Without a living first player the request is refused before its id is recorded, so the same
  // tutorial can still be asked for later.
  if (player == nullptr || player->GetHealth() <= 0.0f) return;
  // Only kShowOnce requests pass; any other type value is ignored.
  if (type != kShowOnce || WasShown(bodyId)) return;
  // Recorded before the queue is looked at, so a second request for a body that is still waiting
  // is refused too.
  m_shownIds.push_back(bodyId);
  if (m_showing) {
    // m_pendingTop is the index of the last waiting entry, -1 when none waits. With room for 4, a
    // top of 3 means full and the request is dropped.
    if (m_pendingTop >= kMaxPending - 1) return;
    m_pending[++m_pendingTop] = Pending{bodyId, titleId, iconId};
    return;
  }
  Show(bodyId, titleId, iconId);
}

void TutorialTextManager::Show(uint32_t bodyId, uint32_t titleId, uint32_t iconId) {
  // The pause step is a hook that may be unset; the tutorial then shows without pausing.
  if (kestrel::hud::g_steps.pauseGame != nullptr) kestrel::hud::g_steps.pauseGame(kestrel::game::kTutorial, 0);
  m_showing = true;
  // Must come before the texts are set, since it creates the widgets. Without an active display it
  // builds nothing, which is why each widget is tested for null below.
  Init();
  if (m_box != nullptr) m_box->SetVisibility(true, HudObject::kWithChildren);
  const char* body = System::StringTable::Find(bodyId);
  // A missing body text shows its id in hexadecimal on screen, so the absent string can be traced.
  if (body == nullptr) body = FormatString("zzzCouldn't find Plinth alias %x", static_cast<unsigned>(bodyId));
  CopyText(m_bodyText, body);
  if (m_bodyBox != nullptr) m_bodyBox->SetText(m_bodyText);
  if (m_backdropSprite != nullptr) {
    m_backdropSprite->SetVerticalSnap(false);
    m_backdropSprite->SetHorizontalSnap(false);
  }
  CopyText(m_titleText, System::StringTable::FindWithDefault(titleId, "zzzTITLE"));
  if (m_title != nullptr) m_title->SetText(m_titleText);
  if (m_accept != nullptr) m_accept->SetText(System::StringTable::FindWithDefault(kAcceptTextId, kAcceptFallback));
  if (m_skip != nullptr) m_skip->SetText(System::StringTable::FindWithDefault(kSkipTextId, kSkipFallback));
  m_iconId = iconId;
  if (m_icon != nullptr) m_icon->AddSprite(CHeadsUpDisplay::GetSprite(static_cast<int>(iconId)), 0);
  CHeadsUpDisplay* hud = CHeadsUpDisplay::sm_pActiveHUD;
  // The anchor is looked up on each show rather than when the box is built, so one added to the
  // layer later is still found. Without it the box keeps the alignment BuildBox gave it.
  if (hud != nullptr && m_box != nullptr && hud->GetMainManager().GetObject(static_cast<int>(kBoxAnchorId)) != nullptr) {
    hud->GetMainManager().Link(m_box->m_crc, static_cast<int>(kBoxAnchorId),
                               HudObject::kParentTopIn | HudObject::kParentLeftIn, 0);
  }
}

void TutorialTextManager::OnTutorialPauseEnded(bool skipAll) {
  // Makes a repeated call, or one for a pause that had no tutorial, do nothing.
  if (!m_showing) return;
  m_showing = false;
  if (m_box != nullptr) m_box->SetVisibility(false, HudObject::kWithChildren);
  if (skipAll) {
    // Skipping empties the queue, but the dropped bodies stay in m_shownIds, so they do not come
    // back until RestartClass clears the list.
    m_pendingTop = -1;
    return;
  }
  if (m_pendingTop < 0) return;
  const Pending next = m_pending[0];
  // Moves the queue down one place to keep arrival order: A, B, C with top 2 becomes B, C with top
  // 1. Slots above the top hold leftovers and are not read.
  std::copy(m_pending + 1, m_pending + kMaxPending, m_pending);
  --m_pendingTop;
  // Pauses the game again for the next tutorial, as each one has its own pause.
  Show(next.body, next.title, next.icon);
}

void TutorialTextManager::Init() {
  // m_built stays false while no display is active, so a later Show tries again.
  if (m_built || CHeadsUpDisplay::sm_pActiveHUD == nullptr) return;
  BuildBox();
  LoadIconSheet();
  m_built = true;
}

// Creates the widgets parent first, since each is linked to one already added: title to box, icon
// to title, body to icon, and both prompts to the box. Needs an active display, which Init checks.
void TutorialTextManager::BuildBox() {
  CHeadsUpDisplay& hud = *CHeadsUpDisplay::sm_pActiveHUD;
  HudManager& manager = hud.GetMainManager();
  CFontManager& fonts = *CFontManager::GetInstance();

  m_box = new SpriteObject(static_cast<int>(kBoxId));
  if (m_box == nullptr) return;
  // Adding 0.5 before the floor rounds the edges to whole pixels. With scale 1 and displacement 0,
  // left is 0 and right is 640.
  const float left = std::floor(CScreen::m_2dXDisp + 0.5f);
  const float right = std::floor(640.0f * CScreen::m_2dXScale + CScreen::m_2dXDisp + 0.5f);
  const float top = std::floor(CScreen::m_2dYDisp + 0.5f);
  float height = kHeightWithoutReference;
  if (const HudObject* reference = manager.GetObject(static_cast<int>(kBoxBottomReferenceId))) {
    // Turns the reference's screen position into a height in design units. With y 190, height
    // scale 1 and top 0, the height is (190 + 10) / 1 - 0 = 200.
    height = (reference->m_position.y + kBoxBelowReference) / CScreen::m_sHeightScale - top;
  }
  m_box->SetSize(static_cast<int>(right - left), static_cast<int>(height));
  m_box->m_screenAlignFlags = HudObject::kScreenTop | HudObject::kScreenHCentre;
  m_box->m_offset = CVector3{0.0f, 0.0f, 0.0f};
  manager.Add(m_box, HudManager::kModeNormal);
  m_box->Update(0.0f, nullptr);
  m_backdropSprite = CHeadsUpDisplay::GetSprite(static_cast<int>(CUnplugged::kBoxSpriteId)).sprite;

  m_title = new FontObject(kTitleId);
  if (m_title != nullptr) {
    fonts.FindFont(CFontManager::kDefaultFontType, kTitleFontSize, &m_title->m_font, &m_title->m_scale, nullptr);
    m_title->m_color = TUTORIAL_TEXT_COLOR;
    m_title->m_offset = TitleOffset;
    manager.Add(m_title, HudManager::kModeNormal);
    manager.Link(m_box->m_crc, m_title->m_crc, HudObject::kParentTopIn | HudObject::kParentHCentre, 0);
    // The placeholder gives the Update a non-empty text to work on and is removed right after;
    // Show sets the real title.
    m_title->SetText("ZQ");
    m_title->Update(0.0f, nullptr);
    m_title->SetText("");
  }

  m_icon = new SpriteObject(static_cast<int>(kIconId));
  if (m_icon != nullptr) {
    m_icon->SetSize(kIconSize, kIconSize);
    m_icon->m_offset = IconOffset;
    manager.Add(m_icon, HudManager::kModeNormal);
    manager.Link(static_cast<int>(kTitleId), m_icon->m_crc, HudObject::kParentBelow | HudObject::kParentHCentre, 0);
    m_icon->Update(0.0f, nullptr);
  }

  m_bodyBox = new hud::RichTextBox(kBodyBoxId, manager);
  if (m_bodyBox != nullptr) {
    m_bodyBox->m_color = TUTORIAL_TEXT_COLOR;
    // Slightly narrower than the box, to leave a margin: a box 640 wide gives 0.98 * 640 = 627.2,
    // cut to 627.
    m_bodyBox->SetSize(static_cast<int>(0.98f * m_box->m_width), static_cast<int>(m_box->m_height));
    m_bodyBox->m_offset = CVector3{0.0f, 0.0f, 0.0f};
    manager.Add(m_bodyBox, HudManager::kModeNormal);
    manager.Link(static_cast<int>(kIconId), m_bodyBox->m_crc, HudObject::kParentBelow | HudObject::kParentHCentre, 0);
    m_bodyBox->Update(0.0f, nullptr);
  }

  // Both prompts share this set-up and differ only in id, offset and the bottom corner they hang
  // from.
  const auto prompt = [&](uint32_t id, const CVector3& offset, uint32_t flags) -> RichTextObject* {
    RichTextObject* text = new RichTextObject(id);
    if (text == nullptr) return nullptr;
    CFont* font = nullptr;
    float scale = 1.0f;
    fonts.FindFont(CFontManager::kDefaultFontType, kPromptFontSize, &font, &scale, nullptr);
    text->SetFont(font);
    text->SetFontScale(scale);
    text->m_color = TUTORIAL_TEXT_COLOR;
    text->m_offset = offset;
    text->SetIconWidth(kPromptIconSize);
    text->SetIconHeight(kPromptIconSize);
    text->SetText("ZQ");
    manager.Add(text, HudManager::kModeNormal);
    manager.Link(m_box->m_crc, text->m_crc, flags, 0);
    text->Update(0.0f, nullptr);
    text->SetText("");
    return text;
  };
  m_accept = prompt(kAcceptId, AcceptOffset, HudObject::kParentBottomIn | HudObject::kParentLeftIn);
  m_skip = prompt(kSkipId, SkipOffset, HudObject::kParentBottomIn | HudObject::kParentRightIn);
}

void TutorialTextManager::LoadIconSheet() {
  CHeadsUpDisplay::CreateSprite(TUTORIAL_SPRITE, 0, 0.0f, 0.0f, 1.0f, 1.0f);
  // The sheet's id is the CRC of its name, and each cell is attached under it by name.
  const int sheet = static_cast<int>(ZQ::CRC32::CalcString(TUTORIAL_SPRITE));
  for (const IconCell& cell : elements) {
    CHeadsUpDisplay::AttachElement(sheet, cell.name, cell.left, cell.top, cell.right, cell.bottom);
  }
}

void TutorialTextManager::Draw() {
  // m_showing can be true with no box, when Show ran without an active display, so the pointers
  // are tested as well.
  if (!m_showing || m_box == nullptr || m_backdropSprite == nullptr) return;
  // The box's position is relative to its view, so the view's corner is added. Its size is in
  // design units and is scaled to the screen.
  const float x0 = m_box->m_viewLeft + m_box->m_position.x;
  const float y0 = m_box->m_viewTop + m_box->m_position.y;
  const float x1 = x0 + m_box->m_width * CScreen::m_sWidthScale;
  const float y1 = y0 + m_box->m_height * CScreen::m_sHeightScale;
  // The backdrop uses the lower right quarter of the sprite; the separator below uses the left
  // half of its top quarter.
  constexpr float kBackdrop[4][2] = {{0.5f, 0.5f}, {1.0f, 0.5f}, {1.0f, 1.0f}, {0.5f, 1.0f}};
  DrawQuad(*m_backdropSprite, x0, y0, x1, y1, kBackdrop);
  constexpr float kSeparator[4][2] = {{0.0f, 0.0f}, {0.5f, 0.0f}, {0.5f, 0.25f}, {0.0f, 0.25f}};
  // Measured up from the box's bottom edge. With y1 at 200 and a height scale of 1, the strip runs
  // from 172 to 176, drawn after the backdrop so that it lies on top.
  const float stripTop = y1 - kSeparatorAbove * CScreen::m_sHeightScale;
  DrawQuad(*m_backdropSprite, x0, stripTop, x1, stripTop + kSeparatorThickness * CScreen::m_sHeightScale, kSeparator);
}
