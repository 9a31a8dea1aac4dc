/*
 * Builds a sound bank image from a patch list, loading or encoding the samples its timbres name.
 * BuildSoundBank walks the source lines, lets ReadTimbreKey fill one timbre at a time, checks the
 * finished timbre and hands the patches to WriteSoundBank. That encodes the timbres of each patch
 * before writing their tags, with zero words where the sample offsets belong. Once the tags are
 * complete and their size is known, the samples are appended and the offsets filled in. Numbers in
 * the image are big-endian.
 */
#include "tools/writers/SoundBankWriter.h"

#include <algorithm>
#include <sstream>

#include "platform/arena/ByteSwap.h"
#include "platform/ax/DspAdpcm.h"
#include "tools/writers/DspAdpcmEncoder.h"
#include "tools/writers/Layer3Peer.h"
#include "tools/writers/Layer3Rewrap.h"
#include "tools/writers/MivoxWriter.h"
#include "tools/writers/StretchTableWriter.h"
#include "tools/writers/VuziEncoder.h"
#include "tools/writers/PackFiles.h"
#include "tools/writers/SourceText.h"
#include "tools/writers/WavFile.h"

namespace kestrel::tools {

namespace {

// These two bytes stand where a tag would, so no tag may use either value.
constexpr uint8_t kEnd = 0xFF;
constexpr uint8_t kNextTimbre = 0xFE;
// The table of patch offsets, 4 bytes a patch, starts right after these bytes.
constexpr uint32_t kBankHeaderBytes = 20;
constexpr uint32_t kDataAlign = 32;
constexpr uint8_t kCodecPcm16 = 7;
constexpr uint8_t kCodecAdpcm = 18;
constexpr uint8_t kCodecVuzi = 10;
constexpr uint8_t kCodecMivox = 4;
constexpr uint8_t kCodecDeduruz3 = 23;
constexpr uint16_t kRenderDsp = 0x200;

// The four tables below are indexed by channel, which is why the loops over them stop at six.
constexpr uint8_t kOffsetTags[6] = {0x88, 0x89, 0x94, 0x95, 0xA2, 0xA3};
constexpr uint8_t kCodecParamTags[6] = {0x8F, 0x90, 0x91, 0xAB, 0xAC, 0xAD};
constexpr uint8_t kLoopContextTags[6] = {0x8D, 0x8E, 0x8B, 0xA8, 0xA9, 0xAA};
constexpr uint8_t kSetupTags[6] = {0x98, 0x99, 0x9A, 0x9B, 0xA4, 0xA5};

// Rounds up to a multiple of `to`, which must not be zero: 33 to 32 gives 64, and 32 stays 32.
uint32_t Align(uint32_t value, uint32_t to) { return (value + to - 1) / to * to; }

// A length below 255 takes one byte; from 255 on, the byte 0xFF announces a 4-byte length. So 254
// bytes are headed by FE, and 255 bytes by FF 00 00 00 FF.
void PutTag(std::vector<uint8_t>& out, uint8_t tag, const std::vector<uint8_t>& data) {
  out.push_back(tag);
  if (data.size() < 0xFF) {
    out.push_back(static_cast<uint8_t>(data.size()));
  } else {
    out.push_back(0xFF);
    uint8_t length[4];
    StoreBE32(length, static_cast<uint32_t>(data.size()));
    out.insert(out.end(), length, length + 4);
  }
  out.insert(out.end(), data.begin(), data.end());
}

// A value in the fewest bytes that give it back (1 to 3 bytes are read sign-extended).
void PutValue(std::vector<uint8_t>& out, uint8_t tag, int32_t value) {
  // The sign bit decides the width: 127 fits in the byte 7F, but 128 needs 00 80, because 80 alone
  // would read back as -128.
  int bytes = 4;
  if (value >= -128 && value <= 127) bytes = 1;
  else if (value >= -32768 && value <= 32767) bytes = 2;
  else if (value >= -(1 << 23) && value < (1 << 23)) bytes = 3;
  std::vector<uint8_t> data(static_cast<size_t>(bytes));
  // The highest byte goes first: 300 in two bytes becomes 01 2C.
  for (int i = 0; i < bytes; ++i) data[static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * (bytes - 1 - i)));
  PutTag(out, tag, data);
}

// A 4-byte value whose position is kept for filling in later.
size_t PutTagWord(std::vector<uint8_t>& out, uint8_t tag, uint32_t value) {
  std::vector<uint8_t> data(4);
  StoreBE32(data.data(), value);
  PutTag(out, tag, data);
  // An index into `out` rather than a pointer, since later tags may reallocate the vector. The
  // fixed width lets the word be overwritten without moving what follows.
  return out.size() - 4;
}

// One channel as it is stored. The ADPCM part is filled for that codec alone, and the stretch
// table stays empty unless the timbre asks for one.
struct ChannelData {
  std::vector<uint8_t> bytes;
  DspAdpcmEncoding adpcm;
  std::vector<uint8_t> stretchTable;
};

struct TimbreLayout {
  std::vector<ChannelData> channels;
  uint32_t stride = 0;  // bytes of one channel
  bool shared = false;  // one stream for every channel (DEDuruz3): every offset is its
};

// Splits the interleaved samples into channels and encodes each on its own. A Layer III timbre
// skips this: its stream is already made and holds all channels together.
TimbreLayout Encode(const SoundBankTimbre& t) {
  TimbreLayout layout;
  if (t.codec == SoundCodec::Deduruz3) {
    layout.shared = true;
    layout.channels.push_back(ChannelData{t.layer3Patch, {}, {}});
    layout.stride = static_cast<uint32_t>(t.layer3Patch.size());
    return layout;
  }
  // A channel count of zero is taken as one, which keeps the division below defined.
  const int channels = std::max(t.channels, 1);
  const size_t frames = t.samples.size() / static_cast<size_t>(channels);
  for (int c = 0; c < channels; ++c) {
    std::vector<int16_t> mono(frames);
    for (size_t i = 0; i < frames; ++i) mono[i] = t.samples[i * channels + c];
    ChannelData data;
    if (t.codec == SoundCodec::Adpcm) {
      // A negative loopEnd means no loop, and the encoder is then given -1 as the loop start.
      data.adpcm = EncodeDspAdpcm(mono, t.loopEnd >= 0 ? t.loopStart : -1);
      data.bytes = data.adpcm.data;
    } else if (t.codec == SoundCodec::Vuzi) {
      // A looping sample is one block sequence of compressed blocks.
      data.bytes = EncodeVuzi(mono, t.loopEnd < 0).data;
    } else if (t.codec == SoundCodec::Mivox) {
      std::string unused;
      // A stream read from a mivox= source is stored as it is; encoding it again would use the
      // silent samples that merely carry its length.
      if (!t.mivoxStream.empty()) data.bytes = t.mivoxStream;
      else WriteMivox(EncodeMivox(mono, t.mivoxVersion), data.bytes, unused);
    } else {
      data.bytes.resize(frames * 2);
      for (size_t i = 0; i < frames; ++i) StoreBE16(data.bytes.data() + 2 * i, static_cast<uint16_t>(mono[i]));
    }
    if (t.stretchHalf > 0) data.stretchTable = WriteStretchTable(mono, t.stretchHalf);
    // Channels of compressed codecs differ in length: each gets the longest one's room.
    layout.stride = std::max(layout.stride, static_cast<uint32_t>(data.bytes.size()));
    layout.channels.push_back(std::move(data));
  }
  return layout;
}

// The timbre's tags; the positions of its channel offset words go into `offsetFields`.
void PutTimbre(std::vector<uint8_t>& out, const SoundBankTimbre& t, const TimbreLayout& layout,
               std::vector<size_t>& offsetFields) {
  // Written in the order the keys stood on the timbre line.
  for (const auto& [tag, value] : t.values) PutValue(out, tag, value);
  if (!t.envelope.empty()) {
    std::vector<uint8_t> segments(t.envelope.size() * 8);
    for (size_t i = 0; i < t.envelope.size(); ++i) {
      StoreBE32(segments.data() + 8 * i, static_cast<uint32_t>(t.envelope[i].first));
      StoreBE32(segments.data() + 8 * i + 4, static_cast<uint32_t>(t.envelope[i].second));
    }
    PutTag(out, 0x14, segments);  // carried as user data, which the engine does not read
    // The payload is the last thing written, so its start is found by counting back from the end,
    // whatever the size of the length field.
    const size_t segmentsAt = out.size() - segments.size();
    PutValue(out, 0x09, static_cast<int32_t>(t.envelope.size()));
    // The pointer is relative to its own data bytes, which follow the tag and length.
    const size_t pointerAt = out.size() + 2;
    // The distance is negative, as the segments come first. With one segment and no earlier tags,
    // they start at 2 and the pointer's data at 15, giving -13. Being relative, it stays right
    // when the tags are copied into the image.
    PutTagWord(out, 0x19, static_cast<uint32_t>(static_cast<int64_t>(segmentsAt) - static_cast<int64_t>(pointerAt)));
  }
  const int channels = std::max(t.channels, 1);
  const size_t frames = t.samples.size() / static_cast<size_t>(channels);
  // The sample revision: Mivox in markers and byte-aligned frames is revision 3.
  PutValue(out, 0x80, t.codec == SoundCodec::Mivox && t.mivoxVersion != 0 ? 3 : 2);
  PutValue(out, 0x82, channels);
  PutValue(out, 0x84, t.rate);
  PutTagWord(out, 0x85, static_cast<uint32_t>(frames));
  PutValue(out, 0x86, static_cast<int32_t>(t.loopStart));
  PutValue(out, 0x87, static_cast<int32_t>(t.loopEnd));
  PutValue(out, 0x8C, t.renderFlags);
  // Indexed by the SoundCodec value, so the order here must match the enumeration; a new codec
  // needs its entry at the same place.
  const uint8_t codecs[] = {kCodecPcm16, kCodecAdpcm, kCodecVuzi, kCodecMivox, kCodecDeduruz3};
  PutValue(out, 0xA0, codecs[static_cast<int>(t.codec)]);
  // This word stays zero: its position is not recorded in offsetFields, so nothing fills it in
  // later.
  if ((t.renderFlags & kRenderDsp) != 0) PutTagWord(out, 0x8A, 0);
  // A shared stream still gets one offset word per channel of the timbre; WriteSoundBank points
  // them all at the same data.
  for (int c = 0; c < channels && c < 6; ++c) offsetFields.push_back(PutTagWord(out, kOffsetTags[c], 0));
  if (t.codec == SoundCodec::Adpcm) {
    for (int c = 0; c < channels && c < 6; ++c) {
      const DspAdpcmEncoding& e = layout.channels[static_cast<size_t>(c)].adpcm;
      // Sixteen 2-byte coefficients and then the first predictor/scale byte make 33 bytes.
      std::vector<uint8_t> params(33);
      for (int i = 0; i < 16; ++i) StoreBE16(params.data() + 2 * i, static_cast<uint16_t>(e.coefficients[i]));
      params[32] = e.firstPredScale;
      PutTag(out, kCodecParamTags[c], params);
      if (t.loopEnd >= 0) {
        // The decoder state at the loop start: two 2-byte history samples and a predictor/scale
        // byte.
        std::vector<uint8_t> loop(5);
        StoreBE16(loop.data(), static_cast<uint16_t>(e.loopYn1));
        StoreBE16(loop.data() + 2, static_cast<uint16_t>(e.loopYn2));
        loop[4] = e.loopPredScale;
        PutTag(out, kLoopContextTags[c], loop);
      }
    }
  }
  // Bounded by the layout's channels, not the timbre's: a shared stereo stream has a single entry
  // here.
  for (int c = 0; c < static_cast<int>(layout.channels.size()) && c < 6; ++c) {
    const std::vector<uint8_t>& table = layout.channels[static_cast<size_t>(c)].stretchTable;
    if (!table.empty()) PutTag(out, kSetupTags[c], table);
  }
  for (const auto& [tag, data] : t.rawTags) PutTag(out, tag, data);
}

}  // namespace

