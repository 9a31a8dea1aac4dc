#pragma once
// Presentation of the pictures the video interface shows: each one is written as a
// PNG file (--dump-frames) and/or shown in a window (--window). The retrace hands a
// snapshot of the external frame buffer to the presenter's own host thread, which
// converts Y Cb Y Cr 4:2:2 to RGB and does the slow work, so the retrace never waits
// on a file or the window system (it waits only when eight frames are still queued).
//
// Threads: the presenter thread owns SDL and the PNG writer. Submit runs on the
// clock's thread inside the interrupt lock; the other calls on any thread. Shared
// state is guarded by the presenter's own mutex, never by the interrupt lock.

#include <cstdint>
#include <string>
#include <vector>

union SDL_Event;

namespace kestrel::vi {

struct PresentedFrame {
  uint32_t width = 0;   // pixels (even)
  uint32_t height = 0;  // lines
  bool black = false;   // a black picture; `xfb` is empty
  std::vector<uint8_t> xfb;  // width x height pixels as Y Cb Y Cr, two bytes a pixel
};

// Converts Y Cb Y Cr 4:2:2 lines (width even) to RGB, three bytes a pixel. GX.md
// ("Video presentation") gives the matrix; video black (16, 128, 128) gives 0, 0, 0.
void XfbToRgb(const uint8_t* xfb, uint32_t width, uint32_t height, uint8_t* rgb);

// Writes an 8-bit RGB PNG. False with a message in *error when it cannot.
bool WriteRgbPng(const std::string& path, const uint8_t* rgb, uint32_t width, uint32_t height,
                 std::string* error);

// Starts the presenter thread when there is something to present to; a second call
// changes the dump folder (empty: stop dumping). Of the presented frames every
// `dumpEvery`th is dumped, its file named by the frame's number. The window cannot be
// opened later.
void PresenterStart(const std::string& dumpFolder, bool window, uint64_t dumpEvery = 1);
// Whether retraces should hand frames over.
bool PresenterActive();
// Queues a frame; waits while eight are queued.
void PresenterSubmit(PresentedFrame frame);
// Waits until every queued frame has been written and shown.
void PresenterWaitIdle();
// Presents what is queued, closes the window and joins the thread.
void PresenterStop();

// What the window's thread hands on of the window system (keyboard, mouse and game
// controllers), on that thread: each event with the size of the picture shown (mouse
// positions are in its pixels), and once after each pass over the events. With a
// listener the window also opens the game controllers' subsystem.
struct WindowEventListener {
  void (*event)(const SDL_Event& event, uint32_t width, uint32_t height) = nullptr;
  void (*pumped)() = nullptr;
};
// Set before the presenter starts; the listener's functions must outlive it.
// Mouse positions are handed on in pixels of the picture as a TV shows it: 640 x 480,
// or 854 x 480 with --aspect 16:9, whatever the window's size.
void PresenterSetEventListener(const WindowEventListener& listener);
// A note for the user shown after the window's title (empty: the title alone), from
// any thread.
void PresenterSetWindowNote(const std::string& note);

}  // namespace kestrel::vi
