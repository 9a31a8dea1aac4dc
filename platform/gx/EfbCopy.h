#pragma once
// Copies out of the embedded frame buffer: the display copy into the external frame
// buffer (the picture the video interface shows, Y Cb Y Cr 4:2:2 in console memory)
// and the texture copy into a texture's tiled image, each optionally clearing the
// copied rectangle afterwards. Both run the copy filter (seven vertical taps); the
// display copy adds gamma and vertical scaling, the texture copy a 2x2 box filter.
//
// GX.md in this folder ("Copies") gives the conversions and every behaviour decided
// here.
//
// Threads: an EfbCopy belongs to the GPU's thread, like the buffer it reads; nothing
// in it is locked. Refusal reports may come from any thread. With a part runner, the
// copies' lines and a copy's clear are spread over the runner's threads, each
// part its own lines or rows, with the same bytes as one thread.

#include <cstdint>
#include <functional>

#include "platform/gx/Color8.h"
#include "platform/gx/EmbeddedFrameBuffer.h"
#include "platform/gx/TextureFormats.h"

namespace kestrel::gx {

// Texture copy formats, numbered as the GPU numbers them. The first seven are the
// texture formats of the same number; the rest exist only as copy targets and are
// read back as the texture format CopyFormatLayout names.
enum class CopyFormat : uint8_t {
  I4 = 0,
  I8 = 1,
  IA4 = 2,
  IA8 = 3,
  RGB565 = 4,
  RGB5A3 = 5,
  RGBA8 = 6,
  Z24X8 = 0x16,  // depth: 0xFF, then the 24 bits high byte first, in the RGBA8 layout
  R4 = 0x20,
  RA4 = 0x22,
  RA8 = 0x23,
  A8 = 0x27,
  R8 = 0x28,
  G8 = 0x29,
  B8 = 0x2A,
  RG8 = 0x2B,
  GB8 = 0x2C,
};

bool IsCopyFormat(uint32_t value);
// The texture format whose tiles a copy format fills (and which reads it back).
TextureFormat CopyFormatLayout(CopyFormat format);

// Display-copy gamma codes.
enum class CopyGamma : uint8_t { Gamma1_0 = 0, Gamma1_7 = 1, Gamma2_2 = 2 };

// The copy filter's seven taps in 1/64: without multisampling, taps 0-1 weigh the
// row above, 2-4 the row itself and 5-6 the row below (GX.md).
inline constexpr int kCopyFilterTaps = 7;
// The taps "vertical filtering off" stands for: the row itself, whole.
inline constexpr uint8_t kPassThroughCopyFilter[kCopyFilterTaps] = {0, 0, 21, 22, 21, 0, 0};

struct YCbCr {
  uint8_t y = 0;
  uint8_t cb = 0;
  uint8_t cr = 0;
  friend bool operator==(const YCbCr&, const YCbCr&) = default;
};

// Studio-range conversion of one pixel (GX.md gives the matrix); black is (16, 128, 128).
YCbCr RgbToYCbCr(Color8 color);
// A line of pixels (an even count) as the display copy writes it: per pair Y0 Cb Y1 Cr,
// Cb and Cr the pair's means of RgbToYCbCr, rounded half up.
void LineToYCbCr(const Color8* line, uint32_t columns, uint8_t* out);
// The intensity a copy to I4, I8, IA4 or IA8 stores: full-range luma.
uint8_t CopyIntensity(Color8 color);

// The vertical scale that turns efbHeight source lines into exactly xfbHeight
// destination lines (1.0 when they are equal; xfbHeight below efbHeight gives 1.0).
float GetYScaleFactor(uint16_t efbHeight, uint16_t xfbHeight);
// The source step per destination line, in 1/256 lines, for a scale (1 to 256).
uint32_t YScaleStep(float scale);
// Destination lines a source of `sourceHeight` lines gives at `step`.
uint32_t ScaledLineCount(uint32_t sourceHeight, uint32_t step);

class EfbCopy {
 public:
  struct Rect {
    uint16_t left = 0;
    uint16_t top = 0;
    uint16_t width = 0;
    uint16_t height = 0;
  };

  explicit EfbCopy(EmbeddedFrameBuffer& buffer) : m_buffer(buffer) {}

  // Work split in `parts` parts: job(part, parts) for each part.
  using PartJob = std::function<void(uint32_t part, uint32_t parts)>;
  // Runs a job's parts (on any threads, each once) and returns when all are done.
  using PartRunner = std::function<void(const PartJob& job)>;
  // The runner the copies use (empty: every job in one part on this thread).
  void SetPartRunner(PartRunner runner) { m_runParts = std::move(runner); }

