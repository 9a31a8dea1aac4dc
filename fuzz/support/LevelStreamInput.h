#pragma once
// Fuzz input read as a level resource stream by the registered record handlers, as
// the level load reads one: the bytes are copied into a block of their own (handlers
// may keep pointers into their stream's memory) and read until the stream completes,
// fails or stops making progress. The block is returned and must outlive every use
// of what the handlers kept.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/ResourceManager.h"
#include "core/ResourceStreamInstance.h"
#include "core/ResourceStreamSource.h"

namespace fuzzsupport {

inline std::unique_ptr<uint8_t[]> ReadAsLevelStream(const uint8_t* data, size_t size) {
  namespace RM = Vantor::ResourceManager;
  std::unique_ptr<uint8_t[]> copy(new uint8_t[size > 0 ? size : 1]);
  if (size > 0) std::memcpy(copy.get(), data, size);
  RM::MemoryStreamSource source(copy.get(), static_cast<int32_t>(size), "fuzz/level_a.str");
  RM::StreamInstance& stream = RM::ProcessStream(source);
  for (size_t calls = 0; !RM::IsComplete(stream) && !RM::IsFailed(stream) && calls < 4 * size + 4096; ++calls) {
    RM::ReadStream(stream);
  }
  RM::Terminate(stream);
  return copy;
}

}  // namespace fuzzsupport
