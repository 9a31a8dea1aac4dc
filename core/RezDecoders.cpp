#include "core/RezDecoders.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kFlagMarker = 0x100;  // above the eight flag bits of a flag byte
constexpr uint32_t kWindow = 4096;

// Copies the reference `word` to out + position and advances position. False when
// it reaches before the start of the output. The copy is cut at the unpacked size.
// (Locals rather than state fields: byte stores may alias anything, and the decode
// loop keeps its counters in registers.)
inline bool CopyReference(uint8_t* out, uint32_t& position, uint32_t size, uint32_t word) {
  const uint32_t distance = kWindow - (word & 0xFFFu);
  if (distance > position) return false;
  const uint32_t length = std::min((word >> 12) + 3, size - position);
  uint8_t* to = out + position;
  const uint8_t* from = to - distance;
  if (distance >= length) {
    std::memcpy(to, from, length);
  } else if (distance == 1) {
    std::memset(to, *from, length);
  } else {
    // Overlapping: the copy repeats the last `distance` bytes, which is what copying
    // one byte at a time forward gives. Each step copies at most one period.
    for (uint32_t done = 0; done < length;) {
      const uint32_t n = std::min(distance, length - done);
      std::memcpy(to + done, to + done - distance, n);
      done += n;
    }
  }
  position += length;
  return true;
}

}  // namespace

void RezDecodeBegin(RezDecodeState& state, uint8_t* destination, uint32_t unpackedSize) {
  state = RezDecodeState{};
  state.output = destination;
  state.size = unpackedSize;
  if (unpackedSize == 0) state.result = RezDecodeResult::kDone;
}

RezDecodeResult DLZSS(RezDecodeState& state, const uint8_t* input, uint32_t inputLength) {
  if (state.result != RezDecodeResult::kNeedMore || inputLength == 0) return state.result;
  const uint8_t* in = input;
  const uint8_t* const end = input + inputLength;
  uint8_t* const out = state.output;
  const uint32_t size = state.size;
  uint32_t position = state.position;
  uint32_t flags = state.code;
  bool corrupt = false;

  // The second byte of a reference split between two pieces.
  if (state.pending >= 0) {
    const uint32_t word = static_cast<uint32_t>(state.pending) | (uint32_t{*in++} << 8);
    state.pending = -1;
    corrupt = !CopyReference(out, position, size, word);
  }

  while (!corrupt && position < size) {
    if (flags == 1) {
      if (in == end) break;
      flags = *in++ | kFlagMarker;
    }
    if (in == end) break;
    const bool literal = (flags & 1u) != 0;
    flags >>= 1;
    if (literal) {
      out[position++] = *in++;
      continue;
    }
    if (end - in < 2) {
      state.pending = *in++;
      break;
    }
    const uint32_t word = in[0] | (uint32_t{in[1]} << 8);
    in += 2;
    corrupt = !CopyReference(out, position, size, word);
  }
  state.code = flags;
  state.position = position;
  if (corrupt) state.result = RezDecodeResult::kCorrupt;
  else if (position == size) state.result = RezDecodeResult::kDone;
  return state.result;
}

RezDecodeResult DRLE(RezDecodeState& state, const uint8_t* input, uint32_t inputLength) {
  if (state.result != RezDecodeResult::kNeedMore || inputLength == 0) return state.result;
  const uint8_t* in = input;
  const uint8_t* const end = input + inputLength;
  uint8_t* const out = state.output;
  const uint32_t size = state.size;
  uint32_t position = state.position;
  uint32_t literals = state.pending > 0 ? static_cast<uint32_t>(state.pending) : 0;
  uint32_t runControl = state.code >= 0x80 ? state.code : 0;

  while (position < size && in != end) {
    const uint32_t room = size - position;
    if (literals > 0) {
      const uint32_t n = std::min({literals, room, static_cast<uint32_t>(end - in)});
      std::memcpy(out + position, in, n);
      position += n;
      in += n;
      literals -= n;
      continue;
    }
    if (runControl != 0) {
      const uint32_t n = std::min(0x101 - runControl, room);
      std::memset(out + position, *in++, n);
      position += n;
      runControl = 0;
      continue;
    }
    const uint32_t control = *in++;
    if (control < 0x80) literals = control + 1;
    else runControl = control;
  }
  state.position = position;
  state.pending = static_cast<int32_t>(literals);
  state.code = runControl;
  if (position == size) state.result = RezDecodeResult::kDone;
  return state.result;
}
