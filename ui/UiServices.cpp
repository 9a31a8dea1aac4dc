/*
 * Connects the UI to the rest of the program by writing its functions into the step and service
 * tables that the core, game, input, object, script and player code call through. FillUiServices
 * is the entry point and runs the four smaller fill functions itself. The functions reach a
 * display in one of two ways: from a camera through HudOf, or through
 * CHeadsUpDisplay::sm_pActiveHUD, which ActivateHud switches. Where a display or one of its parts
 * is missing, the display functions do nothing or return a neutral value such as false, 0 or -1,
 * so callers need not know whether a view has a display.
 */
#include "ui/UiServices.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/CVector2.h"
#include "core/Print.h"
#include "core/Services.h"
#include "game/Services.h"
#include "input/InputSteps.h"
#include "objects/ObjectSteps.h"
#include "player/interfaces/PlayerSteps.h"
#include "scene/IAvatarContext.h"
#include "render/CCamera.h"
#include "scene/CScene.h"
#include "script/services/ScriptSteps.h"
#include "ui/hud/CHeadsUpDisplay.h"
#include "ui/CMoviePlayer.h"
#include "ui/CPauseMenu.h"
#include "ui/hud/CHudCamera.h"
#include "ui/CHomeMenu.h"
#include "ui/CMPUIHandler.h"
#include "ui/CStaticScreen.h"
#include "ui/CUIManager.h"
#include "ui/hud/CommIntent.h"
#include "ui/hud/Compass.h"
#include "ui/hud/DPadMenu.h"
#include "ui/hud/HudManager.h"
#include "ui/hud/HudNotificationText.h"
#include "ui/hud/HudObject.h"
#include "ui/hud/HudObjectivesOverlay.h"
#include "ui/hud/HudSpecialTextObject.h"
#include "ui/hud/FontObject.h"
#include "ui/hud/GrenadeIndicator.h"
#include "ui/hud/RichTextObject.h"
#include "ui/hud/CFontManager.h"
#include "ui/hud/HudSteps.h"
#include "ui/hud/HudHandler.h"
#include "render/CScreen.h"
#include "ui/hud/HudRanking.h"
#include "ui/hud/RallyMeter.h"
#include "ui/OverheadMap.h"
#include "ui/hud/TextMessageHandler.h"
#include "ui/TutorialManager.h"
#include "ui/frontend/URLDecoder.h"
#include "ui/hud/TutorialTextManager.h"
#include "vui/Vyx.h"

