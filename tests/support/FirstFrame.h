#pragma once
// The first frame of a recorded run where a test of it holds, for tests that find when
// something happened in a run they recorded frame by frame.

#include <cstddef>
#include <vector>

namespace testsupport {

// The first frame from `from` on (0 for a negative `from`) where `holds` is true; -1
// for none.
template <class Frame, class Test>
int FirstFrame(const std::vector<Frame>& frames, int from, Test holds) {
  for (size_t frame = static_cast<size_t>(from < 0 ? 0 : from); frame < frames.size(); ++frame) {
    if (holds(frames[frame])) return static_cast<int>(frame);
  }
  return -1;
}

}  // namespace testsupport
