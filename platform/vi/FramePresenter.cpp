#include "platform/vi/FramePresenter.h"

#include <SDL.h>
#include <emmintrin.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/host/HostOptions.h"
#include "platform/host/SdlSubsystems.h"
#include "platform/os/OSExit.h"
#include "platform/os/OSReport.h"
#include "platform/os/OSReset.h"
#include "platform/vi/PngEncoder.h"

namespace kestrel::vi {
namespace {

constexpr size_t kMaxQueuedFrames = 8;

// Everything here is guarded by `lock`, except what the presenter thread alone uses
// (the window) and the atomics.
struct Presenter {
  std::mutex lock;
  std::condition_variable changed;  // queue grew, shrank, went idle, or stop asked
  std::deque<PresentedFrame> queue;
  bool busy = false;  // the thread holds a frame taken from the queue
  bool stop = false;
  std::string dumpFolder;
  bool folderReady = false;  // created (or found) since it was set
  uint32_t dumpedFrames = 0;  // the frames presented since the folder was set: numbers its files
  uint64_t dumpEvery = 1;     // of those, every Nth is written
  bool wantWindow = false;
  std::string windowNote;     // shown after the window's title
  bool windowNoteChanged = false;
  std::thread thread;
  std::atomic<bool> active{false};
};

Presenter& State() {
  static Presenter presenter;
  return presenter;
}

// Set before the presenter thread starts, read by it only.
WindowEventListener g_listener;


constexpr const char* kWindowTitle = "Kestrel";

// The window, owned by the presenter thread. It shows the console's picture as a TV
// does: stretched to the display's aspect (4:3, or 16:9 with --aspect 16:9), as large
// as the window allows, with black bars where the window's shape differs.
struct Window {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  uint32_t width = 0;
  uint32_t height = 0;
  // The picture's size on a TV, in the window's pixels at scale 1: mouse positions
  // are handed on in these units.
  int displayWidth = 640;
  int displayHeight = 480;
  bool powerPressed = false;

  // The subsystems this window started; the audio output keeps its own.
  uint32_t subsystems = 0;

  bool Open() {
    const uint32_t wanted = SDL_INIT_VIDEO | (g_listener.event != nullptr ? SDL_INIT_GAMECONTROLLER : 0);
    {
      std::lock_guard<std::mutex> sdl(host::SdlSubsystemLock());
      if (SDL_InitSubSystem(wanted) != 0) {
        OSReport("VI: window output is not available (%s)\n", SDL_GetError());
        return false;
      }
    }
    subsystems = wanted;
    // Without a display SDL falls back to drivers that show nothing.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) {
      OSReport("VI: window output is not available (no display)\n");
      Close();
      return false;
    }
    const host::HostOptions& options = host::GetHostOptions();
    displayWidth = options.aspect == host::AspectRatio::Wide16x9 ? 854 : 640;
    const int scale = std::max(options.scale, 1);
    uint32_t flags = SDL_WINDOW_RESIZABLE;
    SDL_Rect place{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, displayWidth * scale, displayHeight * scale};
    SDL_Rect screen{};
    const bool fullscreen = options.fullscreen && SDL_GetDisplayBounds(0, &screen) == 0;
    if (fullscreen) {
      // A window manager makes a desktop-fullscreen window cover the screen; without
      // one the window keeps the place it is made at, so it is made borderless over
      // the whole display.
      flags = SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS;
      place = screen;
    } else if (options.fullscreen) {
      OSReport("VI: the window cannot take the whole screen (%s); it plays in a window\n", SDL_GetError());
    }
    // The captured mouse's motion reaches the game in the mouse's own counts, whatever
    // the window's size.
    SDL_SetHint(SDL_HINT_MOUSE_RELATIVE_SCALING, "0");
    window = SDL_CreateWindow(kWindowTitle, place.x, place.y, place.w, place.h, flags);
    if (window) renderer = SDL_CreateRenderer(window, -1, 0);
    if (!renderer) {
      OSReport("VI: window output is not available (%s)\n", SDL_GetError());
      Close();
      return false;
    }
    if (fullscreen) ReportPartialScreen(screen);
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_RenderSetLogicalSize(renderer, displayWidth, displayHeight);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
    return true;
  }

