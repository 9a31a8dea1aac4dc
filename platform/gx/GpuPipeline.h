#pragma once
// The drawing stages behind the command processor, wired in the GPU's order: each
// primitive goes vertex loader -> transform unit -> primitive assembly -> clipper and
// rasteriser; each fragment goes texture unit -> TEV -> pixel engine -> embedded
// frame buffer. Before each primitive the stages take their settings from the
// register state; BP loads that act (copies) act here.
//
// Threads: installed with SetCommandSink, it runs on the command processor's thread;
// the frame buffer may be read by others only while the command processor is idle.

#include <cstdint>

#include "platform/gx/CommandProcessor.h"
#include "platform/gx/EfbCopy.h"
#include "platform/gx/EmbeddedFrameBuffer.h"
#include "platform/gx/Indirect.h"
#include "platform/gx/PixelEngine.h"
#include "platform/gx/PrimitiveAssembler.h"
#include "platform/gx/Rasteriser.h"
#include "platform/gx/Tev.h"
#include "platform/gx/TextureUnit.h"
#include "platform/gx/TransformUnit.h"
#include "platform/gx/VertexLoader.h"

namespace kestrel::gx {

// The register state decoded into the stages' settings, through the field table of
// Packets.h; GpuPipeline takes its settings from these before each primitive.
TevStage TevStageFromRegisters(const RegisterState& state, uint32_t stage);
TevSwapTable SwapTableFromRegisters(const RegisterState& state, uint32_t table);
TextureObject TextureObjectFromRegisters(const RegisterState& state, uint32_t map);
struct DepthSettings {
  bool compare;
  CompareFunction function;
  bool update;
};
DepthSettings DepthSettingsFromRegisters(const RegisterState& state);
struct BlendSettings {
  BlendMode mode;
  BlendFactor source;
  BlendFactor destination;
  LogicOp logic;
};
BlendSettings BlendSettingsFromRegisters(const RegisterState& state);
struct AlphaCompareSettings {
  CompareFunction comp0;
  uint8_t ref0;
  AlphaOp op;
  CompareFunction comp1;
  uint8_t ref1;
};
AlphaCompareSettings AlphaCompareFromRegisters(const RegisterState& state);

class GpuPipeline final : public CommandSink, private FragmentSink {
 public:
  // `buffer` must outlive the pipeline.
  explicit GpuPipeline(EmbeddedFrameBuffer& buffer);

  void Primitive(const PrimitiveBatch& batch, const RegisterState& state) override;
  void RegisterLoaded(uint16_t bpRegister, uint32_t value, const RegisterState& state) override;

  EmbeddedFrameBuffer& FrameBuffer() { return m_buffer; }
  uint64_t PrimitivesRefused() const { return m_refused; }

  // Where drawing time goes, in nanoseconds summed over primitives since the last
  // reset: taking settings from the register state (textures decoded included),
  // loading and transforming vertices, and assembly through the pixel engine
  // (rasterising, texturing, TEV and pixel engine together). Two clock reads per
  // stage per primitive; read them only while the command processor is idle.
  struct StageTimes {
    uint64_t settingsNs = 0;
    uint64_t verticesNs = 0;
    uint64_t drawNs = 0;
    uint64_t primitives = 0;
  };
  const StageTimes& Times() const { return m_times; }
  void ResetTimes() { m_times = {}; }

 private:
  void DrawFragment(const Fragment& fragment) override;
  void LoadRasteriser(const RegisterState& state);
  void LoadTev(const RegisterState& state);
  void LoadPixelEngine(const RegisterState& state);
  void LoadTextures(const RegisterState& state);
  void LoadCopies(const RegisterState& state);
  // The stage's coordinate moved by its indirect texel (Indirect.h), or as it is.
  FragmentTexCoord IndirectCoordinate(const Fragment& fragment, uint32_t stage) const;

  EmbeddedFrameBuffer& m_buffer;
  PixelEngine m_pixelEngine;
  EfbCopy m_copy;
  Tev m_tev;
  IndirectState m_indirect;
  TextureMap m_maps[kTevTextureMaps];
  uint16_t m_mapWidth[kTevTextureMaps] = {};
  uint16_t m_mapHeight[kTevTextureMaps] = {};
  VertexLoader m_loader;
  TransformUnit m_transform;
  Rasteriser m_rasteriser;
  PrimitiveAssembler m_assembler;
  uint64_t m_refused = 0;
  StageTimes m_times;
  // The stages that sample a texture, in order, taken from the TEV settings before
  // each primitive so that fragments do not look them up.
  struct SampledStage {
    uint8_t stage;
    uint8_t map;
    uint8_t texCoord;  // already within kRasterTexCoords
    bool indirect;
  };
  SampledStage m_sampled[kMaxTevStages];
  uint32_t m_sampledCount = 0;
  // Fragments textured but not yet through TEV and the pixel engine, in the order the
  // rasteriser gave them; TEV works on them together (Tev::EvaluateBatch). Emptied
  // before Primitive returns, so nothing else sees a frame buffer that lags.
  static constexpr uint32_t kFragmentBatch = 16;
  struct PendingFragment {
    uint32_t x;
    uint32_t y;
    uint32_t depth;
  };
  void FlushFragments();
  PendingFragment m_pending[kFragmentBatch];
  TevInputs m_pendingInputs[kFragmentBatch];
  uint32_t m_pendingCount = 0;
};

}  // namespace kestrel::gx
