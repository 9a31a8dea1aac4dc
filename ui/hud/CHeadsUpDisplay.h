#pragma once
// The heads-up display, one per player view. Main thread.
//
// The HUD has no art or layout: a display keeps whether it may draw, its grenade
// indicator's list, its compass's beads, its objective lines and objective timer, its
// aim mode, the ammunition display it shows, where its crosshair is, its message
// lines, its d-pad menu and the objects of its main layer by id (their visibility and
// fades; the layout makes none), and draws nothing. The player's update runs his view's display each frame. No display is the
// active one until a player's update makes its view's the active one.

#include <cstdint>

#include "ui/hud/Compass.h"
#include "ui/hud/DPadMenu.h"
#include "ui/hud/GrenadeIndicator.h"
#include "ui/hud/HudBombTimer.h"
#include "ui/hud/HudObjectivesOverlay.h"
#include "ui/hud/HudManager.h"
#include "ui/hud/HudObject.h"
#include "ui/hud/HudSpecialTextObject.h"
#include "ui/hud/TextMessageHandler.h"
#include "ui/hud/LetterBoxOverlay.h"

// A text a scripted sequence fades in and out on a display's narrative layer, keyed by
// the CRC-32 of the sequence's text: the layer's HUD object of the same id places it
// and runs its fade. Without art the text keeps what it shows and the font it asks for.
namespace hud {

struct NarrativeText {
  // Rich texts lay inline icons of this size beside their words; plain texts keep this
  // descent below their line.
  static constexpr int32_t kRichIconSize = 24;
  static constexpr int32_t kPlainFontDescent = 10;

  static constexpr int kTextBytes = 64;  // with the terminating zero; a longer text is cut

  uint32_t id = 0;
  char text[kTextBytes] = {};
  bool rich = false;      // a single line with inline icons, rather than plain text
  uint32_t fontType = 0;  // CRC-32 of the font's name
  int32_t fontSize = 0;
  uint32_t alignment = 0;  // horizontal and vertical alignment flags OR-ed
};

}  // namespace hud

class CHeadsUpDisplay {
 public:
  static void InitClass();
  static void ShutdownClass();
  // The active display; null when there is none.
  static CHeadsUpDisplay* sm_pActiveHUD;

  CHeadsUpDisplay() = default;
  // A display that goes stops being the active one.
  ~CHeadsUpDisplay();
  CHeadsUpDisplay(const CHeadsUpDisplay&) = delete;
  CHeadsUpDisplay& operator=(const CHeadsUpDisplay&) = delete;

