#pragma once
// Fuzz input read as a level resource stream by the registered record handlers, as
// the level load reads one: the bytes are copied into a block of their own (handlers
// may keep pointers into their stream's memory) and read until the stream completes,
// fails or stops making progress. The block is returned and must outlive every use
// of what the handlers kept. The header's total size is made the input's, as a
// stream's writer makes it, so that inputs of every length reach the handlers (the
// stream's own target checks the header).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/ResourceManager.h"
#include "core/ResourceStreamInstance.h"
#include "core/ResourceStreamSource.h"
#include "platform/arena/ByteSwap.h"

namespace fuzzsupport {

inline std::unique_ptr<uint8_t[]> ReadAsLevelStream(const uint8_t* data, size_t size) {
  namespace RM = Vantor::ResourceManager;
  std::unique_ptr<uint8_t[]> copy(new uint8_t[size > 0 ? size : 1]);
  if (size > 0) std::memcpy(copy.get(), data, size);
  constexpr size_t kTotalSizeWord = 8;
  if (size >= kTotalSizeWord + 4) kestrel::StoreBE32(copy.get() + kTotalSizeWord, static_cast<uint32_t>(size));
  RM::MemoryStreamSource source(copy.get(), static_cast<int32_t>(size), "fuzz/level_a.str");
  RM::StreamInstance& stream = RM::ProcessStream(source);
  for (size_t calls = 0; !RM::IsComplete(stream) && !RM::IsFailed(stream) && calls < 4 * size + 4096; ++calls) {
    RM::ReadStream(stream);
  }
  RM::Terminate(stream);
  return copy;
}

}  // namespace fuzzsupport
