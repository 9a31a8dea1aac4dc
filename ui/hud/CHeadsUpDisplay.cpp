/*
 * Runs the heads-up display of one view: it builds layers of objects from layout files, feeds them
 * the player's state, draws them, and turns data keys into short texts. Initialize must come
 * first, as it empties the managers, reads the layouts and then looks up the objects that Update
 * changes. Update sets crosshairs and texts before the layers update, and Draw settles the weapon
 * overlay before it decides on the main layer. The pause layer has its own update and draw calls.
 * The sprite map, the drawing switches and the active display are shared by the displays.
 */
#include "ui/hud/CHeadsUpDisplay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/CRC32.h"
#include "core/Print.h"
#include "core/StringTable.h"
#include "core/XmlReader.h"
#include "effects/CSprite.h"
#include "game/CGameSettings.h"
#include "objects/CSAEntry.h"
#include "objects/CWeapon.h"
#include "player/interfaces/IMultiplayerPlayer.h"
#include "render/CScreen.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "ui/hud/Compass.h"
#include "ui/hud/DPadMenu.h"
#include "ui/hud/DynamicCrosshair.h"
#include "ui/hud/FontObject.h"
#include "ui/hud/HudSpecialTextObject.h"
#include "ui/hud/HudHandler.h"
#include "ui/hud/PlayerStatusWidgets.h"
#include "ui/hud/RichTextObject.h"
#include "ui/hud/TutorialTextManager.h"

CHeadsUpDisplay* CHeadsUpDisplay::sm_pActiveHUD = nullptr;
CHeadsUpDisplay* CHeadsUpDisplay::sm_pMPGlobalHUD = nullptr;
// Set once the art files are read, so that later displays reuse the sprites in the map;
// ShutdownClass clears it together with the map.
bool CHeadsUpDisplay::sm_hudArtLoaded = false;
bool CHeadsUpDisplay::sm_bDrawEnabled = true;
bool CHeadsUpDisplay::sm_bPauseHudEnabled = false;
bool CHeadsUpDisplay::sm_bNarrativeHudEnabled = false;
// Keyed by the CRC-32 of the sprite's name. Several entries can point to the same CSprite, which
// ClearSprites has to allow for.
std::map<int32_t, hud::SpriteElement> CHeadsUpDisplay::sm_spriteMap;

namespace {

// How many disables of drawing outnumber the enables that followed them.
int s_drawDisables = 0;

// The crosshair's hide conditions, from the player's state flags and stance.
constexpr uint32_t kHideWhileAimingFlag = IAvatarContext::kAimingFlag;
constexpr uint32_t kMountedGunFlag = IAvatarContext::kMountedGunFlag;
constexpr uint32_t kHideFlags = IAvatarContext::kSprintingFlag | IAvatarContext::kInVehicleFlag;
constexpr int32_t kHideStance = 3;
constexpr int32_t kHideDifficulty = 3;
// An aim that rests on a friend: closer to the aim line than this (squared), and at
// least this far away.
constexpr float kFriendAimOffset = 0.16f;
constexpr float kFriendAimDistance = 4.0f;
// The objects every display hides as it starts: the resupply icons, the capture zone's
// and the carried flag's icons, and one more.
constexpr uint32_t kAlwaysHiddenIds[5] = {IMultiplayerPlayer::kHealthResupplyIcon,
                                          IMultiplayerPlayer::kAmmoResupplyIcon, NameCrc("capture_zone_icon"),
                                          NameCrc("flag_icon"), 0x495ABCEB};

}  // namespace