// The image is the header, the patch table, the tags of each patch and then the samples. With
// samplesResident the header also records the size of the sample part; otherwise that field stays
// zero.
std::vector<uint8_t> WriteSoundBank(const std::vector<SoundBankPatch>& patches, bool samplesResident) {
  const auto count = static_cast<uint32_t>(patches.size());
  // Table entries start as zero, and an empty patch keeps that zero.
  std::vector<uint8_t> image(kBankHeaderBytes + 4 * count, 0);
  const char kMagic[6] = {'B', 'K', 'V', '5', 0, 0};
  std::copy(kMagic, kMagic + 6, image.begin());
  StoreBE16(image.data() + 6, static_cast<uint16_t>(count));

  // An offset word still to be filled: `field` is its position in the image, and `layout` tells
  // which timbre's samples it refers to.
  struct Pending {
    size_t field;
    const TimbreLayout* layout;
    int channel;
  };
  // Sized up front, because `pending` keeps pointers into these vectors until the samples are
  // placed.
  std::vector<std::vector<TimbreLayout>> layouts(patches.size());
  std::vector<Pending> pending;
  for (uint32_t p = 0; p < count; ++p) {
    const SoundBankPatch& patch = patches[p];
    if (patch.empty) continue;
    image.resize(Align(static_cast<uint32_t>(image.size()), 4), 0);
    const uint32_t entry = kBankHeaderBytes + 4 * p;
    // The offset counts from the table entry itself, not from the image start. In a bank of two
    // patches the first starts at 28 and its entry lies at 20, so 8 is stored.
    StoreBE32(image.data() + entry, static_cast<uint32_t>(image.size()) - entry);
    image.insert(image.end(), {'P', 'T', 0, 0});
    // All timbres of the patch are encoded before an address is taken below; a later push_back
    // could move the layouts and leave the pointers dangling.
    for (const SoundBankTimbre& t : patch.timbres) layouts[p].push_back(Encode(t));
    for (size_t i = 0; i < patch.timbres.size(); ++i) {
      if (i > 0) image.push_back(kNextTimbre);
      std::vector<size_t> fields;
      // Taken after the separator, so that adding a position within `tags` gives the position in
      // the image.
      const size_t base = image.size();
      std::vector<uint8_t> tags;
      PutTimbre(tags, patch.timbres[i], layouts[p][i], fields);
      image.insert(image.end(), tags.begin(), tags.end());
      for (size_t c = 0; c < fields.size(); ++c) {
        pending.push_back(Pending{base + fields[c], &layouts[p][i], static_cast<int>(c)});
      }
    }
    image.push_back(kEnd);
  }
  // Everything up to here is the part without samples, padded so that the samples begin on a
  // boundary.
  const uint32_t resident = Align(static_cast<uint32_t>(image.size()), kDataAlign);
  image.resize(resident, 0);
  StoreBE32(image.data() + 8, resident);
  StoreBE32(image.data() + 12, 0);

  // The samples: each timbre's channels one after another from a 32-byte boundary.
  const TimbreLayout* placed = nullptr;
  uint32_t timbreStart = 0;
  for (const Pending& p : pending) {
    // Entries of one timbre follow each other in `pending`, so a change of layout marks a new
    // timbre and its samples are appended just once.
    if (p.layout != placed) {
      placed = p.layout;
      timbreStart = Align(static_cast<uint32_t>(image.size()), kDataAlign);
      image.resize(timbreStart, 0);
      for (const ChannelData& channel : placed->channels) {
        image.insert(image.end(), channel.bytes.begin(), channel.bytes.end());
        // Padding each channel to the stride lets the offset be a plain multiple. Channels of 100
        // and 90 bytes get a stride of 100, and the second starts 100 bytes after the first.
        image.resize(image.size() + (placed->stride - channel.bytes.size()), 0);
      }
    }
    const uint32_t channel = placed->shared ? 0 : static_cast<uint32_t>(p.channel);
    // Unlike the patch table, these offsets count from the start of the image.
    StoreBE32(image.data() + p.field, timbreStart + channel * placed->stride);
  }
  image.resize(Align(static_cast<uint32_t>(image.size()), kDataAlign), 0);
  // Measured after the final padding, which therefore counts as sample data.
  if (samplesResident) StoreBE32(image.data() + 12, static_cast<uint32_t>(image.size()) - resident);
  return image;
}