  // Says so when the window did not come to cover the whole screen.
  void ReportPartialScreen(const SDL_Rect& screen) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    if (w == screen.w && h == screen.h) return;
    OSReport("VI: the window covers %dx%d of the screen's %dx%d: the display's window manager did not let it take "
             "the whole screen\n",
             w, h, screen.w, screen.h);
  }

  void Show(const uint8_t* rgb, uint32_t w, uint32_t h) {
    if (!renderer) return;
    if (!texture || w != width || h != height) {
      if (texture) SDL_DestroyTexture(texture);
      texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                                  static_cast<int>(w), static_cast<int>(h));
      width = w;
      height = h;
      if (!texture) return;
    }
    SDL_UpdateTexture(texture, nullptr, rgb, static_cast<int>(w * 3));
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
  }

  // Closing the window is the console's power button. It is pressed from a thread of
  // its own: the power callback takes the interrupt lock, which a retrace may hold
  // while it waits for this thread to take a frame.
  void PumpEvents() {
    if (!window) return;
    ShowNote();
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      if (event.type == SDL_QUIT && !powerPressed) {
        powerPressed = true;
        std::thread(OSPressPowerButton).detach();
      }
      if (g_listener.event != nullptr) {
        g_listener.event(event, static_cast<uint32_t>(displayWidth), static_cast<uint32_t>(displayHeight));
      }
    }
    if (g_listener.pumped != nullptr) g_listener.pumped();
  }

  // The note in the title, when it changed.
  void ShowNote() {
    Presenter& p = State();
    std::string note;
    {
      std::lock_guard<std::mutex> guard(p.lock);
      if (!p.windowNoteChanged) return;
      p.windowNoteChanged = false;
      note = p.windowNote;
    }
    SDL_SetWindowTitle(window, note.empty() ? kWindowTitle : (std::string(kWindowTitle) + " - " + note).c_str());
  }

  void Close() {
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    texture = nullptr;
    renderer = nullptr;
    window = nullptr;
    if (subsystems != 0) {
      std::lock_guard<std::mutex> sdl(host::SdlSubsystemLock());
      SDL_QuitSubSystem(subsystems);
      if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    }
    subsystems = 0;
  }
};

// Writes one frame into the dump folder; reports and stops dumping when it cannot.
void DumpFrame(Presenter& p, const std::vector<uint8_t>& rgb, uint32_t width, uint32_t height) {
  std::string folder;
  uint32_t number;
  {
    std::lock_guard<std::mutex> guard(p.lock);
    if (p.dumpFolder.empty()) return;
    if (!p.folderReady) {
      std::error_code error;
      std::filesystem::create_directories(p.dumpFolder, error);
      if (error) {
        OSReport("VI: cannot create the frame folder %s (%s); frames are not dumped\n", p.dumpFolder.c_str(),
                 error.message().c_str());
        p.dumpFolder.clear();
        return;
      }
      p.folderReady = true;
    }
    folder = p.dumpFolder;
    number = p.dumpedFrames++;
    if (number % p.dumpEvery != 0) return;
  }
  char name[32];
  std::snprintf(name, sizeof name, "frame_%06u.png", number);
  std::string error;
  const std::string path = (std::filesystem::path(folder) / name).string();
  if (!WriteRgbPng(path, rgb.data(), width, height, &error)) {
    OSReport("VI: %s; frames are not dumped any more\n", error.c_str());
    std::lock_guard<std::mutex> guard(p.lock);
    if (p.dumpFolder == folder) p.dumpFolder.clear();
  }
}

void PresenterThread() {
  Presenter& p = State();
  Window window;
  bool windowOpen = false;
  {
    std::unique_lock<std::mutex> guard(p.lock);
    const bool want = p.wantWindow;
    guard.unlock();
    if (want) windowOpen = window.Open();
  }
  std::vector<uint8_t> rgb;
  for (;;) {
    PresentedFrame frame;
    {
      std::unique_lock<std::mutex> guard(p.lock);
      p.busy = false;
      p.changed.notify_all();
      // With a window, events are pumped at least every 10 ms.
      while (p.queue.empty() && !p.stop) {
        if (windowOpen) {
          p.changed.wait_for(guard, std::chrono::milliseconds(10));
          if (p.queue.empty() && !p.stop) {
            guard.unlock();
            window.PumpEvents();
            guard.lock();
          }
        } else {
          p.changed.wait(guard);
        }
      }
      if (p.queue.empty()) break;  // stop asked, nothing left
      frame = std::move(p.queue.front());
      p.queue.pop_front();
      p.busy = true;
      p.changed.notify_all();
    }
    rgb.assign(size_t{frame.width} * frame.height * 3, 0);
    if (!frame.black) XfbToRgb(frame.xfb.data(), frame.width, frame.height, rgb.data());
    DumpFrame(p, rgb, frame.width, frame.height);
    if (windowOpen) {
      window.Show(rgb.data(), frame.width, frame.height);
      window.PumpEvents();
    }
  }
  if (windowOpen) window.Close();
}