// GetDataText stops at the row with key 0, so that row stays last. There are ten getters and the
// end row; a new row needs the array size raised here and in the declaration.
const CHeadsUpDisplay::DataRow CHeadsUpDisplay::sm_getDataMap[11] = {
    {0xC13C9CEF, &CHeadsUpDisplay::GetData_MedkitCount},
    {0x240A148E, &CHeadsUpDisplay::GetData_CombinedReserveAndClipCount},
    {0x83B42C61, &CHeadsUpDisplay::GetData_GrenadeCount},
    {0x9553F532, &CHeadsUpDisplay::GetData_AmmoClipCount},
    {0xADFF44F9, &CHeadsUpDisplay::GetData_ReserveAmmoCount},
    {0xC6A6460E, &CHeadsUpDisplay::GetData_GetPlayerInfo},
    {0x51CF76E9, &CHeadsUpDisplay::GetData_GetWaveTimer},
    {0x08439DFC, &CHeadsUpDisplay::GetData_GetLivesLeftText},
    {0xD851D9A6, &CHeadsUpDisplay::GetData_GetAlliedLivesLeft},
    {0xAC1C96C0, &CHeadsUpDisplay::GetData_GetAxisLivesLeft},
    {0, nullptr},
};

CHeadsUpDisplay::CHeadsUpDisplay()
    : m_letterBox(static_cast<int>(kLetterBoxId)),
      m_objectiveTimer(0),
      m_pointerCursor(static_cast<int>(ZQ::CRC32::CalcString("crosshair"))), m_secondCursor(0) {
  // The objective timer starts hidden.
  m_objectiveTimer.m_bVisible = false;
}

CHeadsUpDisplay::~CHeadsUpDisplay() {
  ReleaseSprites();
  m_crosshairs.clear();
  // The shared pointers are cleared if they point to this display, so that neither is left on a
  // freed object.
  if (sm_pActiveHUD == this) sm_pActiveHUD = nullptr;
  if (sm_pMPGlobalHUD == this) sm_pMPGlobalHUD = nullptr;
}

void CHeadsUpDisplay::InitClass() { TutorialTextManager::InitClass(); }

void CHeadsUpDisplay::ShutdownClass() {
  delete sm_pMPGlobalHUD;
  sm_pMPGlobalHUD = nullptr;
  // The active display is let go without being deleted; of the two shared pointers, the
  // multiplayer one is the one freed here.
  sm_pActiveHUD = nullptr;
  ClearSprites();
  TutorialTextManager::ShutdownClass();
  // The map is empty now, so the flag must fall too; otherwise the next Initialize would skip the
  // art files and find no sprites.
  sm_hudArtLoaded = false;
}

void CHeadsUpDisplay::InitMPGlobalHUD() {
  delete sm_pMPGlobalHUD;
  sm_pMPGlobalHUD = new CHeadsUpDisplay;
  // Initialize also makes the new display the active one, until another display is initialised.
  if (sm_pMPGlobalHUD != nullptr) sm_pMPGlobalHUD->Initialize(0);
}

void CHeadsUpDisplay::SetViewports(const CViewport* viewports, int count) { HudObject::SetViewports(viewports, count); }

// ---- Life cycle ---------------------------------------------------------------------

void CHeadsUpDisplay::ReleaseSprites() {
  // The widget pointers are forgotten, not deleted. A new widget pointer needs a line here, or it
  // would outlive the objects Initialize clears.
  m_pOutOfAmmoText = nullptr;
  m_pFriendlyMarker = nullptr;
  m_pHitIndicator = nullptr;
  m_pCommandIcons = nullptr;
  m_pBuddyStatus = nullptr;
  m_pCompass = nullptr;
  std::fill(std::begin(m_pBombTimers), std::end(m_pBombTimers), nullptr);
  std::fill(std::begin(m_pAirStrikeBombTimers), std::end(m_pAirStrikeBombTimers), nullptr);
  m_pStanceIndicator = nullptr;
  m_pStopWatchTimer = nullptr;
  m_pDPadMenu = nullptr;
  m_pObjectiveMeter = nullptr;
  std::fill(std::begin(m_pInvasionMeters), std::end(m_pInvasionMeters), nullptr);
  m_pRallyMeter = nullptr;
  m_pDemoChargeMeter = nullptr;
  m_pRanking = nullptr;
  m_pSpecialText = nullptr;
  m_pGrenadeIndicator = nullptr;
  m_pObjectivesOverlay = nullptr;
  m_pNotificationText = nullptr;
  m_pPauseMenu = nullptr;
}

