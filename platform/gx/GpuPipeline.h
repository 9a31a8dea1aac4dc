#pragma once
// The drawing stages behind the command processor, wired in the GPU's order: each
// primitive goes vertex loader -> transform unit -> primitive assembly -> clipper and
// rasteriser; each fragment goes texture unit -> TEV -> pixel engine -> embedded
// frame buffer. Before each primitive the stages take their settings from the
// register state; BP loads that act (copies) act here.
//
// Threads: installed with SetCommandSink, it runs on the command processor's thread;
// with pixel workers (TileWorkers) this thread loads the vertices and the workers
// transform, assemble and draw them (primitives in co-planar mode are assembled here,
// where the reference plane is kept), and Finish (which the command processor calls
// before it goes idle) waits for them. The frame buffer
// may be read by others only while the command processor is idle.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gx/CommandProcessor.h"
#include "platform/gx/EfbCopy.h"
#include "platform/gx/EmbeddedFrameBuffer.h"
#include "platform/gx/FragmentPipeline.h"
#include "platform/gx/Geometry.h"
#include "platform/gx/Indirect.h"
#include "platform/gx/PixelEngine.h"
#include "platform/gx/PrimitiveAssembler.h"
#include "platform/gx/Rasteriser.h"
#include "platform/gx/Tev.h"
#include "platform/gx/TextureUnit.h"
#include "platform/gx/TransformUnit.h"
#include "platform/gx/VertexLoader.h"
#include "platform/gx/ZTexture.h"

namespace kestrel::gx {

class TileWorkers;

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
// Off when the registers name no operation or no depth image format.
ZTexture ZTextureFromRegisters(const RegisterState& state);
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

class GpuPipeline final : public CommandSink, private TriangleSink {
 public:
  // `buffer` must outlive the pipeline. With `threads` above 1 primitives are
  // assembled and drawn by that many pixel workers (TileWorkers), each drawing its
  // screen tiles; the pictures are the same for every count.
  explicit GpuPipeline(EmbeddedFrameBuffer& buffer, uint32_t threads = 1);
  ~GpuPipeline() override;

  void Primitive(const PrimitiveBatch& batch, const RegisterState& state) override;
  void RegisterLoaded(uint16_t bpRegister, uint32_t value, const RegisterState& state) override;
  // Waits until every primitive handed over is in the frame buffer.
  void Finish() override;
  // Hands the primitives gathered so far to the pixel workers if they are idle.
  void StartHandedOver() override;
  bool Busy() const override;

  EmbeddedFrameBuffer& FrameBuffer() { return m_buffer; }
  uint64_t PrimitivesRefused() const { return m_refused; }
  // The threads that draw fragments: 1 without pixel workers.
  uint32_t Threads() const;

  // Where drawing time goes, in nanoseconds summed over primitives since the last
  // reset: taking settings from the register state (textures decoded included),
  // loading and transforming vertices, and assembly through the pixel engine
  // (rasterising, texturing, TEV and pixel engine together). With pixel workers,
  // vertices is loading only and draw is co-planar primitives' assembly; the
  // workers' time is not counted. Two clock reads per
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
  void Triangle(const WindowVertex& a, const WindowVertex& b, const WindowVertex& c,
                const RasterParams& params) override;
  void LoadTev(const RegisterState& state);
  void LoadPixelEngine(const RegisterState& state);
  // The maps the active stages sample, decoded again only when their registers were
  // written (or textures invalidated or copied into) since they were last decoded.
  void LoadTextures(const RegisterState& state);
  void LoadCopies(const RegisterState& state);
  // A new FragmentState when the registers it comes from changed since the last one.
  void UpdateFragmentState(const RegisterState& state);

  EmbeddedFrameBuffer& m_buffer;
  EfbCopy m_copy;
  // The fragment stages' settings as the register state last gave them (a refused
  // setting leaves the previous one); m_fragmentState is a copy the drawing shares.
  Tev m_tev;
  IndirectState m_indirect;
  PixelEngine m_pixelEngine;
  std::shared_ptr<const TextureMap> m_maps[kTevTextureMaps];
  std::shared_ptr<const TextureMap> m_emptyMap;
  uint8_t m_mapsToDecode = 0xFF;  // bit m: map m must be decoded before it is used
  uint8_t m_usedMaps = 0;         // bit m: the stages sample map m
  std::vector<uint32_t> m_fragmentRegisters;  // the words m_fragmentState was made from
  // The register state and its pixelSideLoads when the fragment settings were last
  // looked at (null: never).
  const RegisterState* m_fragmentLooked = nullptr;
  uint64_t m_fragmentLookedLoads = 0;
  std::shared_ptr<const FragmentState> m_fragmentState;
  FragmentShader m_shader;  // draws when there are no pixel workers
  TriangleSetup m_setup;    // the triangle m_shader draws
  std::unique_ptr<TileWorkers> m_workers;

  VertexLoader m_loader;
  TransformUnit m_transform;
  // Which registers a stage's settings were last decoded from: the state and its
  // vertexSideLoads then (null: never decoded).
  struct DecodedFrom {
    const RegisterState* state = nullptr;
    uint64_t loads = 0;
    uint64_t decodes = 0;  // times the stage decoded
    // Whether `now` may differ from what was decoded; remembers it as decoded.
    bool Stale(const RegisterState& now) {
      if (&now == state && now.vertexSideLoads == loads) return false;
      state = &now;
      loads = now.vertexSideLoads;
      ++decodes;
      return true;
    }
  };
  DecodedFrom m_loaderDecoded;
  uint32_t m_vertexBytes[kVertexFormatCount] = {};  // m_loader.VertexBytes of each format
  DecodedFrom m_transformDecoded;
  // Whether a primitive went to the pixel workers, and both stages' decodes then: the
  // next one with none since comes with the same loader and transform-unit state.
  bool m_handedOver = false;
  uint64_t m_decodesHandedOver = 0;
  Rasteriser m_rasteriser;
  std::vector<HostVertex> m_host;  // a primitive's vertices, loaded
  std::vector<ClipVertex> m_clip;  // and transformed
  uint64_t m_refused = 0;
  StageTimes m_times;
};

}  // namespace kestrel::gx