uint8_t Clamp8(int32_t v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// Pixels x to the line's end (x even), a pair at a time: the pair's Cb and Cr with
// each pixel's Y, by GX.md's matrix (C = 298 (Y - 16), D = Cb - 128, E = Cr - 128).
void ConvertPairs(const uint8_t* line, uint32_t x, uint32_t width, uint8_t* out) {
  for (; x < width; x += 2) {
    const int32_t cb = line[x * 2 + 1] - 128;
    const int32_t cr = line[x * 2 + 3] - 128;
    for (uint32_t k = 0; k < 2 && x + k < width; ++k) {
      const int32_t c = 298 * (line[x * 2 + k * 2] - 16);
      uint8_t* px = out + (x + k) * 3;
      px[0] = Clamp8((c + 409 * cr + 128) >> 8);
      px[1] = Clamp8((c - 100 * cb - 208 * cr + 128) >> 8);
      px[2] = Clamp8((c + 516 * cb + 128) >> 8);
    }
  }
}

// Eight pixels (four pairs) at once with the same sums as ConvertPairs, each worked
// out exactly in 32-bit lanes: _mm_madd_epi16 multiplies (Y - 16, D or E) by two
// weights and adds them; the packs clamp to 0-255. Writes 25 bytes: each pixel is
// stored as four, the fourth overwritten by the next pixel.
void ConvertEightPixels(const uint8_t* pairs, uint8_t* out) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pairs));
  const __m128i luma = _mm_sub_epi16(_mm_and_si128(words, _mm_set1_epi16(0x00FF)), _mm_set1_epi16(16));
  const __m128i chroma = _mm_sub_epi16(_mm_srli_epi16(words, 8), _mm_set1_epi16(128));  // D E D E ...
  const __m128i cb = _mm_shufflehi_epi16(_mm_shufflelo_epi16(chroma, 0xA0), 0xA0);  // each pair's D twice
  const __m128i cr = _mm_shufflehi_epi16(_mm_shufflelo_epi16(chroma, 0xF5), 0xF5);  // each pair's E twice
  const __m128i round = _mm_set1_epi32(128);
  // ((Y - 16) w0 + other w1 + rest + 128) >> 8 for the eight pixels, as 16-bit lanes.
  auto channel = [&](__m128i other, __m128i weights, __m128i restLow, __m128i restHigh) {
    auto half = [&](__m128i pairsOfTerms, __m128i rest) {
      const __m128i sum = _mm_add_epi32(_mm_madd_epi16(pairsOfTerms, weights), _mm_add_epi32(rest, round));
      return _mm_srai_epi32(sum, 8);
    };
    return _mm_packs_epi32(half(_mm_unpacklo_epi16(luma, other), restLow),
                           half(_mm_unpackhi_epi16(luma, other), restHigh));
  };
  const __m128i greenFromCr = _mm_set_epi16(0, -208, 0, -208, 0, -208, 0, -208);
  const __m128i red = channel(cr, _mm_set_epi16(409, 298, 409, 298, 409, 298, 409, 298), zero, zero);
  const __m128i green = channel(cb, _mm_set_epi16(-100, 298, -100, 298, -100, 298, -100, 298),
                                _mm_madd_epi16(_mm_unpacklo_epi16(cr, zero), greenFromCr),
                                _mm_madd_epi16(_mm_unpackhi_epi16(cr, zero), greenFromCr));
  const __m128i blue = channel(cb, _mm_set_epi16(516, 298, 516, 298, 516, 298, 516, 298), zero, zero);
  // R G B 0 a pixel.
  const __m128i redGreen = _mm_unpacklo_epi8(_mm_packus_epi16(red, red), _mm_packus_epi16(green, green));
  const __m128i blueZero = _mm_unpacklo_epi8(_mm_packus_epi16(blue, blue), zero);
  alignas(16) uint32_t pixels[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(pixels), _mm_unpacklo_epi16(redGreen, blueZero));
  _mm_store_si128(reinterpret_cast<__m128i*>(pixels + 4), _mm_unpackhi_epi16(redGreen, blueZero));
  for (int k = 0; k < 8; ++k) std::memcpy(out + 3 * k, &pixels[k], 4);
}

}  // namespace