void CHeadsUpDisplay::Initialize(int viewIndex) {
  // The pointers go before the managers are emptied, so none is left on a cleared object.
  ReleaseSprites();
  for (HudManager& manager : m_managers) manager.ClearObjects();
  m_crosshairs.clear();
  m_numNarrativeTexts = 0;
  sm_pActiveHUD = this;
  m_viewIndex = viewIndex;
  // These switches are shared: initialising one display turns drawing back on for the others too
  // and forgets the disables still outstanding.
  sm_bDrawEnabled = true;
  s_drawDisables = 0;
  sm_bPauseHudEnabled = false;
  sm_bNarrativeHudEnabled = false;
  m_bPauseHudUpdated = false;
  // Fills the managers again. The widget pointers were nulled above, so the tests below skip a
  // widget the layout did not bring.
  ReadLayoutFiles();
  m_letterBox.Init();
  for (HudManager& manager : m_managers) manager.Init();
  if (m_pCompass != nullptr) m_pCompass->Initialize(GetMainManager());
  if (m_pDPadMenu != nullptr) m_pDPadMenu->Initialize(GetMainManager());
  if (m_pSpecialText != nullptr) m_pSpecialText->FindLayoutObjects(GetMainManager());
  // Objects are found by id in the main manager, so hiding them has to wait until the layout has
  // been read.
  HideFixedObjects();
  m_visibility.Initialize();
  FindTextObjects();
  TutorialTextManager::RestartClass();
}

// The layout set a view reads: views 1 and 2 (stacked) type 4, views 5 to 11 type 5;
// other views, in a multiplayer game of two, three or four local players, types 1 to 3.
int LayoutTypeOfView(int viewIndex) {
  // The view number decides before the player count: view 1 gets type 4 even with four players.
  // View 0 gets type 2 with three local players in a multiplayer game, and type 0 in single
  // player.
  if (viewIndex == 1 || viewIndex == 2) return 4;
  if (viewIndex >= 5 && viewIndex <= 11) return 5;
  const int players = g_GameSettings.GetLocalPlayerCount();
  if (!g_GameSettings.IsMultiplayer() || players <= 1) return 0;
  // More than three players, whatever the number, share type 3.
  return players == 2 ? 1 : players == 3 ? 2 : 3;
}

void CHeadsUpDisplay::ReadLayoutFiles() {
  Xml::HudHandler::BeginLayout(LayoutTypeOfView(m_viewIndex));
  const bool multiplayer = g_GameSettings.IsMultiplayer();
  // The art is read once for the displays together, the layouts at each call, since each display
  // has managers of its own. The choice between multiplayer and single-player art therefore holds
  // until ShutdownClass clears the flag.
  if (!sm_hudArtLoaded) {
    Xml::FileReader(kSharedArtFile);
    Xml::FileReader(multiplayer ? kMultiplayerArtFile : kSinglePlayerArtFile);
    sm_hudArtLoaded = true;
  }
  Xml::FileReader(kSharedLayoutFile);
  Xml::FileReader(multiplayer ? kMultiplayerLayoutFile : kSinglePlayerLayoutFile);
  Xml::HudHandler::EndLayout();
}

void CHeadsUpDisplay::HideFixedObjects() {
  const int32_t variation = g_GameSettings.GetMapVariation();
  if (variation == 11 || variation == 12) {
    // HideSpriteObject returns -1 for an id the layout lacks; the result is dropped, so a missing
    // object is passed over.
    for (uint32_t id : kVariationHiddenIds) HideSpriteObject(static_cast<int>(id));
  }
  for (uint32_t id : kAlwaysHiddenIds) HideSpriteObject(static_cast<int>(id));
}