namespace {

int HomeMenuMode() { return CHomeMenu::GetInstance()->GetMode(); }

void SetHomeMenuMode(int mode) {
  // Mode 0 selects the menu; any other number selects the icon.
  CHomeMenu::GetInstance()->SetMode(mode == 0 ? CHomeMenu::MODE_MENU : CHomeMenu::MODE_ICON);
}

// One frame of an open menu in menu mode; the caller shows the frame.
bool HomeMenuServiceOpen() {
  CHomeMenu* menu = CHomeMenu::GetInstance();
  // False tells the caller that nothing was drawn, either because the menu is closed or because it
  // shows as an icon.
  if (!menu->IsActive() || menu->GetMode() != CHomeMenu::MODE_MENU) return false;
  // Each call advances the menu by a step of one frame, however much time has really passed, and
  // then draws the result.
  menu->Update(1.0f);
  menu->Draw();
  return true;
}

void HomeMenuDraw() { CHomeMenu::GetInstance()->Draw(); }

// Pauses or resumes the movie playing now, when there is one.
bool MoviePause(bool pause) {
  // The result says whether a movie was there to act on, not whether it is now paused.
  if (g_pMoviePlayer == nullptr || !g_pMoviePlayer->IsPlaying()) return false;
  if (pause) {
    g_pMoviePlayer->Pause();
  } else {
    g_pMoviePlayer->UnPause();
  }
  return true;
}

bool LoadingScreenUp() { return g_StaticScreen.IsLoading(); }

bool HudNotification(uint32_t textId, int32_t type, float seconds, uint32_t notificationId) {
  return hud::HudNotificationText::AddNotification(textId, type, seconds, notificationId);
}

// A game's message is a timed line of the active display (none: nothing shown).
void HudTextMessage(const char* text, int32_t type) {
  // The last argument is the message id. Messages sent this way use 0, while ShowCameraMessage
  // passes on the id its caller chose.
  if (CHeadsUpDisplay* hud = CHeadsUpDisplay::sm_pActiveHUD) hud->GetTextMessageHandler().AddMessage(type, text, 0);
}

// The switch is static, so it is not tied to the active display.
void HudSetDrawEnabled(bool enabled) { CHeadsUpDisplay::SetDrawEnabled(enabled); }

// The display of the view of the scene's player with that index; null without one.
CHeadsUpDisplay* HudOfPlayer(int player) {
  for (int index = 0; index < CScene::g_scene.GetNumAvatars(); ++index) {
    SceneNode* node = CScene::g_scene.GetAvatar(index);
    IAvatarContext* avatar = node != nullptr ? SceneNodeCast<IAvatarContext>(node) : nullptr;
    // Matches the avatar's own player index, which need not equal its place in the scene's list.
    // The first match ends the search, even if its camera has no display and the result is null.
    if (avatar != nullptr && avatar->GetPlayerIndex() == player) return HudOf(avatar->GetCamera());
  }
  return nullptr;
}

// The rank goes to the ranking of the player's own view.
void HudSetRanking(int player, int rank) {
  CHeadsUpDisplay* hud = HudOfPlayer(player);
  // A missing player, display or ranking each leads to null here, and the rank is then dropped.
  if (hud::HudRanking* ranking = hud != nullptr ? hud->GetRankingDisplay() : nullptr) {
    ranking->SetRanking(static_cast<unsigned int>(rank));
  }
}

// The award goes to the rally meter of the player's own view.
void HudRallyAward(int player, int award) {
  CHeadsUpDisplay* hud = HudOfPlayer(player);
  if (hud::RallyMeter* meter = hud != nullptr ? hud->GetRallyMeter() : nullptr) meter->TriggerRallyAwardIndicator(award);
}

int32_t HudSplitLayout() {
  const CHeadsUpDisplay* hud = CHeadsUpDisplay::sm_pActiveHUD;
  // 0 is also the answer when no display is active.
  return hud != nullptr ? hud->GetSplitLayout() : 0;
}

// The port's avatar's camera's display, else the active one.
void PlacePointerCursor(uint8_t port, const CVector2& point) {
  CHeadsUpDisplay* hud = CHeadsUpDisplay::sm_pActiveHUD;
  // The port is used directly as a place in the scene's avatar list, unlike HudOfPlayer, which
  // compares player indices. A port past the last avatar falls back to the active display.
  SceneNode* avatar = port < CScene::g_scene.GetNumAvatars() ? CScene::g_scene.GetAvatar(port) : nullptr;
  const IAvatarContext* context = SceneNodeCast<IAvatarContext>(avatar);
  // The active display is replaced only if the port's own view really has one.
  if (CHeadsUpDisplay* own = context != nullptr ? HudOf(context->GetCamera()) : nullptr) hud = own;
  if (hud == nullptr) return;
  const CVector3 at{point.x, point.y, 0.0f};
  hud->GetCrosshair().m_position = at;
  // The display's own cursor and the layout's crosshair are both moved, so CrosshairOf reads the
  // same point whichever of the two it picks.
  if (HudObject* layout = hud->GetMainManager().GetCrosshairObject()) layout->m_position = at;
  // The second cursor follows at a fixed offset from the pointer rather than at the pointer
  // itself.
  hud->GetSecondCursor().m_position =
      CVector3{point.x + CHeadsUpDisplay::kSecondCursorOffsetX, point.y + CHeadsUpDisplay::kSecondCursorOffsetY, 0.0f};
}

// The manager is made on first use.
void AskForTutorial(int32_t type, int player) {
  if (TutorialManager* tutorials = TutorialManager::GetTutorialManager()) {
    tutorials->ShowTutorial(static_cast<TutorialManager::TutorialType>(type), player);
  }
}

bool TutorialActive() {
  const TutorialManager* tutorials = TutorialManager::GetTutorialManager();
  // -1 is the manager's value for no tutorial running.
  return tutorials != nullptr && tutorials->GetCurrentTutorial() != -1;
}

// Adds the bead to the active display's compass, with the id as the key for removing it later.
// Returns -1 when there is no compass to add to.
int32_t AddCompassBead(const void* id, int32_t kind, const CVector3& position, int32_t flag, SceneNode* follow) {
  CHeadsUpDisplay* hud = CHeadsUpDisplay::sm_pActiveHUD;
  hud::Compass* compass = hud != nullptr ? hud->GetCompass() : nullptr;
  return compass != nullptr ? compass->AddCompassBead(id, kind, position, flag, follow) : -1;
}

void RemoveCompassBead(const void* id) {
  CHeadsUpDisplay* hud = CHeadsUpDisplay::sm_pActiveHUD;
  // Looks at the display active at the time of this call, so a bead is found only if its compass
  // is still the active one.
  if (hud::Compass* compass = hud != nullptr ? hud->GetCompass() : nullptr) compass->RemoveCompassBead(id);
}

// Null when no display is active or the display has no indicator. The three grenade functions
// below share this lookup.
hud::GrenadeIndicator* ActiveGrenadeIndicator() {
  CHeadsUpDisplay* hud = CHeadsUpDisplay::sm_pActiveHUD;
  return hud != nullptr ? hud->GetGrenadeIndicator() : nullptr;
}

// False can also mean that there is no indicator at all; a following IndicateGrenade then does
// nothing.
bool GrenadeIndicated(const CThrownBullet& grenade) {
  const hud::GrenadeIndicator* indicator = ActiveGrenadeIndicator();
  return indicator != nullptr && indicator->GrenadeInList(&grenade);
}

void IndicateGrenade(const CThrownBullet& grenade, const CVector3& position) {
  // The grenade's address is its key in the list, so the same object, not a copy, must be passed
  // when asking about it or removing it.
  if (hud::GrenadeIndicator* indicator = ActiveGrenadeIndicator()) indicator->AddGrenadeIndicator(&grenade, position, nullptr);
}

void RemoveGrenadeIndicator(const CThrownBullet& grenade) {
  if (hud::GrenadeIndicator* indicator = ActiveGrenadeIndicator()) indicator->RemoveGrenadeIndicator(&grenade);
}

// The camera steps act on the display of the camera's view; a camera without one
// (ui/hud/CHudCamera.h) has nothing to show them on.
hud::Compass* CompassOf(CCamera& camera) {
  CHeadsUpDisplay* hud = HudOf(&camera);
  return hud != nullptr ? hud->GetCompass() : nullptr;
}

void MarkOnCompass(CCamera& camera, uint32_t number, const CVector3& position) {
  if (hud::Compass* compass = CompassOf(camera)) {
    // NumberedBeadId turns the number into the bead's key. Marking, unmarking, flashing and team
    // marks all use it, so on one compass a number names the same bead in each of them.
    compass->AddCompassBead(hud::Compass::NumberedBeadId(number), hud::Compass::kNeutralBead, position, 0, nullptr);
  }
}

void UnmarkOnCompass(CCamera& camera, uint32_t number) {
  if (hud::Compass* compass = CompassOf(camera)) compass->RemoveCompassBead(hud::Compass::NumberedBeadId(number));
}

void FlashOnCompass(CCamera& camera, uint32_t number, float frames, float periodFrames, const CColor& colour) {
  if (hud::Compass* compass = CompassOf(camera)) {
    compass->FlashBeadFrames(hud::Compass::NumberedBeadId(number), frames, periodFrames, colour);
  }
}

// The five objective line functions below go through this lookup and so act on the active display,
// not on a given camera's.
hud::HudObjectivesOverlay* ActiveOverlay() {
  CHeadsUpDisplay* hud = CHeadsUpDisplay::sm_pActiveHUD;
  return hud != nullptr ? hud->GetObjectivesOverlay() : nullptr;
}

bool AddObjectiveLine(int index, const char* text) {
  hud::HudObjectivesOverlay* overlay = ActiveOverlay();
  // False covers both a missing overlay and a line the overlay did not take, so the caller can
  // tell that nothing was added.
  return overlay != nullptr && overlay->AddObjectiveText(index, text);
}

void AddObjectiveLineAt(int index, const char* text, int32_t slot) {
  if (hud::HudObjectivesOverlay* overlay = ActiveOverlay()) overlay->AddObjectiveTextFromCheckpoint(index, text, slot);
}

void UpdateObjectiveLine(int index, const char* text) {
  if (hud::HudObjectivesOverlay* overlay = ActiveOverlay()) overlay->UpdateObjectiveText(index, text);
}

void CompleteObjectiveLine(int index) {
  if (hud::HudObjectivesOverlay* overlay = ActiveOverlay()) overlay->CompleteObjective(index);
}

int32_t ObjectiveLineSlot(int index) {
  const hud::HudObjectivesOverlay* overlay = ActiveOverlay();
  // Without an overlay the answer is kNoLine.
  return overlay != nullptr ? overlay->GetTextBufferPosition(index) : hud::HudObjectivesOverlay::kNoLine;
}

void ShowObjectiveTimer(CCamera& camera, bool visible) {
  // The flag passes the change on to the timer's child objects as well, so its parts show and hide
  // together.
  if (CHeadsUpDisplay* hud = HudOf(&camera)) hud->GetObjectiveTimer().SetVisibility(visible, HudObject::kWithChildren);
}

void SetObjectiveTimerTicks(CCamera& camera, float ticks) {
  if (CHeadsUpDisplay* hud = HudOf(&camera)) hud->GetObjectiveTimer().SetNumTicks(ticks);
}

void SetObjectiveTimerColour(CCamera& camera, const CColor& colour) {
  if (CHeadsUpDisplay* hud = HudOf(&camera)) hud->GetObjectiveTimer().SetColour(colour);
}

void AllowTutorialTexts() {
  if (TutorialTextManager* texts = TutorialTextManager::GetSingleton()) texts->SetDisabled(false);
}

void ShowTutorialText(uint32_t firstId, uint32_t secondId, uint32_t spriteId) {
  if (TutorialTextManager* texts = TutorialTextManager::GetSingleton()) {
    // Asks for the text with kShowOnce, so scripts cannot choose another way of showing it through
    // this step.
    texts->ShowTutorialMessage(firstId, secondId, spriteId, TutorialTextManager::kShowOnce);
  }
}

void SetPauseGameEnabled(bool enabled) {
  if (enabled) {
    g_PauseScreen.EnablePauseGame();
  } else {
    g_PauseScreen.DisablePauseGame();
  }
}

void SetHudObjectVisible(uint32_t id, bool visible) {
  CHeadsUpDisplay* hud = CHeadsUpDisplay::sm_pActiveHUD;
  // Searches the main manager only. Objects on the narrative layer, such as the black-out panel,
  // are kept by another manager and are not found here.
  HudObject* object = hud != nullptr ? hud->GetMainManager().GetObject(static_cast<int>(id)) : nullptr;
  if (object != nullptr) object->SetVisibility(visible, HudObject::kWithChildren);
}

// Null means either that the camera has no display or that its main manager has no object with
// this id; callers treat both alike.
HudObject* CameraHudObject(CCamera& camera, uint32_t id) {
  CHeadsUpDisplay* hud = HudOf(&camera);
  return hud != nullptr ? hud->GetMainManager().GetObject(static_cast<int>(id)) : nullptr;
}

// Counts a fade that has been asked for but has not begun yet, so a second request made in between
// does not start another one.
bool Fading(const HudObject& object) { return object.m_bFading || object.m_bFadeStartPending; }

void ShowCameraHudObject(CCamera& camera, uint32_t id) {
  if (HudObject* object = CameraHudObject(camera, id)) {
    // A fade under way or pending is stopped before the object is shown, so an earlier fade-out
    // does not carry on over it.
    if (Fading(*object)) object->StopFade();
    object->SetVisibility(true, HudObject::kWithChildren);
  }
}

void FadeOutCameraHudObject(CCamera& camera, uint32_t id, float ticks) {
  HudObject* object = CameraHudObject(camera, id);
  // Hidden objects and objects already fading are left alone, so a script may repeat this call
  // without restarting the fade.
  if (object != nullptr && object->m_bVisible && !Fading(*object)) object->StartOneShotFade(ticks);
}

// Locking opens the letter box over the given seconds. Unlocking closes it unless keep is set, in
// which case nothing is changed; the seconds play no part when unlocking.
void LockLetterBox(CCamera& camera, bool locked, bool keep, float seconds) {
  CHeadsUpDisplay* hud = HudOf(&camera);
  if (hud == nullptr) return;
  hud::LetterBoxOverlay& letterBox = hud->GetLetterBox();
  if (locked) {
    letterBox.OpenForSequence(seconds, keep);
  } else if (!keep) {
    letterBox.CloseForSequence();
  }
}

void SetNarrativeHudEnabled(bool enabled) { CHeadsUpDisplay::SetNarrativeHudEnabled(enabled); }

void StartBlackOut(float fadeIn, float hold, float fadeOut, int32_t width, int32_t height) {
  CHeadsUpDisplay* hud = CHeadsUpDisplay::sm_pActiveHUD;
  if (hud == nullptr) return;
  // The narrative layer is turned on before the panel is looked up, because the panel belongs to
  // that layer.
  CHeadsUpDisplay::SetNarrativeHudEnabled(true);
  HudObject* panel = hud->GetNarrativeManager().GetObject(static_cast<int>(CHeadsUpDisplay::kBlackOutPanelId));
  if (panel == nullptr) return;
  panel->SetSize(width, height);
  // Opaque black is set again on each call, along with the size, so nothing left from an earlier
  // use of the panel shows through.
  panel->m_color = CColor{0, 0, 0, 255};
  panel->SetVisibility(true, HudObject::kWithChildren);
  // Started last, when size, colour and visibility are in place.
  panel->StartFadeCycle(fadeIn, hold, fadeOut, 0.0f);
}

// The text object of a sequence's narrative text: a rich text (inline icons) or a plain
// text, keyed by the sequence's text, fading through its cycle on the narrative layer and
// deleted once the cycle has ended. A dying first player shows none.
HudObject* NarrativeTextObject(const kestrel::script::NarrativeTextRequest& request) {
  // These defaults are what the text gets if the font search leaves them untouched: no font, at
  // normal scale.
  CFont* font = nullptr;
  float scale = 1.0f;
  CFontManager::GetInstance()->FindFont(request.fontType, request.fontSize, &font, &scale, nullptr);
  // The two kinds of text are set up through different members, so a new property of the request
  // has to be added to both branches. Either way the caller receives a newly allocated object.
  if (request.rich) {
    RichTextObject* text = new RichTextObject(request.id);
    if (text == nullptr) return nullptr;
    text->SetFont(font);
    text->SetFontScale(scale);
    // Icons inside the text are square: the same size is used for width and height.
    text->SetIconWidth(hud::NarrativeText::kRichIconSize);
    text->SetIconHeight(hud::NarrativeText::kRichIconSize);
    text->SetText(request.text);
    return text;
  }
  FontObject* text = new FontObject(request.id);
  if (text == nullptr) return nullptr;
  text->m_font = font;
  text->m_scale = scale;
  text->SetFontDescent(hud::NarrativeText::kPlainFontDescent);
  text->SetText(request.text);
  return text;
}

void ShowNarrativeText(const kestrel::script::NarrativeTextRequest& request) {
  CHeadsUpDisplay* hud = CHeadsUpDisplay::sm_pActiveHUD;
  if (hud == nullptr) return;
  const IAvatarContext* first = PlayerContextOf(CScene::g_scene.GetAvatar(0));
  // The first avatar in the scene decides for the whole display. If it is dying, the narrative
  // layer is also switched off, which hides texts already showing there.
  if (first != nullptr && first->IsDying()) {
    CHeadsUpDisplay::SetNarrativeHudEnabled(false);
    return;
  }
  // The record is reserved first, and without one no text object is created, so a full layer
  // leaves nothing behind to free.
  hud::NarrativeText* record = hud->AddNarrativeText(request.id);
  HudObject* object = record != nullptr ? NarrativeTextObject(request) : nullptr;
  if (object == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "Narrative text '%s' not shown: the display's narrative layer is full\n",
                 request.text);
    return;
  }
  // The record keeps its own description of the text beside the object that is drawn, so words,
  // font and alignment are entered in both.
  CHeadsUpDisplay::SetNarrativeWords(*record, request.text);
  record->rich = request.rich;
  record->fontType = request.fontType;
  record->fontSize = request.fontSize;
  record->alignment = request.alignment;
  object->m_color = request.colour;
  // The request's position is in unscaled screen units: x 100 at a width scale of 1.5 lands at
  // 150.
  object->m_position = CVector3{request.x * CScreen::m_sWidthScale, request.y * CScreen::m_sHeightScale, 0.0f};
  object->m_screenAlignFlags = request.alignment;
  // The object goes away by itself after its fade, so no pointer to it should be kept beyond that.
  object->m_bDeleteWhenFaded = true;
  object->SetVisibility(true, HudObject::kWithChildren);
  HudManager& narrative = hud->GetNarrativeManager();
  // Has to come before the new object is added: both have the same id, and a lookup afterwards
  // could return the new text instead of the old one.
  if (HudObject* previous = narrative.GetObject(static_cast<int>(request.id))) previous->StopFadeCycle();
  narrative.Add(object, HudManager::kModeNormal);
  CHeadsUpDisplay::SetNarrativeHudEnabled(true);
  // The cycle starts once the object is in the manager and the layer is on, so the fade-in is not
  // spent on a text that cannot be seen yet.
  object->StartFadeCycle(request.fadeIn, request.hold, request.fadeOut, 0.0f);
}

