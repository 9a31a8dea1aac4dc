/*
 * Changes a voice's duration by walking its source in windows and keeping, lengthening or merging
 * each one. A pull first asks stretchframesneeded how many source frames the request will use,
 * fetches exactly that many from the input node, and then lets stretch spend them. Both run the
 * same decisions through determineaction, the first on copies and the second on the real state, so
 * their loops must stay in step and the ratio must not change between them. Finished frames that
 * did not fit the request wait in the output buffer for the next pull. Once the table's frames are
 * used up, input passes straight through.
 */
#include "sound/SFilterTimeStretch.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/arena/ByteSwap.h"
#include "sound/SndDriver.h"
#include "sound/SndMemory.h"
#include "sound/SndPacketPlayer.h"
#include "sound/Zerl.h"

namespace {

constexpr float kStretchMultiplierScale = 0.000244140625f;  // 1 / 4096
constexpr uint32_t kStretchGrowthStep = 64;                   // samples

int32_t StretchTableFrames(const uint8_t* table) { return static_cast<int32_t>(kestrel::LoadBE32(table + 2)); }

}  // namespace

// The tests build on each other: the header must be present before it is read, and H must not be 0
// before the division by 2H.
const char* SFILTER_timestretchcheck(const uint8_t* table, uint32_t bytes, int64_t sampleFrames) {
  if (table == nullptr || bytes < kStretchTableHeaderBytes) return "its time-stretch table is shorter than its header";
  const int32_t half = table[1];
  if (half == 0) return "its time-stretch table has a half window of 0";
  const int32_t frames = StretchTableFrames(table);
  if (frames < 0) return "its time-stretch table covers a negative frame count";
  if (sampleFrames >= 0 && frames > sampleFrames) return "its time-stretch table covers more frames than the sample has";
  // Each decision takes one byte per window of source frames at most.
  const uint64_t needed = static_cast<uint64_t>(frames) / static_cast<uint64_t>(2 * half);
  // A remainder shorter than a window needs no action: H = 128 and 1000 frames give 3 windows, so
  // 9 bytes are enough.
  if (needed > bytes - kStretchTableHeaderBytes) return "its time-stretch table has fewer actions than its frame count needs";
  for (uint64_t i = 0; i < needed; ++i) {
    // Keeps the offset d + H within W, so a lengthened window of W + offset frames fits the output
    // buffer of two largest windows.
    if (table[kStretchTableHeaderBytes + i] > half) return "its time-stretch table has an action past its half window";
  }
  return nullptr;
}

int SFILTER_timestretchinit(TIMESTRETCHSTATE* s, const uint8_t* table, int mixerVoice) {
  s->node.process = SFILTER_timestretch;
  s->node.restore = SFILTER_timestretchrestore;
  s->packetHandle = mixerVoice >= 0 ? SNDPKTPLAYI_voicetopackethandle(SNDDRV_getmastervoice(mixerVoice)) : -1;
  s->tablePosition = table + kStretchTableHeaderBytes;
  s->ratio = 1.0f;
  s->error = 0.0f;
  s->window = 2 * table[1];
  s->framesLeft = StretchTableFrames(table);
  s->held = 0;
  s->available = 0;
  s->readPosition = 0;
  s->input = nullptr;
  s->inputCapacity = 0;
  s->callerLimit = kStretchCallerLimitBytes;
  return 0;
}

void SFILTER_timestretchrestore(SFILTERNODE* node) {
  auto* s = reinterpret_cast<TIMESTRETCHSTATE*>(node);
  if (s->input != nullptr) SNDMEMI_free(s->input);
  s->input = nullptr;
  s->inputCapacity = 0;
}

void SFILTER_timestretchsetratio(TIMESTRETCHSTATE* s, int32_t multiplier) {
  s->ratio = static_cast<float>(multiplier) * kStretchMultiplierScale;
}

