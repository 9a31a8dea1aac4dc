// Splitting a Layer III stream into frames and re-wrapping its granules.

#include "tools/writers/Layer3Rewrap.h"

#include "sound/Layer3Tables.h"

namespace kestrel::tools {

namespace {

// Cuts a Layer III stream into whole frames by walking from header to header, then repacks each
// granule as a unit of its own. ReadFrameHeader supplies the frame length for the walk and the
// layout facts for the repacking. RewrapLayer3 reads side information and main data through two
// separate bit cursors and appends to the patch through a bit writer. The fields and main data are
// copied bit for bit, never decoded. This works only when a frame's main data starts in that same
// frame, so other streams are refused.
struct Layer3FrameHeader {
  int version;  // 3 MPEG-1, 2 MPEG-2, 0 the low-rate extension
  int rateIndex;
  int channelMode;
  int modeExtension;
  bool crc;
  int bytes;

  int channels() const { return channelMode == 3 ? 1 : 2; }
  bool mpeg1() const { return version == 3; }
  int sideInfoBytes() const { return mpeg1() ? (channels() == 1 ? 17 : 32) : (channels() == 1 ? 9 : 17); }
};

// Needs four readable bytes at p. For FF FB 90 00 the version is 3, the layer bits are 1 (Layer
// III), there is no CRC, the bit rate index is 9 and the rate index is 0.
bool ReadFrameHeader(const uint8_t* p, Layer3FrameHeader& header) {
  if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return false;
  header.version = (p[1] >> 3) & 3;
  const int layer = (p[1] >> 1) & 3;
  header.crc = (p[1] & 1) == 0;
  const int bitRateIndex = p[2] >> 4;
  header.rateIndex = (p[2] >> 2) & 3;
  const int padding = (p[2] >> 1) & 1;
  header.channelMode = p[3] >> 6;
  header.modeExtension = (p[3] >> 4) & 3;
  // Rejected before the tables are used: version 1 and rate index 3 are reserved, and bit rate
  // indices 0 (free format) and 15 give no rate to compute a length from.
  if (header.version == 1 || layer != 1 || header.rateIndex == 3 || bitRateIndex == 0 || bitRateIndex == 15) {
    return false;
  }
  const int group = header.version == 3 ? 0 : (header.version == 2 ? 1 : 2);
  const int rate = Snd::CMpegBaseRates::sSampleRateTable[group][header.rateIndex];
  const int kbits = Snd::tabsel_123[header.mpeg1() ? 0 : 1][2][bitRateIndex];
  // The length counts the header too. The factor is samples per frame / 8 * 1000: 1152 gives
  // 144000 and 576 gives 72000. At 128 kbit/s and 44100 Hz the division truncates 417.96 to 417,
  // and the padding bit makes it 418 where set.
  header.bytes = (header.mpeg1() ? 144000 : 72000) * kbits / rate + padding;
  return true;
}

// Bits of a byte string, most significant first.
class Layer3BitCursor {
 public:
  Layer3BitCursor(const uint8_t* data, size_t bytes) : data_(data), bits_(bytes * 8) {}
  uint32_t Read(int count) {
    uint32_t value = 0;
    for (int i = 0; i < count; ++i, ++position_) {
      // Past the end the cursor yields zeros and still advances, so position() can exceed bits();
      // callers that must not overrun check beforehand.
      const int bit = position_ < bits_ ? (data_[position_ >> 3] >> (7 - (position_ & 7))) & 1 : 0;
      value = (value << 1) | static_cast<uint32_t>(bit);
    }
    return value;
  }
  size_t position() const { return position_; }
  void Seek(size_t position) { position_ = position; }
  size_t bits() const { return bits_; }

 private:
  const uint8_t* data_;
  size_t bits_;
  size_t position_ = 0;
};

class Layer3BitWriter {
 public:
  explicit Layer3BitWriter(std::vector<uint8_t>& out) : out_(out) {}
  void Write(uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) {
      // A byte is added only when its first bit is due, so the writer starts on a new byte and
      // leaves whatever the vector already holds unchanged.
      if (bit_ == 0) out_.push_back(0);
      out_.back() |= static_cast<uint8_t>(((value >> i) & 1) << (7 - bit_));
      bit_ = (bit_ + 1) & 7;
    }
  }
  // Moves 16 bits at a time to stay within the 32-bit value; the remaining 0 to 15 bits follow,
  // and a count of 0 does nothing.
  void Copy(Layer3BitCursor& from, size_t count) {
    while (count >= 16) {
      Write(from.Read(16), 16);
      count -= 16;
    }
    Write(from.Read(static_cast<int>(count)), static_cast<int>(count));
  }
  // The unused low bits of the last byte are already zero, so forgetting the bit position is
  // enough. On a byte boundary nothing is added.
  void AlignToByte() { bit_ = 0; }

 private:
  std::vector<uint8_t>& out_;
  int bit_ = 0;
};

// Side-information bits of one channel's granule fields: MPEG-1 59, else 63.
int ChannelFieldBits(bool mpeg1) { return mpeg1 ? 59 : 63; }

}  // namespace

