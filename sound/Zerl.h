#pragma once
// The codec framework: the decoder classes of the mixer's unpack nodes take their
// memory and their bulk copies through hooks the engine installs (the engine heap and
// its copy routine, set when the mixer is created). A decoder object is made with
// Snd::Zerl::Create and freed with Snd::Zerl::Destroy, both through the hooks.
//
// Decoders keep no shared state; the hooks are set on the main thread before the
// engine thread starts and only read afterwards.

#include <cstdint>
#include <new>
#include <utility>

namespace Snd {

using ZerlNewFn = void* (*)(uint32_t bytes);
using ZerlDeleteFn = void (*)(void* block);

// Allocates through the installed hook (the C heap until one is installed).
void* ZERLNew(uint32_t bytes);
void ZERLDelete(void* block);
void ZERLSetNew(ZerlNewFn allocate);
void ZERLSetDelete(ZerlDeleteFn release);

namespace Zerl {

using MemCpyFn = void (*)(void* destination, const void* source, uint32_t bytes);
// The copy decoders deliver their samples with; initially the runtime's memcpy.
extern MemCpyFn gpMemCpy;

namespace System {
void SetMemCpy(MemCpyFn copy);
}  // namespace System

// Copies `count` floats through the copy hook.
inline void CopyFloats(float* destination, const float* source, int32_t count) {
  if (count > 0) gpMemCpy(destination, source, static_cast<uint32_t>(count) * sizeof(float));
}

// A decoder object in framework memory, or null when the hook refuses.
template <typename T, typename... Args>
T* Create(Args&&... args) {
  void* block = ZERLNew(static_cast<uint32_t>(sizeof(T)));
  return block == nullptr ? nullptr : new (block) T(std::forward<Args>(args)...);
}

template <typename T>
void Destroy(T* object) {
  if (object == nullptr) return;
  object->~T();
  ZERLDelete(object);
}

// A decoder that delivers one or more channels per call, as the DEDuruz3 decoder does.
// The DEDuruz3 codec links its unpack nodes with a maker of these (SndUnpack.h); the
// object must come from Create so that Destroy frees it.
class MultiChannelDecoder {
 public:
  virtual ~MultiChannelDecoder() = default;
  // Starts a section of `bytes` bytes holding `samples` samples per channel (negative:
  // as many as the bytes give): 0; -1 while the previous section still has samples
  // (or bytes) to deliver, or for null data; -2 when the section is too short to start.
  virtual int Feed(const uint8_t* data, int32_t bytes, int32_t samples) = 0;
  // Writes up to `maximum` samples of each channel to outputs[channel]; returns the
  // samples written per channel, fewer when the section is exhausted.
  virtual int32_t Decode(float* const* outputs, int32_t maximum) = 0;
  // Drops what is pending; the next section reopens the stream (and skips the
  // decoder's start-up delay again).
  virtual void Reset() = 0;
};

using MultiChannelDecoderMaker = MultiChannelDecoder* (*)();

}  // namespace Zerl
}  // namespace Snd
