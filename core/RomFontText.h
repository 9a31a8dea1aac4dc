#pragma once
// Text in the built-in font, drawn through the GPU for the disc-error screens: the
// font loaded into a buffer of its own, lines of text as textured quads, and the
// line layout of a screen of text (GCScreenText). Main thread, with the GPU set up.

#include <cstdint>

struct GXRenderModeObj;

namespace DiscServices {

// Loads the font (OSInitFont) into a buffer allocated for it ("drivecheck:711"). False
// when the buffer or the font cannot be had; nothing is drawn then.
// Reads the built-in font once; later calls reuse it until ReleaseRomFont.
bool InitRomFont();
void ReleaseRomFont();
// Sets the GPU up for font drawing on a width x height screen: pixel coordinates, the
// font sheet as the only colour, alpha blending.
void SetUpRomFontDrawing(uint32_t width, uint32_t height);
// Draws the text with the top of its first line at (x, y), in sixteenths of a pixel; a
// newline goes back to x one line lower.
void RFPuts(int32_t x, int32_t y, const char* text);
// The widest line of the text in pixels, rounded up.
int32_t GetRFTextWidth(const char* text);
void DrawMessage(int32_t width, int32_t y, const char* text);  // centred in width
void DrawMessageXY(int32_t x, int32_t y, const char* text);     // pixels

// Lines of text 36 pixels apart on a frame buffer.
class GCScreenText {
 public:
  static constexpr int kLineHeight = 36;

  void SetRenderModeObj(const GXRenderModeObj* mode);
  void SetCurrLine(int line);                 // clamped to 0 .. number of lines
  int DetermineFirstLine(int count) const;    // the line that centres `count` lines
  // Draws the text centred at the current line and moves to the next line.
  void WriteLine(const char* text, int justification);

  int NumberOfLines() const { return m_lines; }
  int CurrentLine() const { return m_current; }
  int TopMargin() const { return m_margin; }

 private:
  const GXRenderModeObj* m_mode = nullptr;
  int m_lines = 0;
  int m_current = 0;
  int m_margin = 0;
};

}  // namespace DiscServices
