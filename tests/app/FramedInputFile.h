#pragma once
// An input file played by the program's frames: the test counts `frame` up once a
// frame, and the remote answers with the file's state at that frame, whatever time
// the input layer asks for.

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/wpad/InputFile.h"

namespace kestrel::test {

class FramedInputFile : public wpad::InputSource {
 public:
  explicit FramedInputFile(std::vector<wpad::InputChange> changes) : m_file(std::move(changes)) {}
  wpad::RemoteSample Sample(int32_t channel, int64_t) override { return m_file.Sample(channel, frame); }
  int64_t frame = 0;

 private:
  wpad::InputFileSource m_file;
};

}  // namespace kestrel::test
