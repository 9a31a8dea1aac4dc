#pragma once
// The base of every element of a heads-up display: sprites, texts, rich texts, meters
// and every widget derive from it. An object has an id (the CRC-32 of its name), a
// colour, a size in HUD design units (a 640 x 448 screen, scaled by
// CScreen::m_sWidthScale and m_sHeightScale), an optional parent and an ordered list of
// children, and works its screen position out itself from alignment flags, against its
// parent or against the player's view. Positions are relative to the view's origin,
// which the object records and drawables add when they draw. Two alpha animations run
// on it: a blinking (or one-shot) fade and a four-phase fade cycle.
//
// Every object belongs to the HudManager it was added to; parent and child links do
// not own. Times are in the unit of the time step given to Update (frames of 1/59.94 s
// in the game loop). Main thread.

#include <cstdint>
#include <vector>

#include "core/CVector3.h"
#include "core/ClassAllocation.h"
#include "render/CColor.h"

class CViewport;
class FontObject;
class IAvatarContext;
class RichTextObject;
class SpriteObject;

class HudObject {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  // The stored kind; every HUD element passes kHudElement.
  enum eHudType : int32_t { kHudElement = 1 };
  // SetVisibility's reach: the whole subtree, or the object alone.
  enum childrenOption : int32_t { kWithChildren = 0, kThisOnly = 1 };

  // Placement against the parent (m_parentAlignFlags); sh, sw the object's size and
  // ph, pw the parent's, in screen units. Vertical, first set wins:
  static constexpr uint32_t kParentVCentre = 0x2;   // py + ph/2 - sh/2
  static constexpr uint32_t kParentAbove = 0x1;     // py - sh
  static constexpr uint32_t kParentBelow = 0x4;     // py + ph
  static constexpr uint32_t kParentTopIn = 0x8;     // py
  static constexpr uint32_t kParentBottomIn = 0x10;  // py + ph - sh
  // Horizontal, first set wins:
  static constexpr uint32_t kParentHCentre = 0x40;   // px - sw/2 + pw/2
  static constexpr uint32_t kParentLeftOf = 0x20;    // px - sw
  static constexpr uint32_t kParentRightOf = 0x80;   // px + pw
  static constexpr uint32_t kParentLeftIn = 0x100;   // px
  static constexpr uint32_t kParentRightIn = 0x200;  // px + pw - sw

  // Placement against the view (m_screenAlignFlags); dx, dy the 2D layer's safe
  // displacements. Vertical, first set wins:
  static constexpr uint32_t kScreenVCentre = 0x4;  // vh/2 - sh/2
  static constexpr uint32_t kScreenTop = 0x1;      // dy
  static constexpr uint32_t kScreenBottom = 0x2;   // vh - sh, less dy inside the safe edge
  // Horizontal, first set wins:
  static constexpr uint32_t kScreenHCentre = 0x20;  // vw/2 - sw/2
  static constexpr uint32_t kScreenLeft = 0x8;      // dx
  static constexpr uint32_t kScreenRight = 0x10;    // vw - sw, less dx inside the safe edge

  // (CRC id, kind): grey (192, 192, 192, 255), 64 x 64 design units, visible, no
  // parent, no children, no flags.
  HudObject(int crc, eHudType type);
  // Empties the child list; the children are not destroyed.
  virtual ~HudObject();
  HudObject(const HudObject&) = delete;
  HudObject& operator=(const HudObject&) = delete;

  // The layout and fade step when the object changed, then every child's Update. The
  // avatar may be null (the view is then viewport 0). Every derived class calls it.
  virtual void Update(float dt, IAvatarContext* avatar) = 0;
  // Draws the children in list order while the object is visible (each child tests its
  // own visibility). Every derived class calls it.
  virtual void Draw() = 0;
  // Passes the event and its argument words to every child in order.
  virtual void SendEvent(int event, void** arguments);
  virtual void AdjustForVertSafeArea(bool adjust) { m_bAdjustVertSafeArea = adjust; }
  virtual void AdjustForHorizSafeArea(bool adjust) { m_bAdjustHorizSafeArea = adjust; }
  virtual void AdjustForSafeArea(bool adjust);
  virtual FontObject* AsFontObject() { return nullptr; }
  virtual SpriteObject* AsSpriteObject() { return nullptr; }
  virtual RichTextObject* AsRichTextObject() { return nullptr; }