void ShowEndText(const char* text, float seconds) {
  CHeadsUpDisplay* hud = CHeadsUpDisplay::sm_pActiveHUD;
  if (hud::HudSpecialTextObject* special = hud != nullptr ? hud->GetSpecialText() : nullptr) {
    // An end text is a title with an empty body, id 0 and no icon translation; ShowNotice fills in
    // those fields from its caller.
    special->SetDisplayMsg(text, "", 0, seconds, hud::HudSpecialTextObject::kNoTranslation, nullptr);
  }
}

void ShowCameraMessage(CCamera& camera, int32_t type, const char* text, uint32_t id) {
  if (CHeadsUpDisplay* hud = HudOf(&camera)) hud->GetTextMessageHandler().AddMessage(type, text, id);
}

// The avatar whose view the camera shows: the scene's avatar that has it.
IAvatarContext* AvatarOfCamera(const CCamera& camera) {
  for (int index = 0; index < CScene::g_scene.GetNumAvatars(); ++index) {
    IAvatarContext* avatar = SceneNodeCast<IAvatarContext>(CScene::g_scene.GetAvatar(index));
    // Compares camera addresses, so the very camera the avatar holds must be passed, not one with
    // equal settings.
    if (avatar != nullptr && avatar->GetCamera() == &camera) return avatar;
  }
  return nullptr;
}

