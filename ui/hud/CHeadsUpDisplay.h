#pragma once
// The heads-up display of one view: four object layers (HudManager: main, upper,
// pause, narrative) filled from the HUD layout files at each Initialize, the view's
// timed text messages, the element-group dimmer, the widgets the layout makes (the
// display keeps pointers to them; their layer owns them) and the per-frame update and
// draw. Shared by all displays: the sprite map (HUD sprites by the CRC-32 of their
// name, from the art files), the switches that turn drawing, the pause layer and the
// narrative layer on and off, and the data getters that text objects show game values
// with. The camera of a player's view embeds one (ui/hud/CHudCamera.h); a multiplayer
// game with more than one local player has one more, the global display. Main thread.

#include <cstdint>
#include <map>
#include <vector>

#include "core/NameCrc.h"
#include "ui/hud/HudAvatarInfo.h"
#include "ui/hud/HudBombTimer.h"
#include "ui/hud/HudLayoutIds.h"
#include "ui/hud/HudManager.h"
#include "ui/hud/HudVisibility.h"
#include "ui/hud/LetterBoxOverlay.h"
#include "ui/hud/SpriteObject.h"
#include "ui/hud/TextMessageHandler.h"

class CSprite;
class CViewport;
class SceneNode;

namespace hud {
class AnimatedBombTimer;
class BuddyStatus;
class CommandIcon;
class Compass;
class DemoChargeMeter;
class DPadMenu;
class DynamicCrosshair;
class GrenadeIndicator;
class HitIndicator;
class HudNotificationText;
class HudObjectivesOverlay;
class HudPauseMenu;
class HudRanking;
class HudSpecialTextObject;
class InvasionObjectiveMeter;
class ObjectiveMeter;
class RallyMeter;
class StanceIndicator;
class StopWatchTimer;

// A text a scripted sequence fades in and out on a display's narrative layer, keyed by
// the CRC-32 of the sequence's text; its object on the layer shows it.
struct NarrativeText {
  static constexpr int32_t kRichIconSize = 24;     // rich texts' inline icons
  static constexpr int32_t kPlainFontDescent = 10;  // plain texts' descent
  static constexpr int kTextBytes = 64;  // with the terminating zero; a longer text is cut

  uint32_t id = 0;
  char text[kTextBytes] = {};
  bool rich = false;
  uint32_t fontType = 0;
  int32_t fontSize = 0;
  uint32_t alignment = 0;
};

// The display's reads of its player: whether the node the aim rests on is a friend
// (an Allied soldier or vehicle, in a team game a body of the player's side), and the
// weapon's full-view overlay drawn round the player's pointer in the view.
bool IsFriendlyTarget(SceneNode& target, const IAvatarContext& player);
void DrawWeaponOverlaySprite(CSprite& overlay, int viewIndex, const IAvatarContext& player);

}  // namespace hud

class CHeadsUpDisplay {
 public:
  // The layers.
  enum Layer : int { kMainLayer = 0, kUpperLayer = 1, kPauseLayer = 2, kNarrativeLayer = 3, kLayerCount = 4 };
  // Layout sets: what Initialize reads of the layout for a view.
  static constexpr int kMaxSprites = 64;
  static constexpr int kTmpBytes = 64;  // the data getters' text buffer
  static constexpr int kInvasionMeters = 5;
  static constexpr int kBombTimers = 2;
  static constexpr int kAirStrikeTimers = 3;

  // The fixed objects the display uses in its main layer.
  static constexpr uint32_t kOutOfAmmoTextId = 0x4E59C71A;
  static constexpr uint32_t kSlashTextId = 0xF527FEBB;
  static constexpr uint32_t kFriendlyMarkerId = 0x2EA47539;
  static constexpr uint32_t kPromptTextId = NameCrc("csa_text");
  static constexpr uint32_t kPromptRichTextId = 0x1DA10BF4;
  // The object of the health group that map variations 11 and 12 hide.
  static constexpr uint32_t kVariationHiddenHealthId = 0x1CF4668E;
  static constexpr uint32_t kVariationHiddenIds[2] = {kVariationHiddenHealthId, hud::kCompassRoseId};
  static constexpr uint32_t kOutOfAmmoStringId = 0x9D3087E8;
  static constexpr uint32_t kAvatarInfoId = 0x48FCBBE3;
  // The black-out panel the layout places in the narrative layer.
  static constexpr uint32_t kBlackOutPanelId = 0xC26848B4;
  // The display's own letter-box overlay.
  static constexpr uint32_t kLetterBoxId = NameCrc("LetterBoxOverlay");

