#pragma once
// A WAV file of 16-bit stereo samples at 32 kHz, written as frames come. The header's
// sizes are brought up to date on every flush, so the file is a whole WAV file after
// each flush and after a kill between them holds every flushed sample.

#include <cstdint>
#include <cstdio>
#include <string>

namespace kestrel::ai {

class WavWriter {
 public:
  WavWriter() = default;
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;
  ~WavWriter() { Close(); }

  // Creates (or empties) the file; false with a sentence in *error.
  bool Open(const std::string& path, int sampleRate, std::string* error);
  bool IsOpen() const { return file_ != nullptr; }
  // Interleaved left and right samples.
  void Append(const int16_t* stereo, int frames);
  void Flush();
  void Close();
  uint64_t FramesWritten() const { return frames_; }

 private:
  std::FILE* file_ = nullptr;
  std::string path_;
  int rate_ = 32000;
  uint64_t frames_ = 0;
  bool failed_ = false;
};

// The 44-byte header of such a file with `frames` stereo frames.
void WavHeader(uint8_t header[44], int sampleRate, uint64_t frames);

}  // namespace kestrel::ai