void UpdateHud(CCamera& camera, float frames) {
  CHeadsUpDisplay* hud = HudOf(&camera);
  if (hud == nullptr) return;
  // Set anew before each update because the avatar holding the camera can change between frames.
  // It is null when no avatar has the camera.
  hud->SetPlayer(AvatarOfCamera(camera));
  hud->Update(frames);
}

void ActivateHud(CCamera& camera) {
  // Selects the display that the functions without a camera act on from now on. A camera without a
  // display leaves the previous one active instead of clearing it.
  if (CHeadsUpDisplay* hud = HudOf(&camera)) CHeadsUpDisplay::sm_pActiveHUD = hud;
}

void SetHudDrawEnabled(CCamera& camera, bool enabled) {
  // The camera only decides whether the call counts. The switch itself is static and so is not
  // limited to that camera's display.
  if (HudOf(&camera) != nullptr) CHeadsUpDisplay::SetDrawEnabled(enabled);
}

void SetAimMode(CCamera& camera, bool on) {
  if (CHeadsUpDisplay* hud = HudOf(&camera)) hud->SetAimMode(on);
}

void SetWeaponStats(CCamera& camera, int kind) {
  if (CHeadsUpDisplay* hud = HudOf(&camera)) hud->GetMainManager().SetWeaponStatsFor(static_cast<HudManager::eWeaponStats>(kind));
}

