#pragma once
// The per-fragment stages, in the GPU's order: texture unit (with indirect
// texturing) -> TEV -> pixel engine. A FragmentState holds their settings as the
// register state gave them before a primitive; a FragmentShader draws fragments with
// one. The rasteriser (or a pixel worker scanning its tiles) hands it the fragments.
//
// Threads: a FragmentState is made on the command processor's thread and not changed
// afterwards, so several threads may draw with it at once: sampling and TEV only read
// it, and the pixel engine's DrawPixel and EarlyDepthTest change nothing but the frame
// buffer's pixels, which threads drawing disjoint tiles never share. A FragmentShader
// belongs to one thread.

#include <cstdint>
#include <memory>

#include "platform/gx/Indirect.h"
#include "platform/gx/PixelEngine.h"
#include "platform/gx/Rasteriser.h"
#include "platform/gx/Tev.h"
#include "platform/gx/TextureUnit.h"
#include "platform/gx/ZTexture.h"

namespace kestrel::gx {

namespace scan_fours {
struct QuadPlanes;
}

struct FragmentState {
  // The pixel engine's settings are `engine`'s, drawing into the same buffer.
  explicit FragmentState(const PixelEngine& engine) : pixelEngine(engine) {}

  Tev tev;
  IndirectState indirect;
  PixelEngine pixelEngine;
  std::shared_ptr<const TextureMap> maps[kTevTextureMaps];
  uint16_t mapWidth[kTevTextureMaps] = {};
  uint16_t mapHeight[kTevTextureMaps] = {};
  // The stages that sample a texture, in order, so that fragments do not look them up.
  struct SampledStage {
    uint8_t stage;
    uint8_t map;
    uint8_t texCoord;  // already within kRasterTexCoords
    bool indirect;
  };
  SampledStage sampled[kMaxTevStages] = {};
  uint32_t sampledCount = 0;
  // Whether any map sampled needs a level of detail, and so the coordinates'
  // derivatives.
  bool needsDerivatives = true;
  // Whether a sampled stage's coordinate is moved by an indirect texel.
  bool anyIndirect = false;
  // For each count of coordinates a triangle may bring (0 to kRasterTexCoords), each
  // sampled stage's coordinate, or kRasterTexCoords where the triangle lacks it (the
  // stage reads 0 there). Made with `sampled`, so a scan reads it with no work a
  // triangle and no key to check: the state does not change once prepared.
  uint8_t sampledCoordinate[kRasterTexCoords + 1][kMaxTevStages] = {};
  // The depth texture step, and the stage whose texels it reads (the last stage that
  // samples), or kNoZTextureStage when it changes nothing: off, no stage samples, or
  // depth tested before texturing.
  ZTexture zTexture;
  static constexpr uint8_t kNoZTextureStage = 0xFF;
  uint8_t zTextureStage = kNoZTextureStage;

  // Fills `sampled` from the TEV stages and readies TEV for sharing (its cached form
  // of the settings is made now, not by the first fragment).
  void Prepare();
};

class FragmentShader final : public FragmentSink {
 public:
  // Draws with `state` from now on (after the fragments already taken).
  void Use(const FragmentState& state);
  void DrawFragment(const Fragment& fragment) override;
  // Draws the covered pixels of `area` (ScanTriangle, without a virtual call a pixel).
  void Scan(const TriangleSetup& setup, const ScanArea& area);
  // Draws the fragments held back for TEV to work on together.
  void Flush();

