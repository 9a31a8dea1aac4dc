/*
 * Turns a fed section of VUZI ADPCM bytes into float samples, in whatever amounts the caller asks
 * for. Feed sets the byte range and sample total; Decode drains what the last block left over,
 * decodes whole blocks straight into the output, and passes a final partial block through mBlock.
 * decodexac advances the pointers and count in the shared mPacket record. The filter history there
 * carries over between blocks and sections until a raw block or SetState replaces it.
 */
#include "sound/CZQXABLKDecf.h"

#include <algorithm>

#include "platform/arena/ByteSwap.h"
#include "sound/Zerl.h"

namespace Snd {

const float xafilterf[4][2] = {
    {0.0f, 0.0f}, {240.0f / 256.0f, 0.0f}, {460.0f / 256.0f, -208.0f / 256.0f}, {392.0f / 256.0f, -220.0f / 256.0f}};

namespace {

struct XaTable {
  float step[16][16];
  constexpr XaTable() : step() {
    for (int s = 0; s < 16; ++s) {
      for (int q = 0; q < 16; ++q) {
        // Nibbles 8 to 15 are negative: at shift 0, nibble 8 gives -8 * 4096 = -32768, the 16-bit
        // minimum.
        const int v = q < 8 ? q : q - 16;
        step[s][q] = s <= 12 ? static_cast<float>(v * (1 << (12 - s))) : 0.0f;
      }
    }
  }
};
constexpr XaTable kXaTable;

}  // namespace

extern const float (*const xatablef)[16] = kXaTable.step;

int32_t VuziBlockBytes(const uint8_t* block, const uint8_t* end) {
  if (block == nullptr || end == nullptr || block >= end) return 0;
  // The marker cannot clash with a valid compressed header, since its high nibble would be
  // predictor 14.
  const int32_t bytes = block[0] == kVuziRawMarker ? kVuziRawBlockBytes : kVuziBlockBytes;
  return end - block >= bytes ? bytes : 0;
}

void VuziDecodeCompressed(const uint8_t* block, float* output, float& yn1, float& yn2) {
  // Predictor numbers above 3 do not occur in valid data; they read as predictor 0
  // so that no table is indexed past its end.
  const int predictor = block[0] >> 4;
  const float* coefficients = xafilterf[predictor < 4 ? predictor : 0];
  const float c1 = coefficients[0];
  const float c2 = coefficients[1];
  const float* step = xatablef[block[0] & 0x0F];
  float y1 = yn1;
  float y2 = yn2;
  for (int i = 0; i < kVuziBlockSamples / 2; ++i) {
    const uint8_t b = block[1 + i];
    const float high = step[b >> 4] + c1 * y1 + c2 * y2;
    // The second sample's history is the one just computed, then y1; y2 is already out of reach.
    const float low = step[b & 0x0F] + c1 * high + c2 * y1;
    output[2 * i] = high;
    output[2 * i + 1] = low;
    y2 = high;
    y1 = low;
  }
  yn1 = y1;
  yn2 = y2;
}

void process_raw_block(MXAPACKETF* record) {
  const uint8_t* p = record->input + 1;
  // The history comes from the block's own header, not from the samples written below.
  record->yn1 = static_cast<float>(static_cast<int16_t>(kestrel::LoadBE16(p)));
  record->yn2 = static_cast<float>(static_cast<int16_t>(kestrel::LoadBE16(p + 2)));
  p += 4;
  for (int i = 0; i < kVuziBlockSamples; ++i) {
    record->output[i] = static_cast<float>(static_cast<int16_t>(kestrel::LoadBE16(p + 2 * i)));
  }
  record->input += kVuziRawBlockBytes;
  record->output += kVuziBlockSamples;
}

bool decodexac(MXAPACKETF* record) {
  while (record->count > 0) {
    const int32_t bytes = VuziBlockBytes(record->input, record->inputEnd);
    // The record still points at the block that did not fit, and output marks the end of what was
    // decoded.
    if (bytes == 0) return false;
    if (bytes == kVuziRawBlockBytes) {
      process_raw_block(record);
    } else {
      VuziDecodeCompressed(record->input, record->output, record->yn1, record->yn2);
      record->input += kVuziBlockBytes;
      record->output += kVuziBlockSamples;
    }
    record->count -= kVuziBlockSamples;
  }
  return true;
}

int CZQXABLKDecf::Feed(const uint8_t* data, int32_t byteCount, int32_t sampleCount) {
  if (data == nullptr || mToDeliver > 0) return -1;
  mToDeliver = std::max(sampleCount, 0);
  mByteCount = std::max(byteCount, 0);
  mPacket.input = data;
  mPacket.inputEnd = data + mByteCount;
  return 0;
}

void CZQXABLKDecf::Exhaust() {
  mToDeliver = 0;
  mBufferLeft = 0;
  mBufferRead = 0;
}

int32_t CZQXABLKDecf::Decode(float* output, int32_t maximum) {
  if (mToDeliver <= 0 || maximum <= 0) return 0;
  const int32_t n = std::min(maximum, mToDeliver);
  int32_t written = std::min(n, mBufferLeft);
  Zerl::CopyFloats(output, mBlock + 2 + mBufferRead, written);
  mBufferRead += written;
  mBufferLeft -= written;
  const int32_t whole = (n - written) / kVuziBlockSamples;
  if (whole > 0) {
    mPacket.count = whole * kVuziBlockSamples;
    mPacket.output = output + written;
    const bool complete = decodexac(&mPacket);
    // Taken from the output pointer, so blocks finished before a failure are counted.
    written = static_cast<int32_t>(mPacket.output - output);
    if (!complete) {
      Exhaust();
      return written;
    }
  }
  // Less than one block is left here, and the block buffer is empty, so it can be overwritten.
  // Asking for 40 samples with nothing buffered decodes 28 directly, copies 12 and keeps 16.
  const int32_t remainder = n - written;
  if (remainder > 0) {
    mPacket.count = kVuziBlockSamples;
    mPacket.output = mBlock + 2;
    if (!decodexac(&mPacket)) {
      Exhaust();
      return written;
    }
    Zerl::CopyFloats(output + written, mBlock + 2, remainder);
    written += remainder;
    mBufferRead = remainder;
    mBufferLeft = kVuziBlockSamples - remainder;
  }
  mToDeliver -= written;
  // Samples past the section's total are padding of its last block and must not leak into the next
  // section.
  if (mToDeliver == 0) {
    mBufferLeft = 0;
    mBufferRead = 0;
  }
  return written;
}

}  // namespace Snd
