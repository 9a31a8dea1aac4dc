/*
 * Gives draw-program tests a GPU command buffer, a volatile buffer they can inspect, and one
 * primitive with known contents. SetUp points the library at these and clears the state it keeps
 * between draws, then binds fresh field data. A test calls ResetPrimitive to choose its program
 * and may then alter the data or bindings, since a later reset overwrites them. The primitive, its
 * data and the program storage are static and shared by all tests, while the buffer record belongs
 * to each test and is unhooked in TearDown.
 */
#pragma once
// A GPU FIFO, a volatile buffer of the test's own and one primitive of seven fields
// whose data live in the program image (console memory), for the tests of draw
// programs and of the render-method frame.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/BigEndian.h"
#include "core/VOP.h"
#include "gfxlib/DrawProgram.h"
#include "gfxlib/GCBuffer.h"
#include "gfxlib/GeoPrimState.h"
#include "gfxlib/RenderContext.h"
#include "gfxlib/RenderMethod.h"
#include "platform/gx/GX.h"

namespace gfxtest {

// Fields of the test primitive: 0 Parameters, 1 Coordinates (12 bytes a vertex),
// 2 Colours (4 a vertex), 3 State, 4 and 5 two plain fields, 6 ComputationIndex.
enum TestField { kParameters, kCoordinates, kColours, kState, kExtraA, kExtraB, kComputationIndex, kTestFieldCount };

// The primitive brings its first field with it, and the other six follow directly, so fields[0] to
// fields[6] can be indexed as one table.
struct TestPrimitive {
  ZQGL::GeoPrim prim;
  ZQGL::GeoPrimField more[kTestFieldCount - 1];
};
// A gap here would make fields[1] and later entries miss the extra storage.
static_assert(offsetof(TestPrimitive, more) == sizeof(ZQGL::GeoPrim));

// Coordinates and colours have room for four vertices, so ResetPrimitive must not be given more.
struct TestFieldData {
  alignas(32) uint8_t parameters[16];
  alignas(32) uint8_t coordinates[12 * 4];
  alignas(32) uint8_t colours[4 * 4];
  ZQGL::GeoPrimState state;
  alignas(32) uint8_t extraA[64];
  alignas(32) uint8_t extraB[64];
  alignas(32) uint8_t computationIndex[4];
};

class DrawProgramFixture : public testing::Test {
 protected:
  static constexpr uint32_t kFifoSize = 64 * 1024;
  static constexpr uint32_t kVolatileSize = 64 * 1024;

  void SetUp() override {
    // Allocated once per process and reused by every test. Memory is started inside this
    // initialiser, which therefore has to run before the volatile allocation below.
    static void* fifo = [] {
      VOP_startmemory();
      return VOP_allocalign("DrawProgramFixture FIFO", kFifoSize, 32, 0x400);
    }();
    static void* volatileMemory = VOP_allocalign("DrawProgramFixture volatile", kVolatileSize, 32, 0x400);
    ASSERT_NE(fifo, nullptr);
    ASSERT_NE(volatileMemory, nullptr);
    ASSERT_NE(GXInit(fifo, kFifoSize), nullptr);
    savedBuffers[0] = ZQGL::RenderContextExtension::gVolatileBuffers[0];
    savedBuffers[1] = ZQGL::RenderContextExtension::gVolatileBuffers[1];
    volatileBuffer.mbegin = volatileBuffer.mcurrent = static_cast<uint8_t*>(volatileMemory);
    volatileBuffer.mcapacity = kVolatileSize;
    ZQGL::RenderContextExtension::gVolatileBuffers[0] = &volatileBuffer;
    ZQGL::RenderContextExtension::gVolatileBuffers[1] = nullptr;
    // Left over from an earlier test, these would make a first draw look like a repeat of the last
    // one.
    ZQGL::GeoPrim::gLastIdentifier = nullptr;
    ZQGL::GeoPrim::gLastCompBlockIdx = -1;
    ZQGL::RenderMethod::gCleanUpFunction = nullptr;
    ZQGLInternal::CurrentVariation = 0;
    ZQGLInternal::gpDisplayList = nullptr;
    ZQGLInternal::gDisplayListSize = 0;
    ResetPrimitive();
  }
  void TearDown() override {
    // The GPU has to finish before the buffers it may still read are exchanged.
    GXDrawDone();
    ZQGL::RenderContextExtension::gVolatileBuffers[0] = savedBuffers[0];
    ZQGL::RenderContextExtension::gVolatileBuffers[1] = savedBuffers[1];
  }

  // Fresh field data: `vertices` vertices, coordinates and colours numbered by byte,
  // computation index 3, the program copied into console memory (none: null).
  void ResetPrimitive(const std::vector<uint8_t>* program = nullptr, uint32_t vertices = 2) {
    Data() = TestFieldData{};
    kestrel::StoreBE32(Data().parameters, vertices);
    for (size_t i = 0; i < sizeof Data().coordinates; ++i) Data().coordinates[i] = static_cast<uint8_t>(i + 1);
    for (size_t i = 0; i < sizeof Data().colours; ++i) Data().colours[i] = static_cast<uint8_t>(0x80 + i);
    kestrel::StoreBE16(Data().computationIndex, 3);
    ZQGL::GeoPrim& p = Primitive();
    p.renderMethod = nullptr;
    SetProgram(program);
    struct Field { uint32_t count; uint8_t* data; };
    const Field fields[kTestFieldCount] = {
        {1, Data().parameters}, {vertices, Data().coordinates}, {vertices, Data().colours},
        {1, reinterpret_cast<uint8_t*>(&Data().state)}, {1, Data().extraA}, {1, Data().extraB},
        {1, Data().computationIndex}};
    for (int i = 0; i < kTestFieldCount; ++i) {
      p.fields[i].count = fields[i].count;
      p.fields[i].data = fields[i].data;
    }
  }
  // Null leaves the choice to the method's default program. Otherwise the bytes are copied, cut at
  // 8192, into a single storage that the next call overwrites.
  static void SetProgram(const std::vector<uint8_t>* program) {
    static uint8_t storage[8192];
    if (program == nullptr) {
      Primitive().program = nullptr;
      return;
    }
    std::memcpy(storage, program->data(), program->size() < sizeof storage ? program->size() : sizeof storage);
    Primitive().program = storage;
  }

  static TestFieldData& Data() {
    static TestFieldData data;
    return data;
  }
  static ZQGL::GeoPrim& Primitive() {
    static TestPrimitive primitive;
    return primitive.prim;
  }

  ZQGL::GCBuffer volatileBuffer;
  ZQGL::GCBuffer* savedBuffers[2] = {};
};

}  // namespace gfxtest
