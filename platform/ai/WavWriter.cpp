/*
 * Writes 16-bit stereo sound to a file behind a 44-byte header whose sizes depend on how much has
 * been written. Opening puts down a header for zero frames, appending adds samples and counts
 * them, and flushing rewrites the header from that count. Closing flushes first, so the last sizes
 * reach the file.
 */
#include "platform/ai/WavWriter.h"

#include <cerrno>
#include <cstring>

#include "platform/arena/ByteSwap.h"
#include "platform/os/OSReport.h"

namespace kestrel::ai {

namespace {

constexpr int kChannels = 2;
constexpr int kBytesPerSample = 2;
constexpr uint32_t kHeaderBytes = 44;
// A RIFF file holds at most 4 GiB; past that the header keeps its largest sizes.
constexpr uint64_t kMostDataBytes = 0xFFFFFFFFull - kHeaderBytes;

}  // namespace

void WavHeader(uint8_t header[44], int sampleRate, uint64_t frames) {
  uint64_t dataBytes = frames * kChannels * kBytesPerSample;
  if (dataBytes > kMostDataBytes) dataBytes = kMostDataBytes;
  std::memcpy(header, "RIFF", 4);
  // The RIFF size leaves out its own eight-byte prefix: 96 frames give 384 data bytes and a value
  // of 420 here.
  StoreLE32(header + 4, static_cast<uint32_t>(dataBytes + kHeaderBytes - 8));
  std::memcpy(header + 8, "WAVEfmt ", 8);
  StoreLE32(header + 16, 16);
  StoreLE16(header + 20, 1);  // PCM
  StoreLE16(header + 22, kChannels);
  StoreLE32(header + 24, static_cast<uint32_t>(sampleRate));
  StoreLE32(header + 28, static_cast<uint32_t>(sampleRate * kChannels * kBytesPerSample));
  StoreLE16(header + 32, kChannels * kBytesPerSample);
  StoreLE16(header + 34, 16);
  std::memcpy(header + 36, "data", 4);
  StoreLE32(header + 40, static_cast<uint32_t>(dataBytes));
}

bool WavWriter::Open(const std::string& path, int sampleRate, std::string* error) {
  // An earlier file is finished with its own rate and frame count before these are replaced.
  Close();
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) {
    *error = "cannot write the sound file " + path + " (" + std::strerror(errno) + ")";
    return false;
  }
  path_ = path;
  rate_ = sampleRate;
  frames_ = 0;
  failed_ = false;
  uint8_t header[kHeaderBytes];
  WavHeader(header, sampleRate, 0);
  std::fwrite(header, 1, sizeof(header), file_);
  return true;
}

void WavWriter::Append(const int16_t* stereo, int frames) {
  if (file_ == nullptr || failed_ || frames <= 0) return;
  // Room for 512 frames of four bytes, so 1000 frames go out as 512 and then 488.
  uint8_t bytes[4 * 512];
  while (frames > 0) {
    const int n = frames < 512 ? frames : 512;
    for (int i = 0; i < n * kChannels; ++i) StoreLE16(bytes + 2 * i, static_cast<uint16_t>(stereo[i]));
    if (std::fwrite(bytes, 1, static_cast<size_t>(n) * 4, file_) != static_cast<size_t>(n) * 4) {
      OSReport("AI: writing the sound file %s failed (%s); it ends here\n", path_.c_str(), std::strerror(errno));
      failed_ = true;
      return;
    }
    // Counted only after the whole chunk is written, so the header never includes a chunk that
    // failed.
    frames_ += static_cast<uint64_t>(n);
    stereo += n * kChannels;
    frames -= n;
  }
}

void WavWriter::Flush() {
  if (file_ == nullptr) return;
  uint8_t header[kHeaderBytes];
  WavHeader(header, rate_, frames_);
  // The write position is kept and restored, otherwise the next samples would overwrite those just
  // after the header.
  const long end = std::ftell(file_);
  std::fseek(file_, 0, SEEK_SET);
  std::fwrite(header, 1, sizeof(header), file_);
  std::fseek(file_, end, SEEK_SET);
  std::fflush(file_);
}

void WavWriter::Close() {
  if (file_ == nullptr) return;
  Flush();
  std::fclose(file_);
  file_ = nullptr;
}

}  // namespace kestrel::ai
