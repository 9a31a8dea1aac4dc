// The simple nodes: output conversion, one-pole low-pass, amplifier, two-input mixer,
// splitter and source.

#include "sound/SFilterNodes.h"

#include <algorithm>
#include <cstring>

#include "platform/arena/VectorChunks.h"
#include "sound/SndMemory.h"

namespace {

// Provides the small stages that chains and graphs are built from. A create or init call clears
// the header through ClearNode or sets the process function, modify calls turn integer words into
// float coefficients, and the process functions follow the pull contract. The mixer and the
// splitter call their inputs directly and keep a private buffer, which grows on demand during a
// pull and is released by their restore functions. Process functions cast the header back to the
// full state, so the node must be its first member.
void ClearNode(SFILTERNODE* node, SFilterProcessFn process, SFilterRestoreFn restore) {
  *node = {};
  node->process = process;
  node->restore = restore;
}

// Grows a private buffer to hold count samples; false when the heap refuses.
bool Grow(float** buffer, uint32_t* capacity, int32_t count) {
  if (static_cast<uint32_t>(count) <= *capacity && *buffer != nullptr) return true;
  // The old contents are not kept, so callers must fill the buffer after this call. If the heap
  // refuses, the null pointer and zero capacity make the next call try again.
  if (*buffer != nullptr) SNDMEMI_free(*buffer);
  *buffer = static_cast<float*>(SNDMEMI_allocz(static_cast<uint32_t>(count) * sizeof(float)));
  *capacity = *buffer != nullptr ? static_cast<uint32_t>(count) : 0;
  return *buffer != nullptr;
}

// Samples clamped to 16-bit full scale as 32-bit integers; NaN becomes 0.
[[gnu::always_inline]] inline void ToInt32(int32_t count, const float* __restrict in, int32_t* __restrict out) {
  for (int32_t i = 0; i < count; ++i) {
    const float v = std::clamp(in[i], -32767.0f, 32767.0f);  // NaN stays NaN: cleared below
    // Only NaN differs from itself, and converting it to an integer would be undefined. Other
    // values are cut toward zero: -1.9 becomes -1.
    out[i] = v == v ? static_cast<int32_t>(v) : 0;
  }
}

}  // namespace

void SFILTER_ft24_32init(FT24_32STATE* state, uint16_t key, uint8_t port) {
  ClearNode(&state->node, SFILTER_ft24_32, nullptr);
  // Set after ClearNode, which zeroes the whole header.
  state->node.key = key;
  state->node.port = port;
}

int32_t SFILTER_ft24_32(SFILTERNODE* node, int32_t count, float* buffer1, float* buffer2, int32_t) {
  const int32_t got = SFILTER_pullinput(node, count, buffer1, buffer2);
  if (got <= 0) return got;
  // From here buffer 2 holds integers of the same size, so whoever pulls this node must not read
  // it as floats.
  auto* out = reinterpret_cast<int32_t*>(buffer2);
  kestrel::InChunks(count, [&](int32_t at, int32_t n) { ToInt32(n, buffer1 + at, out + at); });
  return count;
}

int SFILTER_createLPFRC(LPFRCSTATE* state) {
  ClearNode(&state->node, SFILTER_lpfRC, nullptr);
  state->y = 0.0f;
  state->a = 0.0f;
  // With a = 0 and b = 1 the input passes unchanged until the first modify call.
  state->b = 1.0f;
  return 0;
}

void SFILTER_modifyLPFRC(LPFRCSTATE* state, const int32_t* words) {
  const float rate = static_cast<float>(words[1]);
  // A cutoff of 6000 at a rate of 48000 gives k = 0.25; with words[2] at 256 for unity gain, a is
  // 0.75 and b is 0.25. A cutoff of at most half the rate keeps k within 1. A rate of 0 gives k =
  // 1, which turns the smoothing off.
  const float k = rate != 0.0f ? 2.0f * static_cast<float>(words[0]) / rate : 1.0f;
  const float gain = static_cast<float>(words[2]) / 256.0f;
  state->a = (1.0f - k) * gain;
  state->b = k * gain;
}

int32_t SFILTER_lpfRC(SFILTERNODE* node, int32_t count, float* buffer1, float* buffer2, int32_t) {
  const int32_t got = SFILTER_pullinput(node, count, buffer1, buffer2);
  if (got <= 0) return got;
  auto* state = reinterpret_cast<LPFRCSTATE*>(node);
  float y = state->y;
  const float a = state->a;
  const float b = state->b;
  for (int32_t i = 0; i < count; ++i) {
    y = b * buffer1[i] + a * y;
    buffer2[i] = y;
  }
  // Carries the last output into the next block; without it the filter would restart from an old
  // value and could click.
  state->y = y;
  return count;
}

int SFILTER_createAMPLF(AMPLFSTATE* state) {
  ClearNode(&state->node, SFILTER_amplf, nullptr);
  // Silent until the first modify call, where 256 means unity and 384 means 1.5.
  state->gain = 0.0f;
  return 0;
}

