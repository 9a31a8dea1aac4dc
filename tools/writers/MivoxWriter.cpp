/*
 * Writes Mivox speech-style streams from a frame-by-frame description, which comes either from a
 * text source through ParseMivoxSource or from samples through EncodeMivox. WriteMivox checks a
 * frame's fields, then packs them into a bit stream whose lowest bits come first. EncodeMivox
 * models each frame with quantised lattice coefficients, then describes what is left in each
 * subframe as a scaled piece of past excitation plus pulses. It keeps the excitation rebuilt from
 * quantised values as history, so later subframes predict from what the written fields describe.
 */
#include "tools/writers/MivoxWriter.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "core/MathFun.h"
#include "sound/CMVBLKDecf.h"
#include "tools/writers/SourceText.h"

namespace kestrel::tools {

namespace {

constexpr int kSub = Snd::kMivoxSubframeSamples;
constexpr int kFrame = Snd::kMivoxFrameSamples;
constexpr int kOrder = Snd::kMivoxOrder;
constexpr int kPast = Snd::kMivoxPastExcitation;

// LSB-first bits: the first bit written is the lowest of its byte.
class MivoxBitWriter {
 public:
  void Bit(uint32_t bit) {
    mCurrent |= (bit & 1u) << mBits;
    if (++mBits == 8) Flush();
  }
  void Bits(uint32_t value, int count) {
    for (int i = 0; i < count; ++i) Bit(value >> i);
  }
  void Ones(int count) {
    for (int i = 0; i < count; ++i) Bit(1);
  }
  // Fills up the current byte with zero bits; does nothing on a byte boundary.
  void Align() {
    if (mBits > 0) Flush();
  }
  void Byte(uint8_t value) {
    Align();
    mBytes.push_back(value);
  }
  // High byte first, unlike the bit fields, which go lowest bit first. Byte aligns before writing,
  // so a word always starts on a byte boundary.
  void Word16(int value) {
    Byte(static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8));
    Byte(static_cast<uint8_t>(value));
  }
  std::vector<uint8_t>& Bytes() {
    Align();
    return mBytes;
  }