// Picks the choice that leaves the smaller absolute error; a tie changes the window. With W = 256,
// d = 64 and ratio 1.5, the offset is 192: keeping gives -128 and lengthening 64, so it lengthens.
// The next window with the same d starts at 64 and is kept, at -64.
int32_t determineaction(int32_t window, float ratio, const uint8_t** tablePosition, float* error) {
  const int32_t offset = static_cast<int32_t>(**tablePosition) + window / 2;
  const auto w = static_cast<float>(window);
  const auto off = static_cast<float>(offset);
  const float keep = *error + w - ratio * w;
  if (ratio < 1.0f) {
    // Merging spends two windows of source, so it is measured against twice the ratio and takes
    // two action bytes.
    const float cut = *error + (2.0f * w - off) - (2.0f * ratio) * w;
    if (std::abs(keep) < std::abs(cut)) {
      *error = keep;
      *tablePosition += 1;
      return 0;
    }
    *error = cut;
    *tablePosition += 2;
    return -offset;
  }
  const float add = *error + (w + off) - ratio * w;
  *tablePosition += 1;
  if (std::abs(keep) < std::abs(add)) {
    *error = keep;
    return 0;
  }
  *error = add;
  return offset;
}

// Blends a with the run of a and b that starts `shift` frames later. Lengthening fades from the
// later run back to a and so ends on the end of a, where b can follow. Shortening fades from a to
// the later run and ends just before b[shift].
void crossfade(const float* a, const float* b, float* out, int32_t window, int32_t offset) {
  const int32_t shift = std::abs(offset);
  const float step = 1.0f / static_cast<float>(window);
  float g = offset > 0 ? 1.0f : 0.0f;
  const float delta = offset > 0 ? -step : step;
  for (int32_t k = 0; k < window; ++k) {
    const float x = k + shift < window ? a[k + shift] : b[k + shift - window];
    out[k] = g * x + (1.0f - g) * a[k];
    g += delta;
  }
}

// Hands over finished frames, at most what is wanted, and advances the caller's count and pointer
// together with the buffer's.
int32_t transferframes(TIMESTRETCHSTATE* s, int32_t* wanted, float** destination) {
  const int32_t take = std::min(*wanted, s->available);
  Snd::Zerl::CopyFloats(*destination, s->output + s->readPosition, take);
  s->available -= take;
  s->readPosition += take;
  *wanted -= take;
  *destination += take;
  return take;
}

// `source` must hold the frames stretchframesneeded counted for the same state and count. Returns
// less than `count` only when the table's frames run out.
int32_t stretch(TIMESTRETCHSTATE* s, int32_t count, const float* source, float* destination) {
  int32_t wanted = count;
  float* out = destination;
  transferframes(s, &wanted, &out);
  if (wanted == 0) return count;
  const int32_t w = s->window;
  int32_t action = 0;
  while (wanted > 0) {
    if (s->framesLeft < w) break;
    // Lengthening and merging both read a second window, so the last whole window is always kept
    // and its action byte goes unread.
    action = s->framesLeft < 2 * w ? 0 : determineaction(w, s->ratio, &s->tablePosition, &s->error);
    // A held window comes before everything in `source`, so it is used first and `source` does not
    // advance for it.
    const float* a = s->heldWindow;
    if (s->held == 0) {
      a = source;
      source += w;
    }
    if (action == 0) {
      Snd::Zerl::CopyFloats(s->output, a, w);
      s->available = w;
      s->framesLeft -= w;
    } else if (action > 0) {
      Snd::Zerl::CopyFloats(s->output, a, action);
      crossfade(a, source, s->output + action, w, action);
      s->available = w + action;
      // Only the first window is spent; the second was just read for the fade and becomes the next
      // window.
      s->framesLeft -= w;
    } else {
      const int32_t off = -action;
      crossfade(a, source, s->output, w, action);
      Snd::Zerl::CopyFloats(s->output + w, source + off, w - off);
      s->available = 2 * w - off;
      s->framesLeft -= 2 * w;
      source += w;
    }
    s->held = 0;
    s->readPosition = 0;
    transferframes(s, &wanted, &out);
  }
  // The request ended on a lengthened window, whose following window was already pulled from the
  // input. It is saved here because the input will not deliver it again.
  if (action > 0) {
    Snd::Zerl::CopyFloats(s->heldWindow, source, w);
    s->held = w;
    source += w;
  }
  // Fewer frames than a window remain, so they are copied unstretched.
  if (wanted > 0) {
    const int32_t take = std::min(wanted, s->framesLeft);
    Snd::Zerl::CopyFloats(out, source, take);
    s->framesLeft -= take;
    wanted -= take;
  }
  return count - wanted;
}