  // The layout files, read in this order: the art once, the layout at every Initialize.
  static constexpr const char* kSharedArtFile = "data/hud/shared/hudart2.xml";
  static constexpr const char* kSinglePlayerArtFile = "data/hud/SP/hudart2.xml";
  static constexpr const char* kMultiplayerArtFile = "data/hud/MP/hudartMP.xml";
  static constexpr const char* kSharedLayoutFile = "data/hud/shared/hud2.xml";
  static constexpr const char* kSinglePlayerLayoutFile = "data/hud/SP/hud2.xml";
  static constexpr const char* kMultiplayerLayoutFile = "data/hud/MP/hudMP.xml";

  // The display initialised last; null before any.
  static CHeadsUpDisplay* sm_pActiveHUD;
  // The global display of a multiplayer game with more than one local player, or null.
  static CHeadsUpDisplay* sm_pMPGlobalHUD;
  static bool sm_hudArtLoaded;
  static bool sm_bDrawEnabled;
  static bool sm_bPauseHudEnabled;
  static bool sm_bNarrativeHudEnabled;

  CHeadsUpDisplay();
  // Releases the widgets' pointers; the layers delete every object.
  ~CHeadsUpDisplay();
  CHeadsUpDisplay(const CHeadsUpDisplay&) = delete;
  CHeadsUpDisplay& operator=(const CHeadsUpDisplay&) = delete;

  static void InitClass();
  // The global display goes, no display is active, the sprites are freed and the art
  // is read again next time.
  static void ShutdownClass();
  // Creates the global display (view 0).
  static void InitMPGlobalHUD();

  // Rebuilds the display for the view from the layout files (the art first, once).
  void Initialize(int viewIndex);
  // dt in frames: the crosshairs, the texts of the ammunition and the prompt, the
  // layers (main, upper, narrative) and the message lines run on.
  void Update(float dt);
  // The pause layer's update; the game loop calls it while the game is paused.
  void UpdatePauseHud(float dt);
  void Draw(float dt);
  void DrawPause(float dt);
  // The weapon's full-view overlay (a scope): the main layer goes to mode 2 and the
  // overlay's sprite is drawn round the pointer.
  void DrawWeaponOverlay();

  // Drawing returns only after as many enables as disables.
  static void SetDrawEnabled(bool enabled);
  static bool IsDrawEnabled() { return sm_bDrawEnabled; }
  static void SetNarrativeHudEnabled(bool enabled) { sm_bNarrativeHudEnabled = enabled; }
  static bool IsNarrativeHudEnabled() { return sm_bNarrativeHudEnabled; }
  // The drawing nest (the disables still to be matched).
  static int GetDrawDisableCount();

  // ---- sprites (static) ----
  // Loads the sprite resource of the name's CRC into the map unless it is there, with
  // the texture rectangle. The load type is not used.
  static void CreateSprite(const char* name, int loadType, float left, float top, float right, float bottom);
  // The element stored under the id, or the empty element.
  static hud::SpriteElement GetSprite(int id);
  // A rectangle in texels of the parent sprite, stored under the new name's CRC unless
  // that is there; nothing (with a message) when the parent is missing or has no size.
  static void AttachElement(int parentId, const char* name, int left, int top, int right, int bottom);
  // Frees every sprite and empties the map.
  static void ClearSprites();
  static int GetSpriteCount() { return static_cast<int>(sm_spriteMap.size()); }

  // The split-screen views the layout places objects in (viewport 0 the whole screen);
  // the game flow gives them when the screen's layouts are worked out.
  static void SetViewports(const CViewport* viewports, int count);

  // ---- layers and widgets ----
  HudManager& GetManager(Layer layer) { return m_managers[layer]; }
  HudManager& GetMainManager() { return m_managers[kMainLayer]; }
  HudManager& GetNarrativeManager() { return m_managers[kNarrativeLayer]; }
  TextMessageHandler& GetTextMessageHandler() { return m_textMessages; }
  HudVisibility& GetVisibility() { return m_visibility; }
  int GetViewIndex() const { return m_viewIndex; }
  // The avatar whose view this is (null for the global display until set).
  void SetPlayer(IAvatarContext* player) { m_pPlayer = player; }
  IAvatarContext* GetPlayer() const { return m_pPlayer; }