 private:
  void Flush() {
    mBytes.push_back(static_cast<uint8_t>(mCurrent));
    mCurrent = 0;
    mBits = 0;
  }
  std::vector<uint8_t> mBytes;
  uint32_t mCurrent = 0;
  int mBits = 0;
};

// The code for a pulse depends on the one before: state 1 follows a magnitude of 2 or more, state
// 0 anything else. In state 1 the leading run of ones is one shorter, so a state that is not
// updated correctly garbles the rest of the subframe.
void MivoxWriteTablePulses(MivoxBitWriter& w, const std::vector<int>& pulses) {
  int state = 0;
  size_t j = 0;
  while (j < pulses.size()) {
    size_t zeros = 0;
    while (j + zeros < pulses.size() && pulses[j + zeros] == 0) ++zeros;
    if (zeros >= 7) {
      // The 6-bit field holds run - 7, so one code covers 7 to 70 zeros. 75 zeros become a run of
      // 70 and then five single zeros, since the remaining five are too few for another run.
      const size_t run = std::min<size_t>(zeros, 70);
      w.Ones(state == 0 ? 8 : 7);
      w.Bits(static_cast<uint32_t>(run - 7), 6);
      j += run;
      state = 0;
      continue;
    }
    const int v = pulses[j++];
    const int m = std::abs(v);
    if (m == 0) {
      w.Bits(0, 2);
      state = 0;
    } else if (m == 1) {
      // State 0 spells -1 and +1 as 0 1 and 1 0, state 1 as 0 1 0 and 0 1 1.
      if (state == 0) {
        w.Bit(v < 0 ? 0 : 1);
        w.Bit(v < 0 ? 1 : 0);
      } else {
        w.Bit(0);
        w.Bit(1);
        w.Bit(v > 0 ? 1 : 0);
      }
      state = 0;
    } else if (m <= 6) {
      // In state 0 a pulse of +3 is 1 1 1 0 1, and in state 1 it is 1 1 0 1; the last bit is the
      // sign.
      w.Ones(state == 0 ? m : m - 1);
      w.Bit(0);
      w.Bit(v > 0 ? 1 : 0);
      state = 1;
    } else {
      // Magnitudes from 7 up add a second row of ones for the excess: +9 in state 0 is seven ones,
      // 0, two ones, 0, then the sign bit 1.
      w.Ones(state == 0 ? 7 : 6);
      w.Bit(0);
      w.Ones(m - 7);
      w.Bit(0);
      w.Bit(v > 0 ? 1 : 0);
      state = 1;
    }
  }
}

// One bit tells zero from nonzero and a second gives the sign. The magnitude is not written, which
// is why MivoxCheckFrame accepts only 0, 2 and -2 here.
void MivoxWriteTernaryPulses(MivoxBitWriter& w, const std::vector<int>& pulses) {
  for (const int v : pulses) {
    w.Bit(v != 0 ? 1 : 0);
    if (v != 0) w.Bit(v > 0 ? 1 : 0);
  }
}

// Rejects values that would not fit their bit fields, since the bit writer would silently cut
// them. On failure `error` is set and false is returned.
bool MivoxCheckFrame(const MivoxStreamSource& s, size_t index, const MivoxFrameSource& f, std::string& error) {
  const std::string at = "frame " + std::to_string(index) + ": ";
  for (int i = 0; i < kOrder; ++i) {
    if (f.q[static_cast<size_t>(i)] < 0 || f.q[static_cast<size_t>(i)] > (i < 4 ? 63 : 31)) {
      return error = at + "coefficient index " + std::to_string(i) + " out of range", false;
    }
  }
  // The first coefficient index selects the pulse coding for the whole frame. With h = 4, an index
  // of 28 or more means ternary pulses. WriteMivox repeats this test, and the two must agree.
  const bool ternary = f.q[0] >= 32 - s.h;
  // A two-phase subframe carries half as many pulses as it has samples.
  const size_t count = s.twoPhase ? kSub / 2 : kSub;
  for (const MivoxSubframeSource& sub : f.subframes) {
    if (sub.lag < 0 || sub.lag > 255 || sub.gain < 0 || sub.gain > 15 || sub.amplitude < 0 || sub.amplitude > 63 ||
        sub.phase < 0 || sub.phase > 1 || sub.fill < 0 || sub.fill > 1) {
      return error = at + "a subframe field is out of range", false;
    }
    if (sub.pulses.size() != count) return error = at + "a subframe needs " + std::to_string(count) + " pulses", false;
    for (const int v : sub.pulses) {
      if (ternary ? (v != 0 && v != 2 && v != -2) : std::abs(v) > 4096) {
        return error = at + "pulse " + std::to_string(v) + " cannot be coded", false;
      }
    }
  }
  // A patch needs the marker byte, which exists only when version is nonzero, and has to end
  // within the frame.
  if (f.patched && (s.version == 0 || f.patchOffset < 0 || f.patchOffset + static_cast<int>(f.patch.size()) > kFrame)) {
    return error = at + "its patch lies outside the frame (or the stream has no markers)", false;
  }
  return true;
}

}  // namespace

// `bytes` is replaced only after the last frame has been written, so a rejected source leaves it
// as it was.
bool WriteMivox(const MivoxStreamSource& s, std::vector<uint8_t>& bytes, std::string& error) {
  if (s.h < 0 || s.h > 15 || s.g < 0 || s.g > 15 || s.r < 0 || s.r > 63) return error = "header field out of range", false;
  MivoxBitWriter w;
  for (size_t i = 0; i < s.frames.size(); ++i) {
    const MivoxFrameSource& f = s.frames[i];
    if (!MivoxCheckFrame(s, i, f, error)) return false;
    // With markers, frames start on a byte boundary. With version 0 there is no alignment between
    // frames, and the next one continues at the very next bit.
    if (s.version != 0) w.Byte(f.patched ? Snd::kMivoxPatchMarker : 0);
    // The stream's settings appear once, 15 bits in the first frame, after its marker if there is
    // one. A source without frames therefore writes no settings at all.
    if (i == 0) {
      w.Bit(s.twoPhase ? 1 : 0);
      w.Bits(static_cast<uint32_t>(s.h), 4);
      w.Bits(static_cast<uint32_t>(s.g), 4);
      w.Bits(static_cast<uint32_t>(s.r), 6);
    }
    for (int k = 0; k < kOrder; ++k) w.Bits(static_cast<uint32_t>(f.q[static_cast<size_t>(k)]), k < 4 ? 6 : 5);
    const bool ternary = f.q[0] >= 32 - s.h;
    for (const MivoxSubframeSource& sub : f.subframes) {
      w.Bits(static_cast<uint32_t>(sub.lag), 8);
      w.Bits(static_cast<uint32_t>(sub.gain), 4);
      w.Bits(static_cast<uint32_t>(sub.amplitude), 6);
      if (s.twoPhase) {
        w.Bit(static_cast<uint32_t>(sub.phase));
        w.Bit(static_cast<uint32_t>(sub.fill));
      }
      if (ternary) MivoxWriteTernaryPulses(w, sub.pulses);
      else MivoxWriteTablePulses(w, sub.pulses);
    }
    // The patch follows the frame's bit fields on a byte boundary: offset, sample count, then the
    // samples as 16-bit words.
    if (s.version != 0) {
      w.Align();
      if (f.patched) {
        w.Word16(f.patchOffset);
        w.Word16(static_cast<int>(f.patch.size()));
        for (const int16_t v : f.patch) w.Word16(v);
      }
    }
  }
  bytes = std::move(w.Bytes());
  return true;
}