void XfbToRgb(const uint8_t* xfb, uint32_t width, uint32_t height, uint8_t* rgb) {
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* line = xfb + size_t{y} * width * 2;
    uint8_t* out = rgb + size_t{y} * width * 3;
    uint32_t x = 0;
    // ConvertEightPixels writes one byte past its eighth pixel: a pixel must follow.
    for (; x + 9 <= width; x += 8) ConvertEightPixels(line + x * 2, out + x * 3);
    ConvertPairs(line, x, width, out);
  }
}

namespace {

// Each thread that writes frames keeps its encoder: touching fresh buffers of a
// frame's size costs about as much as encoding it.
PngEncoder& ThreadPngEncoder() {
  thread_local PngEncoder encoder;
  return encoder;
}

}  // namespace

bool WriteRgbPng(const std::string& path, const uint8_t* rgb, uint32_t width, uint32_t height,
                 std::string* error) {
  PngEncoder& encoder = ThreadPngEncoder();
  if (!encoder.Encode(rgb, width, height)) {
    *error = "cannot write a " + std::to_string(width) + " x " + std::to_string(height) + " picture to " + path;
    return false;
  }
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    *error = "cannot open " + path + " for writing";
    return false;
  }
  const std::vector<uint8_t>& png = encoder.File();
  const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
  const bool closed = std::fclose(file) == 0;
  if (!written) *error = "cannot write " + path;
  else if (!closed) *error = "cannot finish " + path;
  return written && closed;
}

void PresenterStart(const std::string& dumpFolder, bool window, uint64_t dumpEvery) {
  Presenter& p = State();
  std::lock_guard<std::mutex> guard(p.lock);
  p.dumpEvery = dumpEvery > 0 ? dumpEvery : 1;
  if (p.dumpFolder != dumpFolder) {
    p.dumpFolder = dumpFolder;
    p.folderReady = false;
    p.dumpedFrames = 0;
  }
  if (!p.thread.joinable() && (window || !dumpFolder.empty())) {
    p.wantWindow = window;
    p.stop = false;
    p.thread = std::thread(PresenterThread);
    OSAddHostThreadStop(PresenterStop);  // the exit chain joins the thread
  }
  p.active = p.thread.joinable() && (p.wantWindow || !p.dumpFolder.empty());
}

bool PresenterActive() { return State().active.load(); }

void PresenterSetEventListener(const WindowEventListener& listener) { g_listener = listener; }

void PresenterSetWindowNote(const std::string& note) {
  Presenter& p = State();
  std::lock_guard<std::mutex> guard(p.lock);
  p.windowNote = note;
  p.windowNoteChanged = true;
}

void PresenterSubmit(PresentedFrame frame) {
  Presenter& p = State();
  std::unique_lock<std::mutex> guard(p.lock);
  if (!p.thread.joinable() || p.stop) return;
  p.changed.wait(guard, [&] { return p.queue.size() < kMaxQueuedFrames || p.stop; });
  if (p.stop) return;
  p.queue.push_back(std::move(frame));
  p.changed.notify_all();
}

void PresenterWaitIdle() {
  Presenter& p = State();
  std::unique_lock<std::mutex> guard(p.lock);
  p.changed.wait(guard, [&] { return !p.thread.joinable() || (p.queue.empty() && !p.busy); });
}

void PresenterStop() {
  Presenter& p = State();
  std::thread thread;
  {
    std::lock_guard<std::mutex> guard(p.lock);
    p.stop = true;
    p.active = false;
    thread = std::move(p.thread);
    p.changed.notify_all();
  }
  if (thread.joinable()) thread.join();
}

}  // namespace kestrel::vi