  void ReleaseSprites();
  void SetHitIndicator(hud::HitIndicator* widget) { m_pHitIndicator = widget; }
  void SetCommandIcons(hud::CommandIcon* widget) { m_pCommandIcons = widget; }
  void SetBuddyStatus(hud::BuddyStatus* widget) { m_pBuddyStatus = widget; }
  void SetStanceIndicator(hud::StanceIndicator* widget) { m_pStanceIndicator = widget; }
  void SetStopWatchTimer(hud::StopWatchTimer* widget) { m_pStopWatchTimer = widget; }
  void SetCompass(hud::Compass* widget) { m_pCompass = widget; }
  void SetDPadMenu(hud::DPadMenu* widget) { m_pDPadMenu = widget; }
  void SetObjectiveMeter(hud::ObjectiveMeter* widget) { m_pObjectiveMeter = widget; }
  void SetRallyMeter(hud::RallyMeter* widget) { m_pRallyMeter = widget; }
  hud::RallyMeter* GetRallyMeter() const { return m_pRallyMeter; }
  void SetDemoChargeMeter(hud::DemoChargeMeter* widget) { m_pDemoChargeMeter = widget; }
  void SetRankingDisplay(hud::HudRanking* widget) { m_pRanking = widget; }
  void SetSpecialTextObject(hud::HudSpecialTextObject* widget) { m_pSpecialText = widget; }
  void SetObjectivesOverlay(hud::HudObjectivesOverlay* widget) { m_pObjectivesOverlay = widget; }
  void SetNotificationText(hud::HudNotificationText* widget) { m_pNotificationText = widget; }
  void SetPauseMenu(hud::HudPauseMenu* widget) { m_pPauseMenu = widget; }
  void SetGrenadeIndicator(hud::GrenadeIndicator* widget) { m_pGrenadeIndicator = widget; }
  // Index 1 or 2 (the team); others are ignored.
  void SetBombTimer(int team, hud::HudBombTimer* timer);
  // Index 0 to 2; others are ignored.
  void SetAirStrikeBombTimer(int index, hud::HudBombTimer* timer);
  // Index 0 to 4; others are ignored.
  void AddInvasionObjectiveMeter(int index, hud::InvasionObjectiveMeter* meter);
  void AddDynamicCrosshair(hud::DynamicCrosshair* crosshair) { m_crosshairs.push_back(crosshair); }
  hud::HudBombTimerFactory& GetBombTimerFactory() { return m_bombTimerFactory; }

  hud::Compass* GetCompass() const { return m_pCompass; }
  hud::DPadMenu* GetDPadMenu() const { return m_pDPadMenu; }
  hud::GrenadeIndicator* GetGrenadeIndicator() const { return m_pGrenadeIndicator; }
  hud::HudObjectivesOverlay* GetObjectivesOverlay() const { return m_pObjectivesOverlay; }
  hud::HudSpecialTextObject* GetSpecialText() const { return m_pSpecialText; }
  hud::HudNotificationText* GetNotificationText() const { return m_pNotificationText; }
  hud::HudRanking* GetRankingDisplay() const { return m_pRanking; }
  hud::HudPauseMenu* GetPauseMenu() const { return m_pPauseMenu; }
  hud::StopWatchTimer* GetStopWatchTimer() const { return m_pStopWatchTimer; }
  hud::CommandIcon* GetCommandIcons() const { return m_pCommandIcons; }
  hud::StanceIndicator* GetStanceIndicator() const { return m_pStanceIndicator; }
  hud::ObjectiveMeter* GetObjectiveMeter() const { return m_pObjectiveMeter; }
  hud::HudBombTimer* GetBombTimer(int team) const;
  const std::vector<hud::DynamicCrosshair*>& GetCrosshairs() const { return m_crosshairs; }
  FontObject* GetOutOfAmmoText() const { return m_pOutOfAmmoText; }
  SpriteObject* GetFriendlyMarker() const { return m_pFriendlyMarker; }

  // The view's cinematic letterbox, its name tags and the modes' objective timer: the
  // display's own.
  hud::LetterBoxOverlay& GetLetterBox() { return m_letterBox; }
  const hud::HudAvatarInfo& GetAvatarInfo() const { return m_avatarInfo; }
  hud::HudBombTimer& GetObjectiveTimer() { return m_objectiveTimer; }
  // The pointer's cursor and its second one, the display's own objects: where the
  // view's pointer points (screen units; the second moved by the offsets).
  static constexpr float kSecondCursorOffsetX = -12.0f;
  static constexpr float kSecondCursorOffsetY = -6.5f;
  SpriteObject& GetCrosshair() { return m_pointerCursor; }
  SpriteObject& GetSecondCursor() { return m_secondCursor; }
  // The split layout of the screen the display belongs to: 1 and 2 two views above each
  // other, 3 and 4 side by side, 5 to 11 four views; any other code a single view.
  int32_t GetSplitLayout() const { return m_viewIndex; }

  // Hides (or shows) the main layer's sprite object of the id with its subtree: 0, or
  // -1 when there is no sprite object of the id.
  int HideSpriteObject(int id);
  int ShowSpriteObject(int id);
  // The aim mode: the command icons hide while aiming.
  void SetAimMode(bool aiming);
  bool IsAimMode() const { return m_aimMode; }
  // A hit from direction `index` (0 to 7) of the ring; others are ignored. The display
  // counts them and keeps the last; the hit indicator widget shows it.
  void NotifyHitIndicator(int index);
  int GetLastHitIndicator() const { return m_lastHitIndicator; }
  int GetNumHitIndicators() const { return m_hitIndicators; }