void ShowHitIndicator(CCamera& camera, int direction) {
  if (CHeadsUpDisplay* hud = HudOf(&camera)) hud->NotifyHitIndicator(direction);
}

void OpenLetterBox(CCamera& camera, float seconds) {
  // Uses the plain Open and Close pair; LockLetterBox uses the separate sequence calls for
  // scripts.
  if (CHeadsUpDisplay* hud = HudOf(&camera)) hud->GetLetterBox().Open(seconds);
}

void CloseLetterBox(CCamera& camera) {
  if (CHeadsUpDisplay* hud = HudOf(&camera)) hud->GetLetterBox().Close();
}

// A camera without a display reports the letter box as closed.
bool LetterBoxOpen(CCamera& camera) {
  CHeadsUpDisplay* hud = HudOf(&camera);
  return hud != nullptr && hud->GetLetterBox().IsOpen();
}

void ShowNotice(CCamera& camera, const char* title, const char* body, uint32_t id, float seconds, int32_t icon) {
  CHeadsUpDisplay* hud = HudOf(&camera);
  if (hud::HudSpecialTextObject* special = hud != nullptr ? hud->GetSpecialText() : nullptr) {
    // The icon arrives as a plain number, so that the player code need not know the display's
    // enum, and is cast here without a range check.
    special->SetDisplayMsg(title, body, id, seconds, static_cast<hud::HudSpecialTextObject::EIconTranslation>(icon),
                            nullptr);
  }
}