namespace {

// Reads comma-separated numbers, where COUNT*VALUE repeats a value: "3*0,2" gives 0, 0, 0, 2.
// Results are added to `values`, so a second list extends the first, and a bad item leaves the
// earlier ones in place.
bool MivoxParseList(const std::string& text, std::vector<int>& values) {
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    long long count = 1;
    long long value = 0;
    const size_t star = item.find('*');
    if (star != std::string::npos) {
      if (!ParseNumber(item.substr(0, star), count) || count < 0 || count > 1000) return false;
      item = item.substr(star + 1);
    }
    if (!ParseNumber(item, value) || value < -32768 || value > 32767) return false;
    values.insert(values.end(), static_cast<size_t>(count), static_cast<int>(value));
  }
  return true;
}

// Checks only the 16-bit range, leaving `value` alone on failure. Tighter limits of individual
// fields are checked when WriteMivox runs.
bool MivoxParseInt(const std::string& text, int& value) {
  long long v = 0;
  if (!ParseNumber(text, v) || v < -32768 || v > 32767) return false;
  value = static_cast<int>(v);
  return true;
}

}  // namespace

// Frames are appended to `s`, so pass an empty one for a fresh stream. After an error it holds
// what was read up to that point.
bool ParseMivoxSource(const std::string& text, MivoxStreamSource& s, std::string& error) {
  SourceLines lines(text);
  std::string word;
  std::istringstream in;
  // Starts at the full count of four, as if a frame were complete; a "frame" line resets it to 0.
  size_t subframe = 4;
  while (lines.Next(word, in)) {
    std::string item;
    std::string key;
    std::string value;
    if (word == "frame") {
      s.frames.emplace_back();
      subframe = 0;
    } else if (word == "sub") {
      if (s.frames.empty() || subframe >= 4) return error = lines.Error("a subframe outside a frame"), false;
    } else if (word != "header") {
      return error = lines.Error("unknown directive \"" + word + "\""), false;
    }
    while (in >> item) {
      if (!SplitKeyValue(item, key, value)) return error = lines.Error("\"" + item + "\" is not KEY=VALUE"), false;
      bool ok = true;
      if (word == "header") {
        int v = 0;
        ok = MivoxParseInt(value, v);
        if (key == "twophase") s.twoPhase = v != 0;
        else if (key == "h") s.h = v;
        else if (key == "g") s.g = v;
        else if (key == "r") s.r = v;
        else if (key == "version") s.version = v;
        else ok = false;
      } else if (word == "frame") {
        MivoxFrameSource& f = s.frames.back();
        if (key == "q") {
          std::vector<int> q;
          // Read into a temporary first, so f.q changes only when exactly twelve values were
          // given.
          ok = MivoxParseList(value, q) && q.size() == 12;
          if (ok) std::copy(q.begin(), q.end(), f.q.begin());
        } else if (key == "patch") {
          // The form is OFFSET:SAMPLES, so patch=10:4*0 replaces four samples from sample 10 with
          // zeros.
          const size_t colon = value.find(':');
          std::vector<int> samples;
          ok = colon != std::string::npos && MivoxParseInt(value.substr(0, colon), f.patchOffset) &&
               MivoxParseList(value.substr(colon + 1), samples);
          f.patched = ok;
          for (const int v : samples) f.patch.push_back(static_cast<int16_t>(v));
        } else {
          ok = false;
        }
      } else {
        MivoxSubframeSource& sub = s.frames.back().subframes[subframe];
        if (key == "lag") ok = MivoxParseInt(value, sub.lag);
        else if (key == "gain") ok = MivoxParseInt(value, sub.gain);
        else if (key == "amp") ok = MivoxParseInt(value, sub.amplitude);
        else if (key == "phase") ok = MivoxParseInt(value, sub.phase);
        else if (key == "fill") ok = MivoxParseInt(value, sub.fill);
        else if (key == "pulses") ok = MivoxParseList(value, sub.pulses);
        else ok = false;
      }
      if (!ok) return error = lines.Error("bad \"" + item + "\""), false;
    }
    // Counted after the line's items, which need the current index. A "sub" line without items
    // still uses up one of the four places.
    if (word == "sub") ++subframe;
  }
  return true;
}