void SFILTER_modifyAMPLF(AMPLFSTATE* state, const int32_t* words) {
  state->gain = static_cast<float>(words[0]) / 256.0f;
}

int32_t SFILTER_amplf(SFILTERNODE* node, int32_t count, float* buffer1, float* buffer2, int32_t) {
  const int32_t got = SFILTER_pullinput(node, count, buffer1, buffer2);
  if (got <= 0) return got;
  const float gain = reinterpret_cast<AMPLFSTATE*>(node)->gain;
  for (int32_t i = 0; i < count; ++i) buffer2[i] = gain * buffer1[i];
  return count;
}

int SFILTER_createMIX(MIXERSTATE* state) {
  ClearNode(&state->node, SFILTER_mixer, SFILTER_mixerrestore);
  state->buffer = nullptr;
  state->capacity = 0;
  return 0;
}

int32_t SFILTER_mixer(SFILTERNODE* node, int32_t count, float* buffer1, float* buffer2, int32_t) {
  auto* state = reinterpret_cast<MIXERSTATE*>(node);
  if (node->input1 == nullptr || node->input2 == nullptr) return 0;
  if (!Grow(&state->buffer, &state->capacity, count)) return 0;
  // Buffers are not swapped here: the first input writes straight into buffer 2 with buffer 1 as
  // scratch. The second reuses that scratch but writes to the private buffer, so the first result
  // survives until the sum.
  int32_t got = node->input1->process(node->input1, count, buffer1, buffer2, 1);
  if (got <= 0) return got;
  got = node->input2->process(node->input2, count, buffer1, state->buffer, 2);
  if (got <= 0) return got;
  for (int32_t i = 0; i < count; ++i) buffer2[i] += state->buffer[i];
  return count;
}

void SFILTER_mixerrestore(SFILTERNODE* node) {
  auto* state = reinterpret_cast<MIXERSTATE*>(node);
  if (state->buffer != nullptr) SNDMEMI_free(state->buffer);
  // Clearing the pointer makes a second restore harmless and lets a later pull allocate again.
  state->buffer = nullptr;
  state->capacity = 0;
}

int SFILTER_createSPLIT(SPLITSTATE* state) {
  ClearNode(&state->node, SFILTER_splitter, SFILTER_splitrestore);
  state->cache = nullptr;
  state->capacity = 0;
  state->fetch = 1;
  state->secondRead = 0;
  return 0;
}

// Serves two pulls from one input block, telling them apart by order and not by port. The first
// pull fetches and fills the cache, the second copies the cache and sets secondRead, and the third
// resets both flags and fetches again. Both readers must therefore pull once per block with the
// same count.
int32_t SFILTER_splitter(SFILTERNODE* node, int32_t count, float* buffer1, float* buffer2, int32_t) {
  auto* state = reinterpret_cast<SPLITSTATE*>(node);
  if (state->secondRead != 0) {
    state->secondRead = 0;
    state->fetch = 1;
  }
  if (!Grow(&state->cache, &state->capacity, count)) return 0;
  if (state->fetch != 0) {
    if (node->input1 == nullptr) return 0;
    const int32_t got = node->input1->process(node->input1, count, buffer2, buffer1, 1);
    // fetch stays set on failure, so the next pull asks the input again.
    if (got <= 0) return got;
    std::memcpy(buffer2, buffer1, static_cast<size_t>(count) * sizeof(float));
    std::memcpy(state->cache, buffer1, static_cast<size_t>(count) * sizeof(float));
    state->fetch = 0;
  } else {
    std::memcpy(buffer2, state->cache, static_cast<size_t>(count) * sizeof(float));
    state->secondRead = 1;
  }
  return count;
}

void SFILTER_splitrestore(SFILTERNODE* node) {
  auto* state = reinterpret_cast<SPLITSTATE*>(node);
  if (state->cache != nullptr) SNDMEMI_free(state->cache);
  state->cache = nullptr;
  state->capacity = 0;
}

int SFILTER_createSOURCE(SRCSTATE* state) {
  // There is no process function yet, so SFILTER_initSOURCE must run before the node is pulled.
  ClearNode(&state->node, nullptr, nullptr);
  state->read = nullptr;
  return 0;
}

// Leaves links, key and port alone, so a node already wired can be pointed at new samples. With no
// restore function, the samples remain the caller's to free.
void SFILTER_initSOURCE(SRCSTATE* state, const float* address) {
  state->node.process = SFILTER_src;
  state->node.restore = nullptr;
  state->read = address;
}

int32_t SFILTER_src(SFILTERNODE* node, int32_t count, float*, float* buffer2, int32_t) {
  auto* state = reinterpret_cast<SRCSTATE*>(node);
  if (state->read == nullptr) return 0;
  std::memcpy(buffer2, state->read, static_cast<size_t>(count) * sizeof(float));
  // No end is checked: the caller must keep count samples readable at each pull, or set a new
  // address in time.
  state->read += count;
  return count;
}