  // (Re)builds the display for view `viewIndex`: its layers' objects are forgotten and
  // its widgets find their objects in the layout.
  void Initialize(int viewIndex);
  // dt in ticks: the main and narrative layers' fades, the widgets, the compass's flashes and the
  // message lines run on.
  void Update(float dt);
  void UpdatePauseHud(float dt);
  void Draw(float dt);
  void DrawPause(float dt);
  void SetDrawEnabled(bool enabled) { m_drawEnabled = enabled; }
  bool IsDrawEnabled() const { return m_drawEnabled; }
  // The view's cinematic letterbox.
  hud::LetterBoxOverlay& GetLetterBox() { return m_letterBox; }
  // The display shared by the views of a split screen.
  void InitMPGlobalHUD();
  hud::GrenadeIndicator& GetGrenadeIndicator() { return m_grenadeIndicator; }
  // Aim mode: the scope's view while the player aims through it.
  void SetAimMode(bool on) { m_aimMode = on; }
  bool IsAimMode() const { return m_aimMode; }
  // The ammunition display: 0 a gun's, 1 a mounted gun's, 2 grenades.
  void SetWeaponStatsKind(int kind) { m_weaponStatsKind = kind; }
  int GetWeaponStatsKind() const { return m_weaponStatsKind; }
  // The "crosshair" object: where the view's pointer points (screen units).
  hud::HudObject& GetCrosshair() { return m_crosshair; }
  // The pointer's second cursor, placed at the crosshair moved by the offsets.
  static constexpr float kSecondCursorOffsetX = -12.0f;
  static constexpr float kSecondCursorOffsetY = -6.5f;
  hud::HudObject& GetSecondCursor() { return m_secondCursor; }
  hud::Compass* GetCompass() { return &m_compass; }
  // The mission's objective lines and the multiplayer modes' objective timer.
  hud::HudObjectivesOverlay& GetObjectivesOverlay() { return m_objectivesOverlay; }
  hud::HudBombTimer& GetObjectiveTimer() { return m_objectiveTimer; }
  // The multiplayer d-pad communication menu.
  hud::DPadMenu& GetDPadMenu() { return m_dpadMenu; }
  // The layout's text objects by id: a layout's reader registers those it places
  // (false when the display holds kMaxFontObjects already); the layout of a display
  // without art has none, and GetFontObject answers null for an id it lacks.
  static constexpr int kMaxFontObjects = 16;
  bool AddFontObject(uint32_t id, hud::FontObject* object);
  hud::FontObject* GetFontObject(uint32_t id) const;
  // The split layout of the screen the display belongs to: 1 and 2 two views above each
  // other, 3 and 4 side by side, 5 to 11 four views; any other code a single view.
  int32_t GetSplitLayout() const { return m_splitLayout; }
  void SetSplitLayout(int32_t layout) { m_splitLayout = layout; }
  // Lights hit indicator `index` (0 to 7) of the ring laid out on the world axes;
  // other indices are ignored. The ring is not drawn: the display keeps the last
  // indicator lit (-1 before the first) and a count.
  void NotifyHitIndicator(int index);
  int GetLastHitIndicator() const { return m_lastHitIndicator; }
  int GetNumHitIndicators() const { return m_hitIndicators; }
  // The layer of the layout's objects that game code finds by id.
  HudManager& GetMainManager() { return m_mainManager; }
  // The layer of the narrative objects scripted sequences show: the black-out panel the
  // layout places there (hidden until a sequence shows it) and the sequences' fading
  // texts. Switched on when a sequence shows something on it.
  static constexpr uint32_t kBlackOutPanelId = 0xC26848B4;
  HudManager& GetNarrativeManager() { return m_narrativeManager; }
  void SetNarrativeHudEnabled(bool enabled) { m_narrativeHudEnabled = enabled; }
  bool IsNarrativeHudEnabled() const { return m_narrativeHudEnabled; }
  // The narrative text of the id and its object on the narrative layer, both made
  // afresh when the display has none. A text whose object's fade cycle has ended gives
  // up its place, and its object, to the new one. Null for id 0, or when all
  // kMaxNarrativeTexts texts are still showing or the layer has no room for the object.
  static constexpr int kMaxNarrativeTexts = 8;
  hud::NarrativeText* AddNarrativeText(uint32_t id);
  const hud::NarrativeText* GetNarrativeText(uint32_t id) const;
  // The text the narrative text of the id shows (null shows the empty text).
  static void SetNarrativeWords(hud::NarrativeText& text, const char* words);
  // The view's message lines and its notice.
  TextMessageHandler& GetTextMessageHandler() { return m_textMessages; }
  hud::HudSpecialTextObject& GetSpecialText() { return m_specialText; }
  // Shows or hides the layout's sprite object of the id with its subtree: 0 when
  // done, -1 when the layout has no sprite object of the id (the layout of a display
  // without art has none).
  int ShowSpriteObject(uint32_t id);
  int HideSpriteObject(uint32_t id);

 private:
  hud::NarrativeText* ShownNarrativeTextToReuse(uint32_t id);
  bool m_drawEnabled = true;
  bool m_aimMode = false;
  int m_weaponStatsKind = 0;
  hud::HudObject m_crosshair;
  hud::HudObject m_secondCursor;
  HudManager m_mainManager;
  HudManager m_narrativeManager;
  bool m_narrativeHudEnabled = false;
  hud::NarrativeText m_narrativeTexts[kMaxNarrativeTexts];
  int m_numNarrativeTexts = 0;
  int32_t m_splitLayout = 0;
  hud::GrenadeIndicator m_grenadeIndicator;
  hud::Compass m_compass;
  hud::HudObjectivesOverlay m_objectivesOverlay;
  hud::HudBombTimer m_objectiveTimer;
  int m_lastHitIndicator = -1;
  int m_hitIndicators = 0;
  TextMessageHandler m_textMessages;
  hud::HudSpecialTextObject m_specialText;
  hud::LetterBoxOverlay m_letterBox;
  hud::DPadMenu m_dpadMenu;
  struct LayoutFont {
    uint32_t id = 0;
    hud::FontObject* object = nullptr;
  };
  LayoutFont m_fontObjects[kMaxFontObjects];
  int m_numFontObjects = 0;
};