  // Visible or not, marked changed; option kWithChildren does the same to the whole
  // subtree.
  void SetVisibility(bool visible, childrenOption option);
  // Whole design units; marked changed.
  void SetSize(int width, int height);
  // A blinking fade: ramps of `period` down to nothing and up again, `count` falling
  // ramps (-1: until StopFade), starting at the next layout step; the object then
  // hides with its alpha back. The period of the running fade changes nothing.
  void StartBlinkingFade(float period, int count);
  // One fall of the alpha from full to nothing over `time`, then the object hides with
  // its alpha back; with the running fade's period that fade ends after its fall.
  void StartOneShotFade(float time);
  // A running fade ends with its alpha back; the visibility stays.
  void StopFade();
  // (fade-in, hold, fade-out, off): the object and its subtree show and the alpha runs
  // through the phases from the alpha it has now; after the cycle they hide.
  void StartFadeCycle(float fadeIn, float hold, float fadeOut, float off);
  // The cycle ends at once and the object and its subtree hide.
  void StopFadeCycle();

  // The whole tree's drawables learn the view rectangle the layout uses (screen units);
  // set by the heads-up display (the table of the split-screen views, viewport 0 the
  // full screen). Without one the view is the whole screen.
  static void SetViewports(const CViewport* viewports, int count);
  // The rectangle of view `index` (screen units); the whole screen for a view the
  // table lacks.
  static void GetView(int index, float& left, float& top, float& width, float& height);

  // ---- fields, in the order the design lists them ----
  HudObject* m_pParent = nullptr;        // set and cleared only by HudManager::Link
  std::vector<HudObject*> m_children;    // drawing and update order; not owned
  CVector3 m_offset{0.0f, 0.0f, 0.0f};   // design units added after alignment (x right, y down)
  CVector3 m_position{0.0f, 0.0f, 0.0f};  // top left, screen units, relative to the view origin
  float m_rotation = 0.0f;                // radians, for drawables
  float m_worldRotation = 0.0f;
  CColor m_color{192, 192, 192, 255};  // the fades write the alpha
  float m_width = 64.0f;               // design units
  float m_height = 64.0f;
  int32_t m_crc;                         // the id: ZQ::CRC32::CalcString of the name
  uint32_t m_parentAlignFlags = 0;
  uint32_t m_screenAlignFlags = 0;
  bool m_bFading = false;
  bool m_bFadeStartPending = false;
  bool m_bFadeRepeat = false;  // false: the fade ends after its next falling ramp
  float m_fFadeTime = 0.0f;     // into the current down-and-up period
  float m_fFadePeriod = 0.0f;   // one ramp; also the identity of the running fade
  int32_t m_blinkCount = -1;    // falling ramps still to run; -1 without end
  bool m_bFadeRising = true;
  uint8_t m_savedAlpha = 255;
  bool m_bVisible = true;
  bool m_bChanged = false;  // the layout and fade step runs at the next update
  float m_viewLeft = 0.0f;  // the view of the last layout step, screen units
  float m_viewTop = 0.0f;
  float m_viewWidth = 0.0f;
  float m_viewHeight = 0.0f;
  bool m_bAdjustVertSafeArea = false;
  bool m_bAdjustHorizSafeArea = false;
  bool m_bFadeCycleActive = false;
  float m_fadeCyclePhase[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // fade-in, hold, fade-out, off
  float m_fFadeCycleLength = 0.0f;
  float m_fFadeCycleTime = 0.0f;
  bool m_bDeleteWhenFaded = false;  // the manager deletes it once no cycle runs
  eHudType m_type;

 private:
  // The base update's first part: the view, the placement and the fades. False when a
  // one-shot fade ended and hid the object (its children are not updated then).
  bool LayoutAndFade(float dt, IAvatarContext* avatar);
  void ChooseView(IAvatarContext* avatar);
  void PlaceAgainstParent(float width, float height);
  void PlaceAgainstView(float width, float height);
  void StepFade(float dt);
  void StepFadeCycle(float dt);
};
