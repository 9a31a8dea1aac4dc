#include "platform/ai/DeviceOutput.h"

#include <SDL.h>

#include <mutex>
#include <vector>

#include "platform/host/SdlSubsystems.h"
#include "platform/os/OSReport.h"

namespace kestrel::ai {

namespace {

constexpr uint32_t kBytesPerFrame = 4;  // a stereo pair of 16-bit samples
// The silence queued at the start and after an underrun (32 ms and 16 ms at 32 kHz),
// and how far ahead of the device the queue may run before a frame is dropped.
constexpr uint32_t kStartMargin = 1024;
constexpr uint32_t kRefillMargin = 512;
constexpr uint32_t kMostQueued = 4096;

void QueueSilence(uint32_t device, uint32_t frames) {
  const std::vector<int16_t> silence(static_cast<size_t>(frames) * 2, 0);
  SDL_QueueAudio(device, silence.data(), frames * kBytesPerFrame);
}

}  // namespace

bool DeviceOutput::Open(int sampleRate) {
  std::lock_guard<std::mutex> sdl(host::SdlSubsystemLock());
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    OSReport("AI: sound output is not available (%s); playing on silent\n", SDL_GetError());
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = sampleRate;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 512;
  SDL_AudioSpec have{};
  // SDL converts to what the device takes.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    OSReport("AI: sound output is not available (%s); playing on silent\n", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    return false;
  }
  QueueSilence(device_, kStartMargin);
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void DeviceOutput::Push(const int16_t* stereo, int frames) {
  if (device_ == 0 || frames <= 0) return;
  const uint32_t queued = SDL_GetQueuedAudioSize(device_) / kBytesPerFrame;
  if (queued == 0) {
    ++underruns_;
    QueueSilence(device_, kRefillMargin);
  } else if (queued > kMostQueued) {
    return;
  }
  SDL_QueueAudio(device_, stereo, static_cast<uint32_t>(frames) * kBytesPerFrame);
}

void DeviceOutput::ForgetThreadState() { SDL_TLSCleanup(); }

void DeviceOutput::Close() {
  if (device_ == 0) return;
  std::lock_guard<std::mutex> sdl(host::SdlSubsystemLock());
  SDL_CloseAudioDevice(device_);
  device_ = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

}  // namespace kestrel::ai
