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

namespace kestrel::gx {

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
  // The stage's coordinate moved by its indirect texel (Indirect.h), or as it is.
  FragmentTexCoord IndirectCoordinate(const Fragment& fragment, uint32_t stage) const;

  const FragmentState* m_state = nullptr;
  Fragment m_fragment;  // filled by Scan
  // Fragments textured and waiting for TEV and the pixel engine, in the order they
  // came; TEV works on them together (Tev::EvaluateBatch). Flush empties it, and the
  // owner flushes before anything else reads the frame buffer.
  static constexpr uint32_t kFragmentBatch = 16;
  struct PendingFragment {
    uint32_t x;
    uint32_t y;
    uint32_t depth;
  };
  PendingFragment m_pending[kFragmentBatch];
  TevInputs m_pendingInputs[kFragmentBatch];
  uint32_t m_pendingCount = 0;
};

}  // namespace kestrel::gx