// The crosshair of the display: the layout's object "crosshair", else the display's own
// pointer cursor.
const HudObject& CrosshairOf(CHeadsUpDisplay& hud) {
  const HudObject* layout = hud.GetMainManager().GetCrosshairObject();
  return layout != nullptr ? *layout : hud.GetCrosshair();
}

bool CrosshairAt(CCamera& camera, float& x, float& y) {
  CHeadsUpDisplay* hud = HudOf(&camera);
  // On false, x and y are left as they were, so the caller must test the result before using them.
  if (hud == nullptr) return false;
  const HudObject& crosshair = CrosshairOf(*hud);
  x = crosshair.m_position.x;
  y = crosshair.m_position.y;
  return true;
}

bool ActiveCrosshairAt(float& x, float& y) {
  CHeadsUpDisplay* hud = CHeadsUpDisplay::sm_pActiveHUD;
  // Same rule as in CrosshairAt: the coordinates are written only when the result is true.
  if (hud == nullptr) return false;
  const HudObject& crosshair = CrosshairOf(*hud);
  x = crosshair.m_position.x;
  y = crosshair.m_position.y;
  return true;
}

void ShowSprite(CCamera& camera, uint32_t id, bool shown) {
  CHeadsUpDisplay* hud = HudOf(&camera);
  if (hud == nullptr) return;
  if (shown) {
    hud->ShowSpriteObject(id);
  } else {
    hud->HideSpriteObject(id);
  }
}

void FlashHudObject(CCamera& camera, uint32_t id, float seconds) {
  if (HudObject* object = CameraHudObject(camera, id)) {
    // The object is made visible first so that the fade has something to fade. Unlike
    // FadeOutCameraHudObject, this does not ask whether a fade is already running.
    object->SetVisibility(true, HudObject::kWithChildren);
    object->StartOneShotFade(seconds);
  }
}

void MarkTeamOnCompass(CCamera& camera, uint32_t number, int team, const CVector3& position) {
  if (hud::Compass* compass = CompassOf(camera)) {
    // The team decides the kind of bead. The number is the same key MarkOnCompass uses, which is
    // why UnmarkOnCompass removes team marks too.
    compass->AddCompassBead(hud::Compass::NumberedBeadId(number), hud::GetTypeForTeam(team), position, 0, nullptr);
  }
}

hud::DPadMenu* MenuOf(CCamera& camera) {
  CHeadsUpDisplay* hud = HudOf(&camera);
  return hud != nullptr ? hud->GetDPadMenu() : nullptr;
}