namespace {

// Splits at the first colon and does not compare the two numbers; callers check order and limits.
bool ParseRange(const std::string& text, long long& low, long long& high) {
  const size_t colon = text.find(':');
  return colon != std::string::npos && ParseNumber(text.substr(0, colon), low) &&
         ParseNumber(text.substr(colon + 1), high);
}

// One key=value of a timbre line; false with `error`.
bool ReadTimbreKey(const std::string& key, const std::string& value, const std::filesystem::path& folder,
                   SoundBankTimbre& t, bool& loopAll, std::string& error) {
  long long number = 0;
  long long low = 0;
  long long high = 0;
  // Keys whose number goes straight into a tag. Their values are kept to 16 bits, so PutValue
  // writes them in one or two bytes.
  static const std::pair<const char*, uint8_t> kValueTags[] = {
      {"volume", 0x0E},      {"pan", 0x0C},           {"priority", 0x06},     {"root", 0x07},
      {"detune", 0x10},      {"bend", 0x0A},          {"panspread", 0x0D},    {"volumespread", 0x0F},
      {"detunespread", 0x11}, {"randompitch", 0x24}};
  for (const auto& [name, tag] : kValueTags) {
    if (key != name) continue;
    if (!ParseNumber(value, number) || number < -32768 || number > 32767) {
      error = "bad " + key + " \"" + value + "\"";
      return false;
    }
    t.values.emplace_back(tag, static_cast<int32_t>(number));
    return true;
  }
  if (key == "wav") {
    std::vector<uint8_t> bytes;
    const std::filesystem::path path = folder / value;
    if (!ReadFileBytes(path, bytes)) {
      error = "cannot read " + path.string();
      return false;
    }
    WavSamples wav;
    std::string why;
    if (!ReadWav(bytes, wav, why)) {
      error = path.string() + ": " + why;
      return false;
    }
    // The file sets the rate, so a rate= key takes effect only when it stands after wav= on the
    // line. The same goes for layer3=.
    t.rate = wav.rate;
    t.channels = wav.channels;
    t.samples = std::move(wav.samples);
  } else if (key == "codec") {
    if (value == "pcm16") t.codec = SoundCodec::Pcm16;
    else if (value == "adpcm") t.codec = SoundCodec::Adpcm;
    else if (value == "vuzi") t.codec = SoundCodec::Vuzi;
    else if (value == "mivox") t.codec = SoundCodec::Mivox;
    else return error = "unknown codec \"" + value + "\" (pcm16, adpcm, vuzi or mivox)", false;
  } else if (key == "mivox") {
    std::string text;
    const std::filesystem::path path = folder / value;
    std::vector<uint8_t> bytes;
    if (!ReadFileBytes(path, bytes)) return error = "cannot read " + path.string(), false;
    MivoxStreamSource stream;
    std::string why;
    if (!ParseMivoxSource(std::string(bytes.begin(), bytes.end()), stream, why) ||
        !WriteMivox(stream, t.mivoxStream, why)) {
      return error = path.string() + ": " + why, false;
    }
    if (stream.frames.empty()) return error = path.string() + ": no frames", false;
    t.codec = SoundCodec::Mivox;
    t.mivoxVersion = stream.version;
    t.channels = 1;
    // Silence of the right length, 432 samples a frame, so that the frame count and its checks
    // work as for a WAV file: 10 frames give 4320.
    t.samples.assign(stream.frames.size() * 432, 0);
  } else if (key == "layer3") {
    const std::filesystem::path path = folder / value;
    std::vector<uint8_t> bytes;
    if (!ReadFileBytes(path, bytes)) return error = "cannot read " + path.string(), false;
    Layer3Signal signal;
    std::vector<uint8_t> stream;
    std::string why;
    // The source is parsed, encoded to a Layer III stream and rewrapped for the bank; the first
    // step that fails leaves its reason in `why`.
    if (!ParseLayer3Source(std::string(bytes.begin(), bytes.end()), signal, why) ||
        !EncodeLayer3(signal, stream, why) || !RewrapLayer3(stream, t.layer3Patch, why)) {
      return error = path.string() + ": " + why, false;
    }
    t.codec = SoundCodec::Deduruz3;
    t.rate = signal.sampleRate;
    t.channels = signal.channels;
    // Kept for the frame count; the bytes stored come from layer3Patch.
    t.samples = std::move(signal.samples);
  } else if (key == "rate") {
    if (!ParseNumber(value, number) || number < 1000 || number > 65535) {
      return error = "bad rate \"" + value + "\" (1000 to 65535 Hz)", false;
    }
    t.rate = static_cast<int>(number);
  } else if (key == "stretch") {
    if (!ParseNumber(value, number) || number < 1 || number > 255) {
      return error = "bad stretch \"" + value + "\" (a half window of 1 to 255)", false;
    }
    t.stretchHalf = static_cast<int>(number);
  } else if (key == "render") {
    // Bit 0x200 is the DSP and 0x4 the mixer, so "both" is their sum.
    if (value == "dsp") t.renderFlags = 0x200;
    else if (value == "mixer") t.renderFlags = 0x4;
    else if (value == "both") t.renderFlags = 0x204;
    else return error = "unknown render \"" + value + "\" (dsp, mixer or both)", false;
  } else if (key == "loop") {
    if (value == "all") {
      // Only noted here, since the key that brings the samples may come later on the line.
      loopAll = true;
    } else if (ParseRange(value, low, high) && low >= 0 && high >= low) {
      t.loopStart = low;
      t.loopEnd = high;
    } else {
      return error = "bad loop \"" + value + "\" (START:END or all)", false;
    }
  } else if (key == "keys" || key == "velocities") {
    if (!ParseRange(value, low, high) || low < 0 || high > 127 || low > high) {
      return error = "bad " + key + " \"" + value + "\" (LOW:HIGH within 0..127)", false;
    }
    // Each range becomes two tags, low then high: keys=36:48 adds 0x03 with 36 and 0x04 with 48.
    t.values.emplace_back(key == "keys" ? 0x03 : 0x01, static_cast<int32_t>(low));
    t.values.emplace_back(key == "keys" ? 0x04 : 0x02, static_cast<int32_t>(high));
  } else if (key == "envelope") {
    std::istringstream segments(value);
    std::string segment;
    // "0:127,50:0" gives two segments, kept in the order written.
    while (std::getline(segments, segment, ',')) {
      if (!ParseRange(segment, low, high) || high < 0 || high > 127) {
        return error = "bad envelope segment \"" + segment + "\" (TICKS:LEVEL, level 0..127)", false;
      }
      t.envelope.emplace_back(static_cast<int32_t>(low), static_cast<int32_t>(high));
    }
  } else {
    error = "unknown timbre key \"" + key + "\"";
    return false;
  }
  return true;
}

}  // namespace