  // What a clearing copy writes into the copied rectangle.
  void SetCopyClear(Color8 color, uint32_t depth);
  // The sample pattern is kept for the GX state; Kestrel draws single-sampled.
  // `verticalFilter` false uses kPassThroughCopyFilter whatever `taps` says.
  void SetCopyFilter(bool antiAliased, const uint8_t samplePattern[12][2], bool verticalFilter,
                     const uint8_t taps[kCopyFilterTaps]);

  void SetDisplayCopySource(uint16_t left, uint16_t top, uint16_t width, uint16_t height);
  // The external frame buffer's line length in pixels (its stride is twice that in
  // bytes) and the most lines it holds.
  void SetDisplayCopyDestination(uint16_t width, uint16_t height);
  // Returns the number of lines the display copy now writes.
  uint32_t SetDisplayCopyYScale(float scale);
  // False, with nothing changed, for a code that is not a CopyGamma.
  bool SetDisplayCopyGamma(uint32_t code);

  void SetTextureCopySource(uint16_t left, uint16_t top, uint16_t width, uint16_t height);
  // The destination texture's size and format; `boxFilter` halves the copy. False,
  // with nothing changed, for an unknown format or a side outside 1 to 1024.
  bool SetTextureCopyDestination(uint16_t width, uint16_t height, uint32_t format, bool boxFilter);

  // Bytes a copy writes from its destination address.
  uint32_t DisplayCopyBytes() const;
  uint32_t TextureCopyBytes() const;
  uint32_t DisplayCopyLines() const;

  // Copies into console memory at `address`, then clears the source rectangle when
  // `clear`. A destination that does not lie wholly in one arena bank is refused
  // (reported once per address and reason; nothing written, false); the clear
  // still happens.
  bool CopyDisplay(uint32_t address, bool clear);
  bool CopyTexture(uint32_t address, bool clear);

 private:
  Color8 FilteredColor(const Rect& source, uint32_t x, uint32_t sourceRow) const;
  // FilteredColor of `count` pixels of a row from x = first on, reading whole rows
  // where they lie inside the buffer.
  void FilteredRow(const Rect& source, uint32_t first, uint32_t count, uint32_t sourceRow, Color8* out) const;
  // FilteredRow's colours: the frame buffer's own row where the filter passes it
  // through unchanged, else `scratch` filled by FilteredRow.
  const Color8* FilteredRowIn(const Rect& source, uint32_t first, uint32_t count, uint32_t sourceRow,
                              Color8* scratch) const;
  // FilteredRow with the display copy's gamma applied.
  void FilteredGammaRow(const Rect& source, uint32_t first, uint32_t count, uint32_t sourceRow, Color8* out) const;
  // The rows the vertical filter reads above and below a source row.
  struct FilterRows {
    uint32_t above, below;
  };
  static FilterRows FilterRowsOf(const Rect& source, uint32_t sourceRow);
  bool PassThroughFilter() const;
  // Whether each row's colours, over the copied columns, are those of the row above
  // (1), are not (0) or have not been compared (-1): kept for one part of one display
  // copy.
  using RowMatches = int8_t[EmbeddedFrameBuffer::kHeight];
  // True when FilteredGammaRow gives the same colours for the two source rows because
  // every row it reads for one holds what the matching row for the other holds.
  bool SameFilteredRows(const Rect& source, uint32_t first, uint32_t count, uint32_t rowA, uint32_t rowB,
                        RowMatches& rowMatchesAbove) const;
  // Display copy lines [firstLine, endLine) of `columns` pixel pairs into `out` (the
  // copy's first line).
  void CopyDisplayLines(uint8_t* out, uint32_t columns, uint32_t firstLine, uint32_t endLine) const;
  // Texture copy rows [firstRow, endRow) of `columns` texels into the level at `out`.
  void CopyTextureRows(const Rect& source, uint8_t* out, uint32_t columns, uint32_t firstRow, uint32_t endRow) const;
  void ClearSource(const Rect& source);
  void RunParts(const PartJob& job) const;

  EmbeddedFrameBuffer& m_buffer;
  Color8 m_clearColor{0, 0, 0, 0};
  uint32_t m_clearDepth = kMaxDepth;
  uint8_t m_taps[kCopyFilterTaps] = {0, 0, 21, 22, 21, 0, 0};
  bool m_antiAliased = false;
  uint8_t m_samplePattern[12][2] = {};

  PartRunner m_runParts;

  Rect m_displaySource;
  uint16_t m_displayWidth = 0;
  uint16_t m_displayHeight = 0;
  uint32_t m_yScaleStep = 256;
  CopyGamma m_gamma = CopyGamma::Gamma1_0;

  Rect m_textureSource;
  uint16_t m_textureWidth = 0;
  uint16_t m_textureHeight = 0;
  CopyFormat m_textureFormat = CopyFormat::RGBA8;
  bool m_boxFilter = false;
};

}  // namespace kestrel::gx