void SetIntentMenuEnabled(CCamera& camera, bool on) {
  hud::DPadMenu* menu = MenuOf(camera);
  if (menu == nullptr) return;
  if (on) {
    menu->Enable();
  } else {
    menu->Disable();
  }
}

// A direction outside the menu's four sends nothing.
bool SendIntent(CCamera& camera, int direction, IAvatarContext* sender) {
  hud::DPadMenu* menu = MenuOf(camera);
  // The range test makes the cast below valid: with four directions, 0 to 3 pass, while -1 and 4
  // return false.
  if (menu == nullptr || direction < 0 || direction >= CommIntent::Direction::kCount) return false;
  // The menu reports through this reference, so it starts as false for the case where the menu
  // does not set it.
  bool sent = false;
  menu->SendDirectionPressed(static_cast<CommIntent::Direction::Type>(direction), sender, sent);
  return sent;
}

void MapPoint(const CVector3& world, CVector3& map) { OverheadMap::GetSingleton()->GetMapCoord(world, map); }

void MapDirection(const CVector3& world, CVector3& map) { OverheadMap::GetSingleton()->GetMapDirection(world, map); }

void CallDebugMovie(const char* function, const char* argument) {
  const char* arguments[1] = {argument};
  // The call is dropped unless Vyx is initialised and the debug movie is playing; -1 stands for
  // not playing.
  if (VyxIsInitialized() && VyxDebugIsPlaying(0) != -1) {
    // A null argument calls the function with an argument count of 0, although the array still has
    // one null entry.
    VyxCallFunction(function, nullptr, 0, nullptr, argument != nullptr ? 1 : 0, arguments);
  }
}

// A match round's end opens the statistics screen of the round.
void OpenRoundStatistics(bool finalStatsOnly) {
  // Set before the state changes, so that the statistics screen already finds it when it opens.
  CMPUIHandler::m_bShowFinalStatsOnly = finalStatsOnly;
  CUIManager::SetGameStateInGame(CUIManager::GS_MP_STATS);
}

// A level script's movie, played as the "playMovie" command plays it. A name the
// command would split (a comma in it) or that does not fit its text is refused.
void PlayScriptedMovie(const char* name, bool skippable) {
  char items[256];
  // Builds the text the command would receive: "intro" with skipping allowed becomes "intro,1".
  const int written = std::snprintf(items, sizeof items, "%s,%d", name, skippable ? 1 : 0);
  // snprintf returns the length the full text needs, so 256 or more means it was cut. A name of
  // 253 characters plus ",1" makes 255 and still fits; one of 254 is refused.
  if (std::strchr(name, ',') != nullptr || written < 0 || static_cast<size_t>(written) >= sizeof items) {
    // Prints at most 64 characters of the name, as a refused name may be very long.
    PRINT_string(PRINT_CHANNEL_ALERT, "sequence movie \"%.64s\" refused: not a movie name\n", name);
    return;
  }
  URLDecoder decoder(items);
  decoder.Decode(",");
  CUIManager::PlayMovie(decoder);
}

}  // namespace

// Must run before other code can reach the UI through these tables. It mostly stores functions,
// and the displays, menus and players behind them are looked up when a step is called.
void FillUiServices() {
  kestrel::core::Services& core = kestrel::core::g_services;
  core.homeMenuMode = HomeMenuMode;
  core.setHomeMenuMode = SetHomeMenuMode;
  core.homeMenuServiceOpen = HomeMenuServiceOpen;
  core.homeMenuDraw = HomeMenuDraw;
  core.moviePause = MoviePause;
  core.loadingScreenUp = LoadingScreenUp;
  kestrel::game::Services& game = kestrel::game::g_services;
  game.uiSetGameState = CUIManager::SetGameState;
  game.hudNotification = HudNotification;
  game.hudTextMessage = HudTextMessage;
  game.hudSetDrawEnabled = HudSetDrawEnabled;
  game.hudSetRanking = HudSetRanking;
  game.hudRallyAward = HudRallyAward;
  Xml::InstallHudHandler();
  // These lambdas capture nothing and use g_PauseScreen at the time of the call, so only the hud
  // table needs to be known to the code that pauses.
  kestrel::hud::g_steps.pauseGame = [](uint16_t reason, int port) { g_PauseScreen.PauseGame(reason, port); };
  kestrel::hud::g_steps.requestResume = [] { g_PauseScreen.RequestResume(); };
  kestrel::hud::g_steps.showOptionsScreen = [] { CUIManager::SetGameStateInGame(CUIManager::GS_PAUSE_OPTIONS); };
  // Closing the options shuts the UI manager down as a whole, while opening them above is just a
  // change of its state.
  kestrel::hud::g_steps.closeOptionsScreen = [] { CUIManager::Shutdown(); };
  // The remaining tables each have a function of their own, and a new step belongs in the one for
  // its table.
  FillInputSteps();
  FillObjectSteps();
  FillScriptSteps();
  FillPlayerHudSteps();
}