// Stops at the first error and leaves `image` untouched then, as it is assigned only after all
// checks have passed.
bool BuildSoundBank(const std::string& text, const std::filesystem::path& folder, std::vector<uint8_t>& image,
                    std::string& error) {
  std::vector<SoundBankPatch> patches;
  bool samplesResident = false;
  SourceLines lines(text);
  std::string word;
  std::istringstream in;
  while (lines.Next(word, in)) {
    if (word == "resident") {
      std::string what;
      if (!(in >> what) || what != "all") {
        error = lines.Error("resident takes \"all\"");
        return false;
      }
      // Holds for the whole bank, wherever the line stands among the patches.
      samplesResident = true;
      continue;
    }
    if (word == "patch" || word == "empty") {
      SoundBankPatch patch;
      patch.empty = word == "empty";
      // Later timbre lines go to the last patch in the list, so the order of lines decides
      // ownership.
      patches.push_back(patch);
      continue;
    }
    if (word != "timbre") {
      error = lines.Error("unknown directive \"" + word + "\"");
      return false;
    }
    if (patches.empty() || patches.back().empty) {
      error = lines.Error("a timbre needs a patch before it");
      return false;
    }
    SoundBankTimbre timbre;
    bool loopAll = false;
    std::string pair;
    while (in >> pair) {
      std::string key;
      std::string value;
      std::string why;
      if (!SplitKeyValue(pair, key, value)) {
        error = lines.Error("\"" + pair + "\" is not KEY=VALUE");
        return false;
      }
      if (!ReadTimbreKey(key, value, folder, timbre, loopAll, why)) {
        error = lines.Error(why);
        return false;
      }
    }
    // Counted once the whole line is read, because keys may come in any order.
    const int64_t frames = timbre.channels > 0 ? static_cast<int64_t>(timbre.samples.size()) / timbre.channels : 0;
    if (frames == 0) {
      error = lines.Error("a timbre needs a wav=FILE with samples");
      return false;
    }
    if (loopAll) {
      timbre.loopStart = 0;
      // The loop end is inclusive: a sample of 100 frames loops from 0 to 99.
      timbre.loopEnd = frames - 1;
    }
    if (timbre.loopEnd >= frames) {
      error = lines.Error("the loop ends past the sample's " + std::to_string(frames) + " samples");
      return false;
    }
    // Testing the mixer bit refuses render=both (0x204) as well as render=mixer.
    if (timbre.codec == SoundCodec::Adpcm && (timbre.renderFlags & 0x4) != 0) {
      error = lines.Error("ADPCM plays only on the DSP (render=dsp)");
      return false;
    }
    const bool mixerCodec = timbre.codec == SoundCodec::Vuzi || timbre.codec == SoundCodec::Mivox ||
                            timbre.codec == SoundCodec::Deduruz3;
    // An exact comparison, so render=both is refused here too.
    if (mixerCodec && timbre.renderFlags != 0x4) {
      error = lines.Error("VUZI, Mivox and Layer III play only on mixer voices (render=mixer)");
      return false;
    }
    if ((timbre.codec == SoundCodec::Mivox || timbre.codec == SoundCodec::Deduruz3) && timbre.loopEnd >= 0) {
      error = lines.Error("Mivox speech and Layer III are written without loops");
      return false;
    }
    patches.back().timbres.push_back(std::move(timbre));
  }
  // Checked only after the last line, since a patch's timbres come after it. The number in the
  // message counts from 0 and includes empty patches.
  for (size_t p = 0; p < patches.size(); ++p) {
    if (!patches[p].empty && patches[p].timbres.empty()) {
      error = "patch " + std::to_string(p) + " has no timbre";
      return false;
    }
  }
  image = WriteSoundBank(patches, samplesResident);
  return true;
}

}  // namespace kestrel::tools