void CHeadsUpDisplay::FindTextObjects() {
  HudManager& main = GetMainManager();
  if (HudObject* object = main.GetObject(static_cast<int>(kOutOfAmmoTextId))) {
    // The cast gives null when the object is of another kind, and the null tests then leave the
    // text out.
    m_pOutOfAmmoText = object->AsFontObject();
  }
  if (m_pOutOfAmmoText != nullptr) {
    // The wording is set once here; afterwards UpdateCrosshairs just shows or hides the object.
    m_pOutOfAmmoText->SetText(System::StringTable::FindWithDefault(kOutOfAmmoStringId, "zzzOut Of Ammo!"));
  }
  if (HudObject* object = main.GetObject(static_cast<int>(kSlashTextId))) {
    if (FontObject* slash = object->AsFontObject()) slash->SetText("/");
  }
  if (HudObject* object = main.GetObject(static_cast<int>(kFriendlyMarkerId))) {
    m_pFriendlyMarker = object->AsSpriteObject();
  }
  if (m_pFriendlyMarker != nullptr) {
    // Half of 255 is 127.5, cut to an alpha of 127.
    m_pFriendlyMarker->m_color.a = static_cast<uint8_t>(255.0f * 0.5f);
    m_pFriendlyMarker->m_screenAlignFlags = 0;
    m_pFriendlyMarker->m_bChanged = true;
  }
}

void CHeadsUpDisplay::SetDrawEnabled(bool enabled) {
  // Disables are counted, so that several callers can hold drawing off at once. After two
  // disables, the first enable leaves the count at 1 and drawing off; the second brings it to 0
  // and drawing on.
  if (!enabled) {
    sm_bDrawEnabled = false;
    ++s_drawDisables;
    return;
  }
  // An enable with nothing outstanding would take the count to -1; it is put back to 0, so it does
  // not cancel a later disable.
  if (--s_drawDisables <= 0) {
    s_drawDisables = 0;
    sm_bDrawEnabled = true;
  }
}

int CHeadsUpDisplay::GetDrawDisableCount() { return s_drawDisables; }

// ---- Per frame ----------------------------------------------------------------------

// A living player's gun in hand (a weapon that fires bullets) has no rounds left; a
// thrown weapon or the map in hand fires none, and a dead player reloads nothing.
bool CHeadsUpDisplay::OutOfAmmo() const {
  if (m_pPlayer == nullptr || m_pPlayer->GetHealth() <= 0.0f) return false;
  const CWeapon* weapon = m_pPlayer->GetCurrentWeapon();
  // Clip and reserve are added: an empty clip with 30 rounds in reserve is not out of ammunition.
  return weapon != nullptr && weapon->GetProperties().projectileKind == 1 &&
         weapon->GetClip() + weapon->GetReserve() == 0;
}

// The aim rests on a friend: an Allied soldier, in a team game a body of the player's
// side, or an Allied vehicle, close to the aim line and far enough away.
bool CHeadsUpDisplay::AimingAtFriend() const {
  // The player is used without a null test, so a caller must have one; Update calls
  // UpdateCrosshairs just when the display has a player.
  float offset = 0.0f, distance = 0.0f;
  SceneNode* target = m_pPlayer->GetCrossHairAim(offset, distance);
  // An offset of exactly 0.16 fails and a distance of exactly 4 passes. Written as negated
  // comparisons, the tests also turn down a value that is not a number.
  if (target == nullptr || !(offset < kFriendAimOffset) || !(distance >= kFriendAimDistance)) return false;
  return hud::IsFriendlyTarget(*target, *m_pPlayer);
}

