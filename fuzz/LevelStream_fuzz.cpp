// Arbitrary bytes as a level resource stream, parsed from memory to its end: the parse
// must finish (complete or failed, never both) within a number of ReadStream calls
// bounded by the input's size, hand handlers only field records and chunks that lie
// inside the stream buffer or the handler's own memory, and keep the bulk counts
// consistent. The input is copied into a block of exactly its size.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/ResourceManager.h"
#include "core/ResourceStreamInstance.h"
#include "core/ResourceStreamSource.h"

namespace {

namespace RM = Vantor::ResourceManager;

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// Reads every field through every accessor; refuses odd resource ids; holds every
// other bulk field for one call.
class ReadingHandler : public RM::Handler {
 public:
  bool BeginResource(const RM::Id&, int resource) override { return (resource & 1) == 0; }
  bool BeginData(const RM::Id&, int, int size) override {
    Check(size >= 0);
    held_ = !held_;
    return !held_;
  }
  bool ProcessData(const RM::Id&, int, const RM::ProcessParams& p) override {
    Check(p.size > 0 && p.size <= RM::kStreamBufferSize);
    Check(p.delivered >= p.size && p.remaining >= 0);
    uint32_t sum = 0;
    for (int32_t i = 0; i < p.size; ++i) sum += p.data[i];
    sink_ += sum;
    return (p.delivered & 0x10000) == 0;  // refuses some fields part-way
  }
  void ProcessField(const RM::Id&, int, const RM::Field& field) override {
    Check(field.GetSize() + 12 <= static_cast<uint32_t>(RM::kStreamBufferSize));
    const int count = field.GetCount();
    for (int i = -1; i <= count; ++i) {
      sink_ += field.GetCRC(i) + static_cast<uint32_t>(field.GetInt32(i));
      sink_ += static_cast<uint32_t>(field.GetFloat32(i) != 0.0f);
    }
    sink_ += static_cast<uint32_t>(std::strlen(field.GetString()));
  }

 private:
  bool held_ = false;
  uint32_t sink_ = 0;
};

// Copies bulk data into memory of its own (up to 1 MiB; larger fields get nothing).
class AllocatingHandler : public ReadingHandler {
 public:
  static constexpr int kLimit = 1 << 20;
  bool DoesAllocate() const override { return true; }
  void* Allocate(const RM::Id&, int, int size) override {
    if (size > kLimit) return nullptr;
    if (!memory_) memory_.reset(new uint8_t[kLimit]);
    size_ = size;
    return memory_.get();
  }
  bool ProcessData(const RM::Id& type, int resource, const RM::ProcessParams& p) override {
    Check(p.data >= memory_.get() && p.data + p.size <= memory_.get() + size_);
    return ReadingHandler::ProcessData(type, resource, p);
  }

 private:
  std::unique_ptr<uint8_t[]> memory_;
  int size_ = 0;
};

// Every read stays pending for one poll, as a disc read would.
class SlowSource : public RM::MemoryStreamSource {
 public:
  using MemoryStreamSource::MemoryStreamSource;
  uint32_t PostRead(int32_t offset, void* destination, int32_t length) override {
    Check(m_operation == 0);  // one read in flight
    polled_ = false;
    return MemoryStreamSource::PostRead(offset, destination, length);
  }
  int32_t Status(uint32_t operation) override {
    if (!polled_) {
      polled_ = true;
      return 0;
    }
    return MemoryStreamSource::Status(operation);
  }

 private:
  bool polled_ = false;
};

void RegisterHandlers() {
  static ReadingHandler reading;
  static AllocatingHandler allocating;
  RM::Register(&allocating, RM::Id("FuzzAllocType"));
  RM::Register(&reading, RM::Id("FuzzType"));
  RM::RegisterDefault(&reading);  // every other type id reaches a handler too
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (RegisterHandlers(), true);
  (void)registered;
  if (size > (1u << 24)) return 0;
  std::unique_ptr<uint8_t[]> copy(new uint8_t[size > 0 ? size : 1]);
  if (size > 0) std::memcpy(copy.get(), data, size);

  SlowSource source(copy.get(), static_cast<int32_t>(size), "fuzz/level_a.str");
  RM::StreamInstance& stream = RM::ProcessStream(source);
  // Every record consumes at least 8 bytes in at most a few calls, and every refill a
  // few more; anything beyond this bound is a stream that stopped moving.
  const size_t limit = 4 * size + 4096;
  size_t calls = 0;
  while (!RM::IsComplete(stream) && !RM::IsFailed(stream)) {
    Check(++calls <= limit);
    RM::ReadStream(stream);
    Check(RM::GetBytesRemaining(stream) >= 0);
  }
  Check(RM::IsComplete(stream) != RM::IsFailed(stream));
  Check(RM::IsFailed(stream) == (RM::GetError(stream)[0] != '\0'));
  RM::Terminate(stream);
  return 0;
}
