/*
 * Draws text by turning each character of the ROM font into one textured quad, with pen positions
 * counted in sixteenths of a pixel. InitRomFont must succeed and SetUpRomFontDrawing must run
 * before anything is drawn. Message calls then measure the text, convert pixels to sixteenths and
 * end in RFPuts, which binds font sheets as needed. GCScreenText adds a row cursor on top of this.
 */
#include "core/RomFontText.h"

#include <algorithm>

#include "core/VOP.h"
#include "platform/gx/GX.h"
#include "platform/os/OSFont.h"
#include "platform/vi/RenderMode.h"

namespace DiscServices {

namespace {

// Added to the pen after each character, so a 20-pixel glyph advances it by 320 - 16 = 304
// sixteenths, or 19 pixels.
constexpr int32_t kLetterSpacing = -16;  // sixteenths of a pixel
constexpr GXVtxFmt kFontFormat = GX_VTXFMT7;

OSFontHeader* g_fontBuffer = nullptr;
bool g_fontLoaded = false;  // the font file was read and checked into g_fontBuffer
// Sheet last loaded into GX_TEXMAP0, compared by address only. It must be cleared whenever the
// buffer contents or the GPU state may have changed, or BindSheet would skip a load that is
// needed.
const void* g_boundSheet = nullptr;
int32_t g_lineHeight = 0;  // sixteenths of a pixel

void BindSheet(void* sheet, const OSFontMetrics& m) {
  if (sheet == g_boundSheet) return;
  GXTexObj object;
  GXInitTexObj(&object, sheet, m.sheetWidth, m.sheetHeight, GX_TF_I4, GX_CLAMP, GX_CLAMP, false);
  GXInitTexObjLOD(&object, GX_NEAR, GX_NEAR, 0, 0, 0, false, false, GX_ANISO_1);
  GXLoadTexObj(&object, GX_TEXMAP0);
  // Vertices carry whole texels, and this matrix scales them to the 0..1 range: s = 128 on a
  // 512-wide sheet becomes 0.25.
  const Mtx toTexture = {{1.0f / m.sheetWidth, 0, 0, 0}, {0, 1.0f / m.sheetHeight, 0, 0}, {0, 0, 1, 0}};
  GXLoadTexMtxImm(toTexture, GX_TEXMTX0, GX_MTX2x4);
  g_boundSheet = sheet;
}

// One character cell: the quad at (x, y) sixteenths, `width` x cell height pixels,
// from the sheet texel (s, t).
void DrawFontChar(int32_t x, int32_t y, int32_t width, int32_t height, int32_t s, int32_t t) {
  const int32_t x1 = x + width * 16, y1 = y + height * 16;
  GXBegin(GX_QUADS, kFontFormat, 4);
  // Position comes before texture coordinate, matching the descriptor set in SetUpRomFontDrawing.
  // Positions must fit a signed 16-bit value, which limits them to just under 2048 pixels.
  const int32_t corners[4][4] = {{x, y, s, t}, {x1, y, s + width, t}, {x1, y1, s + width, t + height},
                                 {x, y1, s, t + height}};
  for (const auto& c : corners) {
    GXWriteU16(static_cast<uint16_t>(static_cast<int16_t>(c[0])));
    GXWriteU16(static_cast<uint16_t>(static_cast<int16_t>(c[1])));
    GXWriteU16(static_cast<uint16_t>(c[2]));
    GXWriteU16(static_cast<uint16_t>(c[3]));
  }
  GXEnd();
}

}  // namespace

bool InitRomFont() {
  if (g_fontBuffer != nullptr && g_fontLoaded) return true;  // already read for this episode
  if (g_fontBuffer == nullptr) {
    g_fontBuffer = static_cast<OSFontHeader*>(
        VOP_allocalign("drivecheck:711", static_cast<int32_t>(OS_FONT_BUFFER_SIZE), 32, 0));
    if (g_fontBuffer == nullptr) return false;
  }
  g_boundSheet = nullptr;
  // On failure the buffer is released again, so RFPuts finds it null and draws nothing.
  if (!OSInitFont(g_fontBuffer)) {
    ReleaseRomFont();
    return false;
  }
  g_lineHeight = 16 * OSGetFontMetrics()->cellHeight;
  g_fontLoaded = true;
  return true;
}

void ReleaseRomFont() {
  VOP_free(g_fontBuffer);
  g_fontBuffer = nullptr;
  g_fontLoaded = false;
  g_boundSheet = nullptr;
}

void SetUpRomFontDrawing(uint32_t width, uint32_t height) {
  GXSetViewport(0, 0, static_cast<float>(width), static_cast<float>(height), 0, 1);
  GXSetScissor(0, 0, width, height);
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  // Maps pixels to clip space with y pointing down: at width 640, x = 0 gives -1 and x = 640 gives
  // 1, while y = 0 gives the top edge.
  const Mtx44 pixels = {{2.0f / w, 0, 0, -1}, {0, -2.0f / h, 0, 1}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  GXSetProjection(pixels, GX_ORTHOGRAPHIC);
  const Mtx identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  GXLoadPosMtxImm(identity, GX_PNMTX0);
  GXSetCurrentMtx(GX_PNMTX0);
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
  // Four fraction bits make the hardware divide by 16, so a written 24 lands at pixel 1.5.
  GXSetVtxAttrFmt(kFontFormat, GX_VA_POS, GX_POS_XY, GX_S16, 4);  // sixteenths
  GXSetVtxAttrFmt(kFontFormat, GX_VA_TEX0, GX_TEX_ST, GX_U16, 0);  // sheet texels
  GXSetNumChans(0);
  GXSetNumTexGens(1);
  GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX0);
  GXSetNumTevStages(1);
  GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
  GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
  // An I4 texel supplies its intensity as alpha too, so glyph shading also drives the blend below.
  GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA);
  GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, true, GX_TEVPREV);
  GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, true, GX_TEVPREV);
  GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_COPY);
  GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
  GXSetZMode(false, GX_ALWAYS, false);
  GXSetCullMode(GX_CULL_NONE);
  GXSetColorUpdate(true);
  // Other drawing may have replaced the texture or matrix, so the next character must bind its
  // sheet again.
  g_boundSheet = nullptr;
}