void CHeadsUpDisplay::UpdateCrosshairs() {
  const bool tutorial = TutorialTextManager::IsTutorialShowing();
  // During a tutorial the aim is not tested, so neither the friendly crosshair nor the marker
  // shows.
  bool friendly = !tutorial && AimingAtFriend();
  const bool outOfAmmo = OutOfAmmo();
  // Aiming hides the crosshair unless the player is on a mounted gun. The mounted gun lifts that
  // one condition; the others still hide it.
  bool hide = (m_pPlayer->IsEnabled(kHideWhileAimingFlag) && !m_pPlayer->IsEnabled(kMountedGunFlag)) || outOfAmmo ||
              g_GameSettings.GetDifficulty() == kHideDifficulty || m_pPlayer->IsEnabled(kHideFlags) ||
              m_pPlayer->GetStanceIndex() == kHideStance;
  // A hidden crosshair gets `full` set in every case; a shown one gets it on a mounted gun alone.
  bool full = hide || m_pPlayer->IsEnabled(kMountedGunFlag);
  // A tutorial hides the crosshair whatever the conditions above gave.
  if (tutorial) hide = full = true;
  for (hud::DynamicCrosshair* crosshair : m_crosshairs) {
    if (hide) {
      crosshair->Disable(full);
    } else {
      crosshair->Enable(full);
      crosshair->SetDisplayMode(friendly ? 1 : 0);
    }
    // The accuracy is passed on while the crosshair is hidden too, so it is current when the
    // crosshair comes back.
    crosshair->SetAccuracy(m_pPlayer->GetAccuracy(), 0.0f);
  }
  // These two do not depend on `hide`: the marker can show over a friend while the crosshair
  // itself is hidden.
  if (m_pOutOfAmmoText != nullptr) m_pOutOfAmmoText->SetVisibility(outOfAmmo, HudObject::kWithChildren);
  if (m_pFriendlyMarker != nullptr) m_pFriendlyMarker->SetVisibility(friendly, HudObject::kWithChildren);
}

void CHeadsUpDisplay::UpdatePromptText() {
  const CSAEntry* prompt = m_pPlayer != nullptr ? m_pPlayer->GetShownPrompt() : nullptr;
  // With no prompt to show, the text is empty rather than null, and setting it clears the last
  // prompt.
  const char* text = prompt != nullptr && prompt->showText && !TutorialTextManager::IsTutorialShowing() ? prompt->text : "";
  HudManager& main = GetMainManager();
  if (HudObject* object = main.GetObject(static_cast<int>(kPromptTextId))) {
    if (FontObject* font = object->AsFontObject()) {
      font->SetText(text);
      // A plain text object takes the prompt and ends the search; the rich text object is tried
      // when the plain one is missing or of another kind.
      return;
    }
  }
  if (HudObject* object = main.GetObject(static_cast<int>(kPromptRichTextId))) {
    if (RichTextObject* rich = object->AsRichTextObject()) rich->SetText(text);
  }
}

void CHeadsUpDisplay::Update(float dt) {
  if (m_pPlayer != nullptr) {
    // The crosshairs and texts are set before the managers update, so the layers work with this
    // frame's state.
    UpdateCrosshairs();
  } else if (m_pOutOfAmmoText != nullptr) {
    // A display of no player (the multiplayer global one) has no gun to run dry.
    m_pOutOfAmmoText->SetVisibility(false, HudObject::kWithChildren);
  }
  UpdatePromptText();
  // The visibility rules run in single player alone.
  if (!g_GameSettings.IsMultiplayer()) m_visibility.Update(dt);
  // The pause layer is left out here; UpdatePauseHud moves it on.
  m_managers[kMainLayer].Update(dt, m_pPlayer);
  m_managers[kUpperLayer].Update(dt, m_pPlayer);
  m_managers[kNarrativeLayer].Update(dt, m_pPlayer);
  m_letterBox.Update(dt, m_pPlayer);
  m_textMessages.UpdateMessages(dt);
}

void CHeadsUpDisplay::UpdatePauseHud(float dt) {
  m_managers[kPauseLayer].Update(dt, m_pPlayer);
  // DrawPause waits for this flag, which Initialize clears, so the pause layer is not drawn before
  // its first update.
  m_bPauseHudUpdated = true;
}