  // The text of the data getter of the key, in the display's buffer; null for a key
  // no getter has.
  const char* GetDataText(uint32_t key);
  // The data getters, each filling the buffer.
  const char* GetData_MedkitCount();
  const char* GetData_CombinedReserveAndClipCount();
  const char* GetData_GrenadeCount();
  const char* GetData_AmmoClipCount();
  const char* GetData_ReserveAmmoCount();
  const char* GetData_GetPlayerInfo();
  const char* GetData_GetWaveTimer();
  const char* GetData_GetLivesLeftText();
  const char* GetData_GetAlliedLivesLeft();
  const char* GetData_GetAxisLivesLeft();

  // ---- narrative texts of scripted sequences ----
  // The narrative text of the id, made afresh when the display has none; a text whose
  // object has gone (its fade cycle ended) gives up its place. Null for id 0, or when
  // kMaxNarrativeTexts texts are still showing.
  static constexpr int kMaxNarrativeTexts = 8;
  hud::NarrativeText* AddNarrativeText(uint32_t id);
  const hud::NarrativeText* GetNarrativeText(uint32_t id) const;
  static void SetNarrativeWords(hud::NarrativeText& text, const char* words);

 private:
  using DataGetter = const char* (CHeadsUpDisplay::*)();
  struct DataRow {
    uint32_t key;
    DataGetter getter;
  };
  static const DataRow sm_getDataMap[11];
  static std::map<int32_t, hud::SpriteElement> sm_spriteMap;

  void ReadLayoutFiles();
  void HideFixedObjects();
  void FindTextObjects();
  void UpdateCrosshairs();
  void UpdatePromptText();
  // Whether the player is out of ammunition (none in clip and reserve, no weapon
  // change pending).
  bool OutOfAmmo() const;
  bool AimingAtFriend() const;
  // The ammunition getters' "%d" or "- - -".
  const char* CountText(int count, int limit);

  IAvatarContext* m_pPlayer = nullptr;
  HudManager m_managers[kLayerCount];
  TextMessageHandler m_textMessages;
  FontObject* m_pOutOfAmmoText = nullptr;
  SpriteObject* m_pFriendlyMarker = nullptr;
  std::vector<hud::DynamicCrosshair*> m_crosshairs;
  hud::HitIndicator* m_pHitIndicator = nullptr;
  hud::CommandIcon* m_pCommandIcons = nullptr;
  hud::BuddyStatus* m_pBuddyStatus = nullptr;
  hud::Compass* m_pCompass = nullptr;
  hud::HudBombTimer* m_pBombTimers[kBombTimers] = {};
  hud::HudBombTimer* m_pAirStrikeBombTimers[kAirStrikeTimers] = {};
  hud::StanceIndicator* m_pStanceIndicator = nullptr;
  hud::StopWatchTimer* m_pStopWatchTimer = nullptr;
  hud::DPadMenu* m_pDPadMenu = nullptr;
  hud::ObjectiveMeter* m_pObjectiveMeter = nullptr;
  hud::InvasionObjectiveMeter* m_pInvasionMeters[kInvasionMeters] = {};
  hud::RallyMeter* m_pRallyMeter = nullptr;
  hud::DemoChargeMeter* m_pDemoChargeMeter = nullptr;
  hud::HudRanking* m_pRanking = nullptr;
  hud::HudSpecialTextObject* m_pSpecialText = nullptr;
  hud::GrenadeIndicator* m_pGrenadeIndicator = nullptr;
  hud::HudObjectivesOverlay* m_pObjectivesOverlay = nullptr;
  hud::HudNotificationText* m_pNotificationText = nullptr;
  hud::HudPauseMenu* m_pPauseMenu = nullptr;
  hud::HudBombTimerFactory m_bombTimerFactory;
  hud::HudAvatarInfo m_avatarInfo{static_cast<int>(kAvatarInfoId)};
  HudVisibility m_visibility;
  int m_viewIndex = 0;
  bool m_aimMode = false;
  bool m_bPauseHudUpdated = false;
  char m_tmp[kTmpBytes] = {};

  hud::LetterBoxOverlay m_letterBox;
  hud::HudBombTimer m_objectiveTimer;
  SpriteObject m_pointerCursor;
  SpriteObject m_secondCursor;
  int m_lastHitIndicator = -1;
  int m_hitIndicators = 0;
  hud::NarrativeText m_narrativeTexts[kMaxNarrativeTexts];
  int m_numNarrativeTexts = 0;
};