namespace {

// Reflection coefficients of the frame by the autocorrelation method, in the
// synthesis lattice's sign.
void MivoxAnalyse(const std::vector<float>& x, std::array<float, kOrder>& k) {
  double r[kOrder + 1] = {};
  const size_t n = x.size();
  std::vector<double> windowed(n);
  // A Hamming window fades the frame's ends, so the cut edges do not distort the correlations.
  for (size_t i = 0; i < n; ++i) windowed[i] = x[i] * (0.54 - 0.46 * std::cos(kestrel::core::kTwoPi * static_cast<double>(i) / static_cast<double>(n - 1)));
  for (int lag = 0; lag <= kOrder; ++lag) {
    for (size_t i = static_cast<size_t>(lag); i < n; ++i) r[lag] += windowed[i] * windowed[i - static_cast<size_t>(lag)];
  }
  k.fill(0.0f);
  // A silent frame keeps zero coefficients; going on would divide by an energy near zero.
  if (r[0] <= 1e-3) return;
  // Raising the zero-lag energy slightly keeps the recursion stable on very predictable input such
  // as a pure tone.
  r[0] *= 1.0001;
  double a[kOrder + 1] = {1.0};
  double e = r[0];
  // Levinson-Durbin recursion: step i adds one reflection coefficient and updates the lower-order
  // predictor. The update needs the old a[j] and a[i - j] together, hence the copy in `next`.
  for (int i = 1; i <= kOrder; ++i) {
    double acc = r[i];
    for (int j = 1; j < i; ++j) acc += a[j] * r[i - j];
    const double ki = -acc / e;
    double next[kOrder + 1];
    std::copy(a, a + kOrder + 1, next);
    for (int j = 1; j < i; ++j) next[j] = a[j] + ki * a[i - j];
    next[i] = ki;
    std::copy(next, next + kOrder + 1, a);
    e *= (1.0 - ki * ki);
    k[static_cast<size_t>(i - 1)] = static_cast<float>(ki);
  }
  // The decoder's lattice may use the opposite sign: keep the one whose direct form
  // predicts as the analysis does (y[n] = -sum a[j] y[n-j]).
  float direct[kOrder];
  Snd::MivoxLatticeToDirect(k.data(), direct);
  // With a[1] = -0.9 the predictor's first weight should be 0.9. If the lattice gives -0.9
  // instead, the sums are 1.8 against 0 and the signs are flipped.
  if (std::abs(direct[0] + static_cast<float>(a[1])) > std::abs(direct[0] - static_cast<float>(a[1]))) {
    for (float& v : k) v = -v;
  }
}

// Returns an index relative to `first`, which is the value the stream stores; the lower index wins
// a tie.
int MivoxNearest(float value, int first, int count) {
  int best = 0;
  for (int q = 1; q < count; ++q) {
    if (std::abs(Snd::coeff_table[first + q] - value) < std::abs(Snd::coeff_table[first + best] - value)) best = q;
  }
  return best;
}

}  // namespace