void CHeadsUpDisplay::Draw(float) {
  // The shell level and the shared switch turn off the same block, and the letter box is drawn in
  // its place when it is showing.
  if (sm_bDrawEnabled && !g_GameSettings.CurrentLevelIsShell()) {
    if (TutorialTextManager* tutorial = TutorialTextManager::GetExisting()) tutorial->Draw();
    if (m_pPlayer != nullptr) {
      // Must run before the main layer is considered: it sets the manager's mode, which the test
      // below reads in the same frame.
      DrawWeaponOverlay();
      if (g_GameSettings.IsMultiplayer()) {
        m_avatarInfo.SetAvatar(m_pPlayer);
        m_avatarInfo.Draw();
      }
    }
    HudManager& main = m_managers[kMainLayer];
    // While the weapon overlay is up it stands in for the main layer; the upper layer is drawn
    // over both.
    if (main.GetMode() != HudManager::kModeWeaponOverlay) main.Draw();
    m_managers[kUpperLayer].Draw();
  } else if (m_letterBox.IsShowing()) {
    m_letterBox.Draw();
  }
  // The narrative layer has a switch of its own and is drawn even while the rest of the display is
  // off.
  if (sm_bNarrativeHudEnabled) {
    m_managers[kNarrativeLayer].Draw();
    if (m_pSpecialText != nullptr) m_pSpecialText->Draw();
  }
}

void CHeadsUpDisplay::DrawPause(float) {
  if (sm_bPauseHudEnabled && m_bPauseHudUpdated) m_managers[kPauseLayer].Draw();
}

void CHeadsUpDisplay::DrawWeaponOverlay() {
  CSprite* overlay = m_pPlayer->GetWeaponOverlay();
  HudManager& main = m_managers[kMainLayer];
  const bool show = overlay != nullptr && m_pPlayer->GetHealth() > 0.0f;
  // The overlay mode is entered from the normal mode alone, so another mode set on the manager is
  // left as it is and keeps the overlay away.
  if (show && main.GetMode() == HudManager::kModeNormal) main.SetMode(HudManager::kModeWeaponOverlay);
  // If the player dies with the overlay up, `show` turns false, the mode goes back to normal, and
  // Draw shows the main layer in that same frame.
  if (!show && main.GetMode() == HudManager::kModeWeaponOverlay) main.SetMode(HudManager::kModeNormal);
  if (main.GetMode() != HudManager::kModeWeaponOverlay) {
    m_pPlayer->SetWeaponOverlayDrawn(false);
    return;
  }
  // The mode can be the overlay's here just when `show` was true, so the overlay pointer is not
  // null.
  hud::DrawWeaponOverlaySprite(*overlay, m_viewIndex, *m_pPlayer);
  m_pPlayer->SetWeaponOverlayDrawn(true);
}

// ---- Sprites ------------------------------------------------------------------------

void CHeadsUpDisplay::CreateSprite(const char* name, int, float left, float top, float right, float bottom) {
  if (name == nullptr) return;
  PRINT_string(PRINT_CHANNEL_SYSTEM, "HUD: Loading sprite %s\n", name);
  const int32_t id = static_cast<int32_t>(ZQ::CRC32::CalcString(name));
  // The first sprite of a name stays; a repeated name changes neither its texture nor its edges.
  if (sm_spriteMap.count(id) != 0) return;
  CSprite* sprite = new CSprite(static_cast<unsigned int>(id));
  if (sprite == nullptr) return;
  // The map now holds the sprite, and ClearSprites frees it.
  sm_spriteMap[id] = hud::SpriteElement(sprite, left, top, right, bottom);
}

hud::SpriteElement CHeadsUpDisplay::GetSprite(int id) {
  const auto found = sm_spriteMap.find(id);
  // An unknown id gives an empty element, so callers test its sprite pointer. The sprite still
  // belongs to the map.
  return found != sm_spriteMap.end() ? found->second : hud::SpriteElement{};
}