bool SplitLayer3Frames(const std::vector<uint8_t>& stream, std::vector<std::vector<uint8_t>>& frames,
                       std::string& error) {
  frames.clear();
  size_t at = 0;
  Layer3FrameHeader first{};
  while (at + 4 <= stream.size()) {
    Layer3FrameHeader header{};
    if (!ReadFrameHeader(stream.data() + at, header)) {
      error = "no Layer III frame header at byte " + std::to_string(at);
      return false;
    }
    if (frames.empty()) {
      // Only the channel count is compared, not the mode, so an encoder may switch between plain
      // and joint stereo from frame to frame.
      first = header;
    } else if (header.version != first.version || header.rateIndex != first.rateIndex ||
               header.channels() != first.channels()) {
      error = "the frame at byte " + std::to_string(at) + " changes the sample rate or channel count";
      return false;
    }
    if (at + static_cast<size_t>(header.bytes) > stream.size()) {
      error = "the frame at byte " + std::to_string(at) + " is cut short";
      return false;
    }
    frames.emplace_back(stream.begin() + static_cast<long>(at), stream.begin() + static_cast<long>(at + header.bytes));
    at += static_cast<size_t>(header.bytes);
  }
  if (frames.empty()) {
    error = "the stream holds no frame";
    return false;
  }
  return true;
}

bool RewrapLayer3(const std::vector<uint8_t>& stream, std::vector<uint8_t>& patch, std::string& error) {
  std::vector<std::vector<uint8_t>> frames;
  if (!SplitLayer3Frames(stream, frames, error)) return false;
  patch.clear();
  for (size_t f = 0; f < frames.size(); ++f) {
    const std::vector<uint8_t>& frame = frames[f];
    Layer3FrameHeader header{};
    // The result needs no check, since SplitLayer3Frames accepted this same header.
    ReadFrameHeader(frame.data(), header);
    const bool mpeg1 = header.mpeg1();
    const int channels = header.channels();
    // A CRC, when present, sits between header and side information; it is skipped and not carried
    // into the patch.
    const size_t sideStart = 4 + (header.crc ? 2 : 0);
    const size_t mainStart = sideStart + static_cast<size_t>(header.sideInfoBytes());
    if (mainStart > frame.size()) {
      error = "frame " + std::to_string(f) + " is shorter than its side information";
      return false;
    }
    Layer3BitCursor side(frame.data() + sideStart, static_cast<size_t>(header.sideInfoBytes()));
    if (side.Read(mpeg1 ? 9 : 8) != 0) {
      error = "frame " + std::to_string(f) + " draws on a bit reservoir";
      return false;
    }
    side.Read(mpeg1 ? (channels == 1 ? 5 : 3) : (channels == 1 ? 1 : 2));  // private bits
    uint32_t scfsi[2] = {0, 0};
    if (mpeg1) {
      for (int ch = 0; ch < channels; ++ch) scfsi[ch] = side.Read(4);
    }
    const size_t fieldsStart = side.position();
    // Created once per frame, because the second granule's main data starts at the bit where the
    // first one's ended. Whatever follows the last granule is dropped.
    Layer3BitCursor main(frame.data() + mainStart, frame.size() - mainStart);
    const int granules = mpeg1 ? 2 : 1;
    for (int gr = 0; gr < granules; ++gr) {
      // Each channel's part 2/3 length: the first 12 bits of its fields.
      int partBits[2] = {0, 0};
      for (int ch = 0; ch < channels; ++ch) {
        // Fields are ordered by granule, then channel. In MPEG-1 stereo they start at bit 20, so
        // granule 1, channel 0 lies at 20 + 2 * 59 = 138.
        side.Seek(fieldsStart + static_cast<size_t>((gr * channels + ch) * ChannelFieldBits(mpeg1)));
        partBits[ch] = static_cast<int>(side.Read(12));
      }
      // Checked before anything of this granule is written, because the cursor would fill an
      // overrun with zeros. On failure the patch still holds the granules already done.
      if (main.position() + static_cast<size_t>(partBits[0] + partBits[1]) > main.bits()) {
        error = "frame " + std::to_string(f) + "'s main data runs past the frame";
        return false;
      }
      patch.push_back(0x00);  // marker
      Layer3BitWriter out(patch);
      // Two bits per value, version on top. MPEG-1 mono at rate index 0 gives 3 << 6 | 3 << 2 =
      // 0xCC.
      const uint32_t headerByte = static_cast<uint32_t>(header.version << 6 | header.rateIndex << 4 |
                                                        header.channelMode << 2 | header.modeExtension);
      out.Write(headerByte, 8);
      out.Write(static_cast<uint32_t>(gr), 1);
      // These bits say which scale factors granule 1 takes over from granule 0, so they go only
      // with granule 1.
      if (mpeg1 && gr == 1) {
        for (int ch = 0; ch < channels; ++ch) out.Write(scfsi[ch], 4);
      }
      for (int ch = 0; ch < channels; ++ch) {
        // The length read above moved the cursor, so it is set back to copy the fields whole,
        // including those 12 bits.
        side.Seek(fieldsStart + static_cast<size_t>((gr * channels + ch) * ChannelFieldBits(mpeg1)));
        out.Copy(side, static_cast<size_t>(ChannelFieldBits(mpeg1)));
      }
      // Main data follows the fields of all channels. For MPEG-1 mono with 1000 main data bits,
      // granule 0 takes 8 + 1 + 59 + 1000 = 1068 bits, padded to 134 bytes, plus the marker.
      for (int ch = 0; ch < channels; ++ch) out.Copy(main, static_cast<size_t>(partBits[ch]));
      out.AlignToByte();
    }
  }
  return true;
}

}  // namespace kestrel::tools
