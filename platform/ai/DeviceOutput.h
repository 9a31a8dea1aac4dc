#pragma once
// The host's audio device through SDL2: frames are queued as they come, with a margin
// of silence at the start. When the device has drained its queue (an underrun) a
// little silence rebuilds the margin; when it runs far behind (its clock slower than
// the host's) a frame is dropped. Opened and fed on the audio thread.

#include <cstdint>

namespace kestrel::ai {

class DeviceOutput {
 public:
  // False when no device can be opened; the reason is said once on the console.
  bool Open(int sampleRate);
  bool IsOpen() const { return device_ != 0; }
  void Push(const int16_t* stereo, int frames);
  void Close();
  uint64_t Underruns() const { return underruns_; }
  // Frees what SDL keeps for the calling thread (the thread that opened the device
  // calls it as it ends).
  static void ForgetThreadState();

 private:
  uint32_t device_ = 0;
  uint64_t underruns_ = 0;
};

}  // namespace kestrel::ai