void CHeadsUpDisplay::AttachElement(int parentId, const char* name, int left, int top, int right, int bottom) {
  if (name == nullptr) return;
  const int32_t id = static_cast<int32_t>(ZQ::CRC32::CalcString(name));
  if (sm_spriteMap.count(id) != 0) return;
  // The parent must already be in the map, so in the art files it has to come before the pieces
  // cut from it.
  const auto parent = sm_spriteMap.find(parentId);
  CSprite* sprite = parent != sm_spriteMap.end() ? parent->second.sprite : nullptr;
  // A missing parent or one without a texture has nothing to cut from.
  if (sprite == nullptr || sprite->GetWidth() <= 0 || sprite->GetHeight() <= 0) {
    PRINT_string(PRINT_CHANNEL_ALERT, "HUD: sprite %s not made: its parent sprite 0x%x is missing or empty\n", name,
                 static_cast<unsigned>(parentId));
    return;
  }
  // The edges come in pixels and are stored as fractions of the texture: on one 128 wide, left 32
  // and right 64 become 0.25 and 0.5. They refer to the whole texture even when the parent is
  // itself a piece of it.
  const float width = static_cast<float>(sprite->GetWidth());
  const float height = static_cast<float>(sprite->GetHeight());
  sm_spriteMap[id] = hud::SpriteElement(sprite, static_cast<float>(left) / width, static_cast<float>(top) / height,
                                        static_cast<float>(right) / width, static_cast<float>(bottom) / height);
}

void CHeadsUpDisplay::ClearSprites() {
  std::vector<CSprite*> sprites;
  for (const auto& [id, element] : sm_spriteMap) {
    // A piece made by AttachElement shares its parent's CSprite, so each pointer is gathered once;
    // deleting entry by entry would free a shared sprite twice.
    if (element.sprite != nullptr && std::find(sprites.begin(), sprites.end(), element.sprite) == sprites.end()) {
      sprites.push_back(element.sprite);
    }
  }
  for (CSprite* sprite : sprites) delete sprite;
  // Elements handed out earlier by GetSprite still carry the freed pointers and must not be used
  // after this.
  sm_spriteMap.clear();
}

// ---- Widgets ------------------------------------------------------------------------

void CHeadsUpDisplay::SetBombTimer(int team, hud::HudBombTimer* timer) {
  // Teams count from 1, so team 1 is kept in slot 0; a number outside the range is ignored.
  if (team >= 1 && team <= kBombTimers) m_pBombTimers[team - 1] = timer;
}

hud::HudBombTimer* CHeadsUpDisplay::GetBombTimer(int team) const {
  return team >= 1 && team <= kBombTimers ? m_pBombTimers[team - 1] : nullptr;
}

void CHeadsUpDisplay::SetAirStrikeBombTimer(int index, hud::HudBombTimer* timer) {
  // Unlike the team timers, these are counted from 0.
  if (index >= 0 && index < kAirStrikeTimers) m_pAirStrikeBombTimers[index] = timer;
}

void CHeadsUpDisplay::AddInvasionObjectiveMeter(int index, hud::InvasionObjectiveMeter* meter) {
  if (index >= 0 && index < kInvasionMeters) m_pInvasionMeters[index] = meter;
}

int CHeadsUpDisplay::HideSpriteObject(int id) {
  HudObject* object = GetMainManager().GetObject(id);
  // An id of another kind of object counts as missing: the result is -1 and nothing changes. The
  // search covers the main layer alone.
  if (object == nullptr || object->AsSpriteObject() == nullptr) return -1;
  object->SetVisibility(false, HudObject::kWithChildren);
  return 0;
}

int CHeadsUpDisplay::ShowSpriteObject(int id) {
  HudObject* object = GetMainManager().GetObject(id);
  if (object == nullptr || object->AsSpriteObject() == nullptr) return -1;
  // The children are shown along with the object, the counterpart of HideSpriteObject.
  object->SetVisibility(true, HudObject::kWithChildren);
  return 0;
}

