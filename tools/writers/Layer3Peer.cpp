// libavcodec's MP3 encoder and decoder, and the readable source of test signals.

#include "tools/writers/Layer3Peer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <cmath>
#include <random>
#include <sstream>

#include "core/MathFun.h"
#include "tools/writers/Layer3Rewrap.h"

namespace kestrel::tools {

namespace {

// Turns a short text description into 16-bit test samples, encodes such samples as a Layer III
// stream through libavcodec, and decodes a stream back to floats at 16-bit scale. Layer3Signal
// carries the parsed settings and interleaved samples from ParseLayer3Source to EncodeLayer3. The
// encoder is set up to keep each frame's data within that frame, which the granule re-wrapping
// requires. Decoding cuts the stream with SplitLayer3Frames and hands over one frame per packet.
// Both directions hold their libavcodec objects in a Layer3CodecContext, so every early return
// frees them.
struct Layer3CodecContext {
  AVCodecContext* context = nullptr;
  AVFrame* frame = av_frame_alloc();
  AVPacket* packet = av_packet_alloc();
  ~Layer3CodecContext() {
    avcodec_free_context(&context);
    av_frame_free(&frame);
    av_packet_free(&packet);
  }
};

// Drains the encoder until it has no packet ready. One frame sent may yield no packet or several,
// so EncodeLayer3 calls this after each frame and once more after the flush.
void TakePackets(Layer3CodecContext& codec, std::vector<uint8_t>& stream) {
  while (avcodec_receive_packet(codec.context, codec.packet) == 0) {
    stream.insert(stream.end(), codec.packet->data, codec.packet->data + codec.packet->size);
    av_packet_unref(codec.packet);
  }
}

// Brings the decoder's sample formats to one scale: floats, nominally -1 to 1, are multiplied by
// 32768, while 16-bit values are already there. Planar formats keep a plane per channel; packed
// ones interleave, so index 10 of channel 1 in stereo is element 10 * 2 + 1 = 21. A format not
// listed reads as silence.
float SampleAt(const AVFrame* frame, int channel, int index) {
  const auto format = static_cast<AVSampleFormat>(frame->format);
  const int channels = frame->ch_layout.nb_channels;
  switch (format) {
    case AV_SAMPLE_FMT_FLTP: return reinterpret_cast<const float*>(frame->extended_data[channel])[index] * 32768.0f;
    case AV_SAMPLE_FMT_FLT: return reinterpret_cast<const float*>(frame->extended_data[0])[index * channels + channel] * 32768.0f;
    case AV_SAMPLE_FMT_S16P: return reinterpret_cast<const int16_t*>(frame->extended_data[channel])[index];
    case AV_SAMPLE_FMT_S16: return reinterpret_cast<const int16_t*>(frame->extended_data[0])[index * channels + channel];
    default: return 0.0f;
  }
}

}  // namespace

bool EncodeLayer3(const Layer3Signal& signal, std::vector<uint8_t>& stream, std::string& error) {
  // The encoder is asked for by name because the reservoir and joint_stereo options set below are
  // private to it; another MP3 encoder might not know them.
  const AVCodec* encoder = avcodec_find_encoder_by_name("libmp3lame");
  if (!encoder) {
    error = "libavcodec has no MP3 encoder that can work without a bit reservoir";
    return false;
  }
  Layer3CodecContext codec;
  codec.context = avcodec_alloc_context3(encoder);
  AVCodecContext* c = codec.context;
  c->sample_rate = signal.sampleRate;
  av_channel_layout_default(&c->ch_layout, signal.channels);
  c->bit_rate = signal.kbitsPerSecond * 1000;
  c->sample_fmt = AV_SAMPLE_FMT_S16P;
  // Private options must be set before avcodec_open2, which reads them while initialising. With
  // the reservoir on, a frame's main data could begin in an earlier frame and RewrapLayer3 would
  // refuse the stream.
  av_opt_set_int(c->priv_data, "reservoir", 0, 0);
  av_opt_set_int(c->priv_data, "joint_stereo", signal.jointStereo ? 1 : 0, 0);
  if (avcodec_open2(c, encoder, nullptr) < 0) {
    error = "the MP3 encoder refuses the signal's rate, channels or bit rate";
    return false;
  }
  stream.clear();
  // Known only once the encoder is open, since it depends on the sample rate. For MPEG-1 rates it
  // is 1152 samples per channel.
  const int frameSize = c->frame_size;
  const size_t total = signal.samples.size() / static_cast<size_t>(signal.channels);
  for (size_t start = 0; start < total; start += static_cast<size_t>(frameSize)) {
    AVFrame* frame = codec.frame;
    // Unref drops the previous buffer and resets the frame's fields, so size, format, layout and
    // rate have to be set again on each pass before a new buffer is requested.
    av_frame_unref(frame);
    frame->nb_samples = frameSize;
    frame->format = c->sample_fmt;
    av_channel_layout_copy(&frame->ch_layout, &c->ch_layout);
    frame->sample_rate = c->sample_rate;
    if (av_frame_get_buffer(frame, 0) < 0) {
      error = "out of memory";
      return false;
    }
    for (int ch = 0; ch < signal.channels; ++ch) {
      auto* plane = reinterpret_cast<int16_t*>(frame->extended_data[ch]);
      for (int i = 0; i < frameSize; ++i) {
        const size_t index = start + static_cast<size_t>(i);
        // Samples past the end become zeros, so the last frame is full length too. One second at
        // 44100 Hz takes 39 frames of 1152; the last holds 324 signal samples and 828 zeros.
        plane[i] = index < total ? signal.samples[index * static_cast<size_t>(signal.channels) + static_cast<size_t>(ch)] : 0;
      }
    }
    if (avcodec_send_frame(c, frame) < 0) {
      error = "the MP3 encoder refuses a frame";
      return false;
    }
    TakePackets(codec, stream);
  }
  // A null frame starts the flush: the encoder then releases the packets it was still holding
  // back, which would otherwise be missing from the end of the stream.
  avcodec_send_frame(c, nullptr);
  TakePackets(codec, stream);
  return true;
}

bool DecodeLayer3Reference(const std::vector<uint8_t>& stream, std::vector<std::vector<float>>& channels,
                           std::string& error) {
  std::vector<std::vector<uint8_t>> frames;
  if (!SplitLayer3Frames(stream, frames, error)) return false;
  const AVCodec* decoder = avcodec_find_decoder_by_name("mp3float");
  // The fallback may deliver another sample format than the float decoder; SampleAt evens that
  // out.
  if (!decoder) decoder = avcodec_find_decoder(AV_CODEC_ID_MP3);
  Layer3CodecContext codec;
  codec.context = avcodec_alloc_context3(decoder);
  if (avcodec_open2(codec.context, decoder, nullptr) < 0) {
    error = "libavcodec's MP3 decoder does not open";
    return false;
  }
  channels.clear();
  for (const std::vector<uint8_t>& bytes : frames) {
    av_packet_unref(codec.packet);
    if (av_new_packet(codec.packet, static_cast<int>(bytes.size())) < 0) {
      error = "out of memory";
      return false;
    }
    std::copy(bytes.begin(), bytes.end(), codec.packet->data);
    // A frame the decoder rejects adds no samples, so the output of the next accepted frame
    // follows directly.
    if (avcodec_send_packet(codec.context, codec.packet) < 0) continue;
    while (avcodec_receive_frame(codec.context, codec.frame) == 0) {
      const int count = codec.frame->ch_layout.nb_channels;
      // The first decoded frame fixes the channel count; the loop bound below keeps a later frame
      // with more channels from writing past the vector.
      if (channels.empty()) channels.resize(static_cast<size_t>(count));
      for (int ch = 0; ch < count && ch < static_cast<int>(channels.size()); ++ch) {
        for (int i = 0; i < codec.frame->nb_samples; ++i) channels[static_cast<size_t>(ch)].push_back(SampleAt(codec.frame, ch, i));
      }
      av_frame_unref(codec.frame);
    }
  }
  return !channels.empty();
}

// Reads all lines first and synthesises afterwards, so their order does not matter: a rate given
// after a tone still applies to it. Tones add up, while for other keys the last line wins.
// Settings without a line keep the values the caller's signal came with. On a malformed line the
// samples are left untouched, but settings from earlier lines have already been stored.
bool ParseLayer3Source(const std::string& text, Layer3Signal& signal, std::string& error) {
  struct Tone {
    double hz, amplitude;
    int channel;
  };
  std::vector<Tone> tones;
  double seconds = 1.0, noise = 0.0, clickEvery = 0.0, clickAmplitude = 0.0;
  uint32_t seed = 1;
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string key;
    if (!(words >> key)) continue;
    bool ok = true;
    if (key == "rate") {
      ok = static_cast<bool>(words >> signal.sampleRate);
    } else if (key == "channels") {
      ok = static_cast<bool>(words >> signal.channels) && (signal.channels == 1 || signal.channels == 2);
    } else if (key == "stereo") {
      std::string kind;
      ok = static_cast<bool>(words >> kind) && (kind == "joint" || kind == "plain");
      signal.jointStereo = kind == "joint";
    } else if (key == "kbits") {
      ok = static_cast<bool>(words >> signal.kbitsPerSecond);
    } else if (key == "seconds") {
      ok = static_cast<bool>(words >> seconds) && seconds > 0.0 && seconds <= 600.0;
    } else if (key == "tone") {
      Tone tone{0.0, 0.0, -1};
      ok = static_cast<bool>(words >> tone.hz >> tone.amplitude);
      // The channel is optional. A failed read can store 0, which would mean the first channel, so
      // -1 (all channels) is put back.
      if (ok && !(words >> tone.channel)) tone.channel = -1;
      tones.push_back(tone);
    } else if (key == "noise") {
      ok = static_cast<bool>(words >> noise >> seed);
    } else if (key == "click") {
      ok = static_cast<bool>(words >> clickEvery >> clickAmplitude) && clickEvery > 0.0;
    } else {
      ok = false;
    }
    if (!ok) {
      error = "line " + std::to_string(number) + ": cannot read \"" + line + "\"";
      return false;
    }
  }
  const size_t frames = static_cast<size_t>(seconds * signal.sampleRate);
  signal.samples.assign(frames * static_cast<size_t>(signal.channels), 0);
  std::minstd_rand random(seed);
  std::uniform_real_distribution<double> noiseSample(-1.0, 1.0);
  // Zero means no clicks, either because no click line was given or because the interval is
  // shorter than one sample. The test on clickPeriod below also keeps the modulo from dividing by
  // zero.
  const size_t clickPeriod = static_cast<size_t>(clickEvery * signal.sampleRate);
  for (size_t i = 0; i < frames; ++i) {
    for (int ch = 0; ch < signal.channels; ++ch) {
      double value = 0.0;
      for (const Tone& tone : tones) {
        if (tone.channel < 0 || tone.channel == ch) value += tone.amplitude * std::sin(2.0 * kestrel::core::kPi * tone.hz * static_cast<double>(i) / signal.sampleRate);
      }
      // A fresh value is drawn for each channel of each sample, so the channels get different
      // noise, and changing the channel count changes the sequence each one receives.
      value += noise * noiseSample(random);
      // A burst lasts 64 samples and flips sign every 4. At 44100 Hz with a click every 0.5 s the
      // period is 22050, so bursts cover samples 0 to 63, 22050 to 22113 and so on.
      if (clickPeriod && i % clickPeriod < 64) value += clickAmplitude * ((i & 4) ? 1.0 : -1.0);
      // The upper limit is one step below full scale: 1.0 * 32768 would be 32768, which does not
      // fit int16_t, while 32767/32768 gives 32767. The lower limit of -1.0 maps exactly to
      // -32768.
      value = std::fmax(-1.0, std::fmin(value, 32767.0 / 32768.0));
      signal.samples[i * static_cast<size_t>(signal.channels) + static_cast<size_t>(ch)] = static_cast<int16_t>(std::lrint(value * 32768.0));
    }
  }
  return true;
}

}  // namespace kestrel::tools
