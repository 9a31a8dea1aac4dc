#pragma once
// Shared set-up for the tests of the GX calls, the FIFO and the command processor:
// arena memory well away from the texture tests', a fresh FIFO per test, and a sink
// that records what the command processor decoded.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gx/CommandProcessor.h"
#include "platform/gx/GX.h"

namespace gxtest {

// 32-byte aligned arena memory for the GX tests: [offset, offset + size) of a 4 MiB
// region at the top of the second bank.
uint8_t* GxMemory(uint32_t offset);

struct RecordedPrimitive {
  uint8_t primitive;
  uint8_t format;
  uint16_t count;
  std::vector<uint8_t> bytes;
};

class RecordingSink : public kestrel::gx::CommandSink {
 public:
  void Primitive(const kestrel::gx::PrimitiveBatch& batch,
                 const kestrel::gx::RegisterState& state) override;
  std::vector<RecordedPrimitive> primitives;
};

// Events raised by callbacks, in order ("token 1", "breakpoint", "done").
std::vector<std::string>& Events();
// Draw-sync and breakpoint callbacks that log into Events().
void RecordToken(uint16_t token);
void RecordBreakpoint();

class GXFixture : public ::testing::Test {
 protected:
  static constexpr uint32_t kFifoSize = 64 * 1024;
  void SetUp() override;
  void TearDown() override;
  // Flushes and waits until the command processor has decoded everything.
  void Finish() { GXDrawDone(); }
  void StartFifo(uint32_t size);
  RecordingSink sink;
};

}  // namespace gxtest