void CHeadsUpDisplay::SetAimMode(bool aiming) {
  m_aimMode = aiming;
  // The command icons are hidden while aiming and come back afterwards.
  if (m_pCommandIcons != nullptr) m_pCommandIcons->SetVisibility(!aiming);
}

void CHeadsUpDisplay::NotifyHitIndicator(int index) {
  // Eight indices, 0 to 7, are accepted; others leave the last index and the count untouched.
  if (index < 0 || index > 7) return;
  m_lastHitIndicator = index;
  // The hit is counted even when the layout has no indicator widget.
  ++m_hitIndicators;
  if (m_pHitIndicator != nullptr) m_pHitIndicator->NotifyHitIndicator(index);
}

// ---- Data getters -------------------------------------------------------------------

const char* CHeadsUpDisplay::GetDataText(uint32_t key) {
  // Looks for the key row by row; an unknown key gives null, not an empty text, so callers must
  // test for it.
  for (const DataRow* row = sm_getDataMap; row->key != 0; ++row) {
    if (row->key == key) return (this->*(row->getter))();
  }
  return nullptr;
}

const char* CHeadsUpDisplay::CountText(int count, int limit) {
  // The limit itself still prints: with 999, a count of 999 shows as a number, while 1000 or -1000
  // shows as dashes.
  if (std::abs(count) > limit) {
    std::snprintf(m_tmp, sizeof m_tmp, "- - -");
  } else {
    std::snprintf(m_tmp, sizeof m_tmp, "%d", count);
  }
  // The getters below write into this same buffer, so a text holds until the next getter call on
  // this display; copy it to keep it.
  return m_tmp;
}

const char* CHeadsUpDisplay::GetData_MedkitCount() {
  std::snprintf(m_tmp, sizeof m_tmp, "%d", m_pPlayer != nullptr ? m_pPlayer->GetMedicalKitCount() : 0);
  return m_tmp;
}

const char* CHeadsUpDisplay::GetData_CombinedReserveAndClipCount() {
  const CWeapon* weapon = m_pPlayer != nullptr ? m_pPlayer->GetCurrentWeapon() : nullptr;
  const int clip = weapon != nullptr ? weapon->GetClip() : 0;
  const int reserve = weapon != nullptr ? weapon->GetReserve() : 0;
  // One count out of range replaces the whole text. A clip of 8 with 32 in reserve gives "8/32";
  // no weapon gives "0/0".
  if (std::abs(clip) > 9999 || std::abs(reserve) > 9999) {
    std::snprintf(m_tmp, sizeof m_tmp, "- - -");
  } else {
    std::snprintf(m_tmp, sizeof m_tmp, "%d/%d", clip, reserve);
  }
  return m_tmp;
}

const char* CHeadsUpDisplay::GetData_GrenadeCount() {
  const CWeapon* grenade = m_pPlayer != nullptr ? m_pPlayer->GetGrenadeWeapon() : nullptr;
  // Clip and reserve are added into one number, with no limit applied; no player or no grenade
  // weapon gives 0.
  std::snprintf(m_tmp, sizeof m_tmp, "%d", grenade != nullptr ? grenade->GetClip() + grenade->GetReserve() : 0);
  return m_tmp;
}

const char* CHeadsUpDisplay::GetData_AmmoClipCount() {
  const CWeapon* weapon = m_pPlayer != nullptr ? m_pPlayer->GetCurrentWeapon() : nullptr;
  // The limit is 999 for a single count, against 9999 in the combined text.
  return CountText(weapon != nullptr ? weapon->GetClip() : 0, 999);
}

const char* CHeadsUpDisplay::GetData_ReserveAmmoCount() {
  const CWeapon* weapon = m_pPlayer != nullptr ? m_pPlayer->GetCurrentWeapon() : nullptr;
  return CountText(weapon != nullptr ? weapon->GetReserve() : 0, 999);
}
