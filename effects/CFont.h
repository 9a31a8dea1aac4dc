#pragma once
// Text in screen space with one font of the bitmap font library (gfxlib/Font.h). A
// CFont keeps its own colour, scale and height and puts them on the library font each
// time it measures or draws, so fonts sharing one library font do not change each
// other; it snaps the drawing position to whole pixels of the 2D layer on request and
// moves it by a justification. Fonts made from the same loaded font data share one
// library font through a reference-counted table of 32 handles; a 33rd distinct font data gets the library's
// standard font and a message. FontHandler (FontHandler.h) collects the level's
// "FontType" records. Main thread only.

#include <cstdint>

#include "core/ClassAllocation.h"
#include "render/CColor.h"

class CScreen;
struct FONT;

namespace CFontModule {
// What each CFont keeps of its own on a shared library font.
struct Look {
  uint32_t colour = 0xFFFFFFFFu;  // 0xRRGGBBAA, alpha as stored
  float height = 0.0f;
  float scaleX = 1.0f;
  float scaleY = 1.0f;
};
}  // namespace CFontModule

class CFont {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  // Justification flags. Centring wins over the edge on its axis; 0 places the text
  // by the library's own origin.
  static constexpr uint32_t kJustifyRight = 0x1;
  static constexpr uint32_t kJustifyCentreX = 0x2;
  static constexpr uint32_t kJustifyBottom = 0x4;
  static constexpr uint32_t kJustifyCentreY = 0x8;

  // Over loaded font data (a font file FONT_check accepted, owned by the caller).
  explicit CFont(char* fontData);
  // Releases the shared handle unless it is the standard font.
  ~CFont();
  CFont(const CFont&) = delete;
  CFont& operator=(const CFont&) = delete;

  // Linear filtering, no depth writes; clears justification and snaps; sets the origin
  // flag from a measurement of "ABC".
  void Init();

  // Once at start-up: the font handler, the screen, the console font driver and the
  // standard font; then handles can be made.
  static void InitClass(CScreen* screen);
  // The font handler's level steps.
  static void Startup();
  static void Reset();
  static void Shutdown();
  static void SetScreen(CScreen* screen);

  // The shared handle of the font data: null before InitClass or when the library makes
  // no font of it (no entry then); the standard font when the table is full.
  static FONT* CreateHandle(char* fontData);
  // Drops one reference; the last destroys the library font. Unknown handles are
  // ignored.
  static void DestroyHandle(FONT* handle);

  // A colour word 0xRRGGBBAA. Alpha 0..127 is stored doubled, 128 and above as 255.
  void SetColor(unsigned int rgba);
  void SetColor(CColor colour);
  // The stored colour (alpha as stored).
  CColor GetColor() const;
  // The depth is always 0: the text is drawn without depth writes, over the scene.
  void SetDepth(unsigned int ignored);
  void GetScale(float& x, float& y) const;
  void SetScale(float x, float y);
  void SetHeight(float height);
  float GetHeight() const;
  void SetJustification(unsigned int flags) { m_justification = flags; }
  unsigned int GetJustification() const { return m_justification; }
  void SetVerticalSnap(bool snap) { m_verticalSnap = snap; }
  void SetHorizontalSnap(bool snap) { m_horizontalSnap = snap; }
  bool GetVerticalSnap() const { return m_verticalSnap; }
  bool GetHorizontalSnap() const { return m_horizontalSnap; }
  // The library font's two line-height bytes (a new line advances by their sum): the
  // first, and the second, the font's descent, which the HUD reads and sets. The font
  // is shared: setting it changes every text in the font. 0 without a handle.
  uint8_t GetLineHeightByte(int index) const;
  uint8_t GetDescent() const { return GetLineHeightByte(1); }
  void SetDescent(uint8_t descent);
  // Read by the HUD's font manager to pick which of the font's vertical metrics it uses.
  bool GetOriginFlag() const { return m_originFlag; }
  FONT* GetHandle() const { return m_handle; }

  // A zero-terminated UTF-16 text at (x, y): snapped, then justified.
  void DrawTextW(float x, float y, const unsigned short* text);
  // The text's width and height.
  void GetRenderedSizeW(const unsigned short* text, float& width, float& height) const;
  // Moves (x, y) by the justification of the text's size.
  void ComputeJustificationW(float& x, float& y, const unsigned short* text) const;

 private:
  // Puts this font's look on the shared library font before it measures or draws.
  void ApplyLook() const;

  FONT* m_handle = nullptr;
  CFontModule::Look m_look;
  bool m_verticalSnap = false;
  bool m_horizontalSnap = false;
  bool m_originFlag = false;
  uint32_t m_justification = 0;
};

// The module state shared by every font.
namespace CFontModule {
constexpr int kMaxFontRefs = 32;
struct FontRef {
  FONT* handle = nullptr;
  const char* fontData = nullptr;  // the key: the address of the loaded file
  int32_t refCount = 0;
  Look look;  // the font data's own, as created: each new CFont on it starts from it
};
extern bool g_bReady;
extern FontRef s_fontRefs[kMaxFontRefs];
extern int s_fontRefsCount;
extern CScreen* g_pScreen;
}  // namespace CFontModule