void RFPuts(int32_t x, int32_t y, const char* text) {
  const OSFontMetrics* m = OSGetFontMetrics();
  if (g_fontBuffer == nullptr || m == nullptr || text == nullptr) return;
  int32_t penX = x;
  while (*text != 0) {
    if (*text == '\n') {
      penX = x;
      y += g_lineHeight;
      ++text;
      continue;
    }
    void* sheet = nullptr;
    int32_t s = 0, t = 0, width = 0;
    // Returns the position after the character consumed, which is what moves the loop forward.
    text = OSGetFontTexture(text, &sheet, &s, &t, &width);
    if (sheet == nullptr) return;
    BindSheet(sheet, *m);
    DrawFontChar(penX, y, width, m->cellHeight, s, t);
    penX += width * 16 + kLetterSpacing;
  }
}

int32_t GetRFTextWidth(const char* text) {
  if (OSGetFontMetrics() == nullptr || text == nullptr) return 0;
  int32_t widest = 0, line = 0;
  while (*text != 0) {
    if (*text == '\n') {
      line = 0;
      ++text;
      continue;
    }
    int32_t width = 0;
    text = OSGetFontTexture(text, nullptr, nullptr, nullptr, &width);
    // Uses the same advance as RFPuts, so measured and drawn widths stay in step.
    line += width * 16 + kLetterSpacing;
    widest = std::max(widest, line);
  }
  return (widest + 15) / 16;
}

void DrawMessage(int32_t width, int32_t y, const char* text) {
  // Newlines do not centre separately: the widest line sets the left edge shared by them all.
  DrawMessageXY((width - GetRFTextWidth(text)) / 2, y, text);
}

void DrawMessageXY(int32_t x, int32_t y, const char* text) { RFPuts(x * 16, y * 16, text); }

void GCScreenText::SetRenderModeObj(const GXRenderModeObj* mode) {
  m_mode = mode;
  // A height of 480 gives 13 rows with 12 pixels left over, hence a top margin of 6.
  m_lines = mode->efbHeight / kLineHeight;
  m_margin = (mode->efbHeight % kLineHeight) / 2;
  m_current = 0;
}

// The upper bound is one past the last row, where the cursor rests once the screen is full.
void GCScreenText::SetCurrLine(int line) { m_current = std::clamp(line, 0, m_lines); }

// Three lines on 13 rows start at row 5. A count above the row total can give a negative result,
// which SetCurrLine clamps to 0.
int GCScreenText::DetermineFirstLine(int count) const { return (m_lines - count) / 2; }

void GCScreenText::WriteLine(const char* text, int) {
  if (m_mode != nullptr && text != nullptr && *text != 0)
    DrawMessage(m_mode->fbWidth, m_current * kLineHeight + m_margin, text);
  // Advances even for null or empty text, which leaves a blank row, and by one row only when the
  // text contains newlines.
  SetCurrLine(m_current + 1);
}

}  // namespace DiscServices