 private:
  // Scan for fragments that need nothing worked out one at a time (no depth test
  // before texturing, no indirect coordinates, no level of detail): each covered
  // pixel's values go straight to the pending store. kColors and kTexCoords are the
  // area's counts, or raster_scan::kAreaCount to read them from the area.
  template <uint32_t kColors, uint32_t kTexCoords>
  void ScanDirect(const TriangleSetup& setup, const ScanArea& area);
  // ScanDirect's rows; with kFlatDivisors the triangle's 1/w and q planes are flat, so
  // the divisions are made once for the triangle.
  // The quotients of a triangle's flat divisors, made once (ScanDirect): w, and each
  // coordinate's 1/q with whether its q may be divided by.
  struct FlatDivisors {
    double w = 0.0;
    double invQ[kRasterTexCoords] = {};
    bool qValid[kRasterTexCoords] = {};
  };
  // Whether every plane a pixel divides by (1/w, and q of the first `texCoordCount`
  // coordinates) is the same over the whole triangle (a and b exactly zero), as when
  // every w is alike under an orthographic projection.
  static bool DivisorsAreFlat(const TriangleSetup& setup, uint32_t texCoordCount);
  // For such a triangle, the quotients worked out at the area's first pixel, which are
  // every pixel's.
  static void FlatDivisorsAt(const TriangleSetup& setup, const ScanArea& area, uint32_t texCoordCount,
                             FlatDivisors& out);
  template <uint32_t kColors, uint32_t kTexCoords, bool kFlatDivisors>
  void ScanDirectRows(const TriangleSetup& setup, const ScanArea& area, const raster_scan::Planes& planes,
                      const FlatDivisors& flat);
  // ScanDirectRows with AVX2 (call only where HostHasAvx2()): every row of the area,
  // four pixels at a time in 256-bit lanes, each lane worked as the one-pixel form
  // works its pixel, so the same bits.
  template <uint32_t kColors, uint32_t kTexCoords, bool kFlatDivisors>
  void ScanRowsFours(const TriangleSetup& setup, const ScanArea& area, const FlatDivisors& flat);
  // What a triangle's four-pixel steps count on: the area's colours and coordinates,
  // how many stages sample, and each sampled stage's coordinate (kNoCoordinate when
  // the area lacks it; the state's row for the area's coordinate count).
  struct FourCounts {
    static constexpr uint32_t kNoCoordinate = kRasterTexCoords;
    uint32_t colors = 0, texCoords = 0, sampled = 0;
    uint8_t sampledCoordinate[kMaxTevStages] = {};
  };
  FourCounts CountsOf(const ScanArea& area) const;
  // ScanRowsFours for an area too narrow to fill four lanes a row: its covered pixels
  // taken in order, row after row, four at a time whichever rows they lie in.
  template <uint32_t kColors, uint32_t kTexCoords, bool kFlatDivisors>
  void ScanNarrowFours(const TriangleSetup& setup, const ScanArea& area, const FlatDivisors& flat);
  // One four-pixel step of those scans: the lanes' colours and coordinates stored
  // into the batch from `slot` on, their depths into `depth`; `lanes` says where the
  // four pixels lie.
  template <uint32_t kColors, uint32_t kTexCoords, bool kFlatDivisors, typename Lanes>
  void WorkFour(const scan_fours::QuadPlanes& quads, const Lanes& lanes, const FlatDivisors& flat,
                const FourCounts& counts, uint32_t slot, uint32_t depth[4]);
  // The stage's coordinate moved by its indirect texel (Indirect.h), or as it is.
  FragmentTexCoord IndirectCoordinate(const Fragment& fragment, uint32_t stage) const;

  const FragmentState* m_state = nullptr;
  Fragment m_fragment;  // filled by Scan
  // Fragments waiting for the texture unit, TEV and the pixel engine, in the order
  // they came; they are worked on together, source by source (Tev::EvaluateRows).
  // Flush empties it, and the owner flushes before anything else reads the frame
  // buffer.
  static constexpr uint32_t kFragmentBatch = 64;  // a multiple of TEV's 8 lanes (EvaluateRows)
  // Room past a full batch for the rest of a four-pixel step that fills it
  // (ScanRowsFours stores four lanes and takes only those the batch has room for).
  static constexpr uint32_t kLanePadding = 4;
  static constexpr uint32_t kBatchRoom = kFragmentBatch + kLanePadding;
  PixelAt m_pending[kBatchRoom];
  uint32_t m_pendingCount = 0;
  // Per pending fragment: its colour channels, and for each sampled stage (in the
  // order of FragmentState::sampled) the coordinate and level of detail to sample at.
  alignas(16) Color8 m_channels[2][kBatchRoom] = {};
  float m_s[kMaxTevStages][kBatchRoom] = {};
  float m_t[kMaxTevStages][kBatchRoom] = {};
  float m_lod[kMaxTevStages][kBatchRoom] = {};
  // The texels sampled for each stage; rows of stages without a map are not used.
  alignas(16) Color8 m_texels[kMaxTevStages][kFragmentBatch] = {};
};

}  // namespace kestrel::gx
