#pragma once
// Whole draws of render methods through their render entries, in a screen-space
// viewport: a recorder keeps the GPU's register state as each vertex-format-0
// primitive arrives; helpers allocate console-memory field data that the test
// frees, and run frames as a model draw would (change detection afresh).

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "GraphicsFrameFixture.h"
#include "core/BigEndian.h"
#include "core/VOP.h"
#include "gfxlib/GeoPrimState.h"
#include "gfxlib/RenderMethod.h"
#include "gfxlib/Shape.h"
#include "gfxlib/TAR.h"
#include "platform/gx/Packets.h"
#include "platform/gx/RegisterState.h"

namespace gfxtest {

using kestrel::gx::RegisterState;

// Keeps the GPU's register state as it was when each vertex-format-0 primitive
// arrived, counts the others, and passes everything on.
class DrawRecorder final : public kestrel::gx::CommandSink {
 public:
  explicit DrawRecorder(kestrel::gx::CommandSink& next) : m_next(next) {}
  void Primitive(const kestrel::gx::PrimitiveBatch& batch, const RegisterState& state) override {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (batch.format == 0) {
        m_states.push_back(std::make_shared<RegisterState>(state));
        m_batches.push_back({batch.primitive, batch.vertexCount,
                             std::vector<uint8_t>(batch.vertices, batch.vertices + batch.vertexCount * batch.vertexSize)});
      } else {
        ++m_otherFormats;
      }
    }
    m_next.Primitive(batch, state);
  }
  void RegisterLoaded(uint16_t reg, uint32_t value, const RegisterState& state) override {
    m_next.RegisterLoaded(reg, value, state);
  }
  void VertexCacheInvalidated() override { m_next.VertexCacheInvalidated(); }
  std::vector<std::shared_ptr<RegisterState>> Take() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_otherFormats = 0;
    m_batches.clear();
    return std::move(m_states);
  }
  // A vertex-format-0 primitive as it arrived: its type, count and vertex bytes.
  struct Batch {
    uint8_t primitive;
    uint16_t vertexCount;
    std::vector<uint8_t> vertices;
  };
  // The vertex-format-0 primitives since the last Take (which also drops them).
  std::vector<Batch> Batches() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_batches;
  }
  // Primitives of other vertex formats (co-planar priming, the screen's own draws)
  // since the last Take.
  int OtherFormats() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_otherFormats;
  }

 private:
  kestrel::gx::CommandSink& m_next;
  std::mutex m_mutex;
  std::vector<std::shared_ptr<RegisterState>> m_states;
  std::vector<Batch> m_batches;
  int m_otherFormats = 0;
};

inline uint32_t Field(uint32_t word, int shift, int bits) { return (word >> shift) & ((1u << bits) - 1); }
inline uint32_t StageBp(const RegisterState& s, int stage, uint16_t reg) {
  return s.bp[kestrel::gx::kBPTevStage0 + 8 * stage + reg];
}
inline uint32_t KonstAlpha(const RegisterState& s, int k) { return s.bp[kestrel::gx::kBPKonstColor0 + k] & 0xFF; }
inline uint32_t StageCount(const RegisterState& s) { return s.bp[kestrel::gx::kBPNumTevStages]; }

class MethodDrawFrame : public ScreenViewFrame<DrawRecorder> {
 protected:
  void SetUp() override {
    ScreenViewFrame::SetUp();
    texture = QuadrantTexture();
    ASSERT_NE(texture, nullptr);
  }
  void TearDown() override {
    WaitForFrameEnds();
    for (void* block : blocks) VOP_free(block);
    SHAPE_memfree(texture);
    ScreenViewFrame::TearDown();
  }

  // One frame running `draw` in the screen viewport, as a model draw would: change
  // detection starts afresh.
  void Frame(const std::function<void()>& draw) {
    context->BeginFrame();
    screen->BeginView();
    screen->ClearViewPort(ZQGL::kClearColour | ZQGL::kClearDepth);
    ZQGL::GeoPrim::gLastIdentifier = nullptr;
    ZQGL::GeoPrim::gLastCompBlockIdx = -1;
    draw();
    screen->EndView();
    context->EndFrame();
    WaitForFrameEnds();
  }

  uint8_t* Alloc(uint32_t bytes) {
    void* block = VOP_allocalign("MethodDrawFrame", static_cast<int32_t>(bytes), 32, 0x400);
    EXPECT_NE(block, nullptr);
    std::memset(block, 0, bytes);
    blocks.push_back(block);
    return static_cast<uint8_t*>(block);
  }
  uint8_t* Floats(std::initializer_list<float> values) {
    uint8_t* data = Alloc(static_cast<uint32_t>(4 * values.size()));
    int i = 0;
    for (float v : values) kestrel::StoreBEFloat(data + 4 * i++, v);
    return data;
  }
  uint8_t* Words(std::initializer_list<uint32_t> values) {
    uint8_t* data = Alloc(static_cast<uint32_t>(4 * values.size()));
    int i = 0;
    for (uint32_t v : values) kestrel::StoreBE32(data + 4 * i++, v);
    return data;
  }
  uint8_t* Matrix(float shiftU = 0.0f) { return Floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, shiftU, 0, 0, 1}); }
  uint8_t* ComputationIndex(int16_t index) {
    uint8_t* data = Alloc(4);
    kestrel::StoreBE16(data, static_cast<uint16_t>(index));
    return data;
  }
  ZQGL::GeoPrimState* NewState(ZQGL::PrimitiveType type) {
    auto* state = ::new (Alloc(sizeof(ZQGL::GeoPrimState))) ZQGL::GeoPrimState;
    state->SetPrimitiveType(type);
    return state;
  }
  ZQGL::TAR* NewTexture() { return new (Alloc(sizeof(ZQGL::TAR))) ZQGL::TAR(texture); }
  // An empty primitive of `method`: the caller sets its fields with Set.
  ZQGL::GeoPrim* NewPrimitive(ZQGL::RenderMethod& method) {
    auto* primitive = reinterpret_cast<ZQGL::GeoPrim*>(Alloc(ZQGL::GeoPrim::SizeFor(method.FieldCount())));
    primitive->renderMethod = &method;
    return primitive;
  }
  static void Set(ZQGL::GeoPrim* primitive, int field, const void* data, uint32_t count) {
    primitive->fields[field].data = static_cast<uint8_t*>(const_cast<void*>(data));
    primitive->fields[field].count = count;
  }

  void* texture = nullptr;
  std::vector<void*> blocks;
};

}  // namespace gfxtest