MivoxStreamSource EncodeMivox(const std::vector<int16_t>& samples, int version) {
  MivoxStreamSource s;
  s.version = version;
  s.h = 0;   // T = 32
  s.g = 0;   // A[0] = 8
  s.r = 63;  // A grows by 1.103 a step
  float amplitudes[Snd::kMivoxAmplitudes];
  amplitudes[0] = 8.0f;
  // Must follow the header values set above: r = 63 gives 1.04 + 0.063 = 1.103, so the steps run
  // 8, 8.82, 9.73 and so on.
  for (int i = 1; i < Snd::kMivoxAmplitudes; ++i) amplitudes[i] = amplitudes[i - 1] * (1.04f + 0.001f * 63.0f);
  const size_t frames = (samples.size() + kFrame - 1) / kFrame;
  // The kOrder zeros in front let the predictor look back from the very first sample, and the last
  // frame is filled up with zeros.
  std::vector<float> x(kOrder + frames * kFrame, 0.0f);
  for (size_t i = 0; i < samples.size(); ++i) x[kOrder + i] = samples[i];
  std::vector<float> excitation(kPast, 0.0f);
  for (size_t fi = 0; fi < frames; ++fi) {
    MivoxFrameSource f;
    const float* frame = x.data() + kOrder + fi * kFrame;
    std::array<float, kOrder> k{};
    MivoxAnalyse(std::vector<float>(frame, frame + kFrame), k);
    float targets[kOrder];
    for (int i = 0; i < kOrder; ++i) {
      const int q = i < 4 ? MivoxNearest(k[static_cast<size_t>(i)], 0, 64) : MivoxNearest(k[static_cast<size_t>(i)], 16, 32);
      f.q[static_cast<size_t>(i)] = q;
      // The filter is built from table values rather than the exact coefficients, so the residual
      // belongs to the filter the stream describes. Later coefficients use the 32 entries starting
      // at 16.
      targets[i] = Snd::coeff_table[i < 4 ? q : 16 + q];
    }
    const bool ternary = f.q[0] >= 32;
    float a[kOrder];
    Snd::MivoxLatticeToDirect(targets, a);
    for (int sf = 0; sf < Snd::kMivoxSubframes; ++sf) {
      const float* in = frame + sf * kSub;
      float residual[kSub];
      for (int n = 0; n < kSub; ++n) {
        float predicted = 0.0f;
        for (int j = 0; j < kOrder; ++j) predicted += a[j] * in[n - 1 - j];
        residual[n] = in[n] - predicted;
      }
      // The pitch predictor: the lag and gain of past excitation that best match.
      const size_t base = excitation.size();
      int bestLag = 0;
      float bestGain = 0.0f;
      float bestScore = 0.0f;
      for (int lag = 0; lag < 256; ++lag) {
        // Lag 0 is the latest kSub samples of excitation, and higher lags start further back. The
        // piece ends at or before `base`, so it never needs samples of the current subframe.
        const float* past = excitation.data() + base - static_cast<size_t>(lag + kSub);
        float cross = 0.0f;
        float energy = 0.0f;
        for (int n = 0; n < kSub; ++n) {
          cross += residual[n] * past[n];
          energy += past[n] * past[n];
        }
        // The score is the energy removed by the best gain, cross / energy. Negative matches are
        // skipped because the gain field holds only 0 to 15 fifteenths.
        if (energy > 0.0f && cross > 0.0f && cross * cross / energy > bestScore) {
          bestScore = cross * cross / energy;
          bestLag = lag;
          bestGain = cross / energy;
        }
      }
      MivoxSubframeSource& sub = f.subframes[static_cast<size_t>(sf)];
      sub.lag = bestLag;
      sub.gain = std::clamp(static_cast<int>(std::lround(bestGain * 15.0f)), 0, 15);
      const float beta = static_cast<float>(sub.gain) / 15.0f;
      const float* past = excitation.data() + base - static_cast<size_t>(bestLag + kSub);
      float target[kSub];
      float largest = 0.0f;
      for (int n = 0; n < kSub; ++n) {
        // Subtracting with the rounded gain leaves its rounding error in the target, where the
        // pulses can make up for it.
        target[n] = residual[n] - beta * past[n];
        largest = std::max(largest, std::abs(target[n]));
      }
      // Picks the smallest step whose reach covers the largest value, or the last step if none
      // does. With table pulses and a peak of 50, step 0 reaches 48 and step 1 about 52.9, so step
      // 1 is chosen.
      const float reach = ternary ? 3.0f : 6.0f;
      int amp = 0;
      while (amp < Snd::kMivoxAmplitudes - 1 && amplitudes[amp] * reach < largest) ++amp;
      sub.amplitude = amp;
      sub.pulses.resize(kSub);
      for (int n = 0; n < kSub; ++n) {
        const float v = target[n] / amplitudes[amp];
        int p = 0;
        if (ternary) p = v >= 1.0f ? 2 : v <= -1.0f ? -2 : 0;
        else p = std::clamp(static_cast<int>(std::lround(v)), -4096, 4096);
        sub.pulses[static_cast<size_t>(n)] = p;
      }
      for (int n = 0; n < kSub; ++n) {
        // Rebuilds the excitation from the quantised gain, amplitude and pulses; the next
        // subframes search this history, not the exact residual.
        excitation.push_back(beta * past[n] + amplitudes[amp] * static_cast<float>(sub.pulses[static_cast<size_t>(n)]));
        past = excitation.data() + base - static_cast<size_t>(bestLag + kSub);  // the vector may have moved
      }
    }
    // Keeps the last kPast samples, the history the next frame's lag search reads, and stops the
    // buffer growing with the stream.
    excitation.erase(excitation.begin(), excitation.end() - kPast);
    s.frames.push_back(std::move(f));
  }
  return s;
}

}  // namespace kestrel::tools