// Most of these steps take the camera of the player's view. The active crosshair and the two map
// conversions do not, and work without one.
void FillPlayerHudSteps() {
  kestrel::player::Steps& player = kestrel::player::g_steps;
  player.updateHud = UpdateHud;
  player.activateHud = ActivateHud;
  player.setHudDrawEnabled = SetHudDrawEnabled;
  player.setAimMode = SetAimMode;
  player.setWeaponStats = SetWeaponStats;
  player.showHitIndicator = ShowHitIndicator;
  player.openLetterBox = OpenLetterBox;
  player.closeLetterBox = CloseLetterBox;
  player.letterBoxOpen = LetterBoxOpen;
  player.showMessage = ShowCameraMessage;
  player.showNotice = ShowNotice;
  player.crosshairAt = CrosshairAt;
  player.activeCrosshairAt = ActiveCrosshairAt;
  player.showSprite = ShowSprite;
  player.flashHudObject = FlashHudObject;
  player.markTeamOnCompass = MarkTeamOnCompass;
  player.unmarkOnCompass = UnmarkOnCompass;
  player.setIntentMenuEnabled = SetIntentMenuEnabled;
  player.sendIntent = SendIntent;
  player.mapPoint = MapPoint;
  player.mapDirection = MapDirection;
}

void FillScriptSteps() {
  kestrel::script::Steps& script = kestrel::script::g_steps;
  // The script code names only CCamera but gets a CHudCamera, the kind that can have a display;
  // with a plain camera the camera steps would find nothing to act on. A new object is made on
  // each call and handed to the caller.
  script.newPlayerCamera = []() -> CCamera* { return new CHudCamera; };
  script.markOnCompass = MarkOnCompass;
  script.unmarkOnCompass = UnmarkOnCompass;
  script.markTeamOnCompass = MarkTeamOnCompass;
  script.flashOnCompass = FlashOnCompass;
  script.showCameraMessage = ShowCameraMessage;
  // The two player messages go straight to TextMessageHandler and so bypass the camera and active
  // display lookups used above.
  script.showPlayerMessage = TextMessageHandler::AddPlayerMessage;
  script.showAllPlayersMessage = TextMessageHandler::AddAllPlayersMessage;
  script.allowTutorialTexts = AllowTutorialTexts;
  script.showTutorialText = ShowTutorialText;
  script.addObjectiveLine = AddObjectiveLine;
  script.addObjectiveLineAt = AddObjectiveLineAt;
  script.updateObjectiveLine = UpdateObjectiveLine;
  script.completeObjectiveLine = CompleteObjectiveLine;
  script.objectiveLineSlot = ObjectiveLineSlot;
  script.showObjectiveTimer = ShowObjectiveTimer;
  script.setObjectiveTimerTicks = SetObjectiveTimerTicks;
  script.setObjectiveTimerColour = SetObjectiveTimerColour;
  script.setPauseGameEnabled = SetPauseGameEnabled;
  script.setHudObjectVisible = SetHudObjectVisible;
  script.showCameraHudObject = ShowCameraHudObject;
  script.fadeOutCameraHudObject = FadeOutCameraHudObject;
  script.showEndText = ShowEndText;
  script.openRoundStatistics = OpenRoundStatistics;
  script.setNarrativeHudEnabled = SetNarrativeHudEnabled;
  script.startBlackOut = StartBlackOut;
  script.showNarrativeText = ShowNarrativeText;
  script.lockLetterBox = LockLetterBox;
  script.playMovie = PlayScriptedMovie;
}

// Objects know no camera, so these steps act on the active display's compass and grenade
// indicator.
void FillObjectSteps() {
  kestrel::objects::Steps& objects = kestrel::objects::g_steps;
  objects.addCompassBead = AddCompassBead;
  objects.removeCompassBead = RemoveCompassBead;
  objects.grenadeIndicated = GrenadeIndicated;
  objects.indicateGrenade = IndicateGrenade;
  objects.removeGrenadeIndicator = RemoveGrenadeIndicator;
}

void FillInputSteps() {
  kestrel::input::Steps& input = kestrel::input::g_steps;
  input.hudSplitLayout = HudSplitLayout;
  input.placePointerCursor = PlacePointerCursor;
  input.tutorialActive = TutorialActive;
  input.requestTutorial = AskForTutorial;
  input.callDebugMovie = CallDebugMovie;
  // Wrapped in a function so that the flag is read on each call; storing its value here would
  // freeze it at the moment the table is filled.
  input.assemblingPlayers = [] { return CMPUIHandler::m_bIsMPShell; };
}