// With W = 256, nothing buffered or held, and a first offset of +192, 400 frames need one window
// that yields 448, plus the one it fades against: 512. The next call finds 48 frames buffered and
// a window held.
int32_t stretchframesneeded(const TIMESTRETCHSTATE* s, int32_t count) {
  if (s->available >= count) return 0;
  int32_t need = count - s->available;
  const uint8_t* position = s->tablePosition;
  float error = s->error;
  int32_t left = s->framesLeft;
  const int32_t w = s->window;
  int32_t total = 0;
  int32_t action = 0;
  while (need > 0 && left >= w) {
    action = left < 2 * w ? 0 : determineaction(w, s->ratio, &position, &error);
    const int32_t used = action >= 0 ? w : 2 * w;
    const int32_t yielded = action >= 0 ? w + action : 2 * w + action;
    need = std::max(0, need - yielded);
    left -= used;
    total += used;
  }
  if (action > 0) total += w;
  if (need > 0) total += std::min(need, left);
  // Held frames were pulled by an earlier call and are still counted in framesLeft.
  return std::max(0, total - s->held);
}

namespace {

// The part of the pull after the table's frames ran out: what the output buffer
// still holds, then the input passed straight through.
int32_t StretchPassThrough(TIMESTRETCHSTATE* s, int32_t count, float* buffer1, float* buffer2, int32_t port) {
  int32_t wanted = count;
  float* out = buffer2;
  const int32_t buffered = transferframes(s, &wanted, &out);
  if (wanted == 0) return count;
  SFILTERNODE* input = s->node.input1;
  const int32_t got = input == nullptr ? -1 : input->process(input, wanted, buffer1, out, port);
  // With nothing buffered the input's own result goes back, so its end is reported. With frames
  // buffered they are delivered first, padded with zeros if the input gave none.
  if (got > 0 || buffered == 0) return buffered == 0 ? got : count;
  std::fill(out, out + wanted, 0.0f);
  return count;
}

// 431 frames fill the 1724 bytes exactly and use buffer1; 432 take a private buffer of 448. The
// old buffer is freed only after the new one exists, and its contents are not copied because each
// pull refills it.
float* StretchInputArea(TIMESTRETCHSTATE* s, int32_t frames, float* buffer1) {
  if (static_cast<int64_t>(frames) * 4 <= s->callerLimit) return buffer1;
  const uint32_t needed = (static_cast<uint32_t>(frames) & ~(kStretchGrowthStep - 1)) + kStretchGrowthStep;
  if (s->inputCapacity < needed) {
    auto* grown = static_cast<float*>(SNDMEMI_allocz(needed * sizeof(float)));
    if (grown == nullptr) return nullptr;
    if (s->input != nullptr) SNDMEMI_free(s->input);
    s->input = grown;
    s->inputCapacity = needed;
  }
  return s->input;
}

}  // namespace

int32_t SFILTER_timestretch(SFILTERNODE* node, int32_t count, float* buffer1, float* buffer2, int32_t) {
  auto* s = reinterpret_cast<TIMESTRETCHSTATE*>(node);
  const int32_t port = node->port;
  if (s->framesLeft <= 0) return StretchPassThrough(s, count, buffer1, buffer2, port);
  const int32_t frames = stretchframesneeded(s, count);
  // Returns before anything is pulled or decided, so a later call can repeat the same request.
  if (s->packetHandle >= 0 && frames > SNDPKTPLAY_framesoutstanding(s->packetHandle)) return 0;
  float* area = buffer1;
  if (frames > 0) {
    area = StretchInputArea(s, frames, buffer1);
    if (area == nullptr) return -1;  // the heap refused: the voice ends
    SFILTERNODE* input = node->input1;
    // The buffers swap roles: the input works in buffer2 and delivers to `area`, leaving buffer2
    // free for the stretched output.
    const int32_t got = input == nullptr ? -1 : input->process(input, frames, buffer2, area, port);
    if (got <= 0) return got;
  }
  const int32_t written = stretch(s, count, area, buffer2);
  std::fill(buffer2 + written, buffer2 + count, 0.0f);
  return count;
}
