#pragma once
// Full-screen movies and movies inside a front-end control. Main thread.
//
// A full-screen movie plays in `PlayMovie`, which returns when the movie ends or the
// caller's per-frame callback stops it. A movie shown inside a front-end screen is
// prepared with SetMemory and PreRollMovie, then advanced once per UI frame with
// RenderMovieFrame and TryAdvanceFrame, and closed with CleanMemory.
//
// Every movie file is named "....vp6", whatever its codec; a localised copy in the
// language folder is preferred. Subtitles come from "data/shared/movies/loc/NAME.loc"
// and "data/shared/movies/stf/LANG/NAME.stf" when the subtitles option is on.

#include <cstdint>

namespace Movra {
class AV_PLAYER;
class MovieVideoDisplay;
class MovieSubtitles;
struct FRAME;
}  // namespace Movra
namespace ZQGL {
class ViewPort;
}  // namespace ZQGL

class CMoviePlayer {
 public:
  // Called once per movie frame; false stops the movie.
  using FrameCallback = bool (*)(CMoviePlayer* player);
  enum Mode : int { MODE_FULL_SCREEN = 0, MODE_IN_VIEWPORT = 1 };

  static constexpr int kNameBytes = 64;
  static constexpr int32_t kVideoStreamBytes = 0x80000;
  static constexpr int32_t kGreedyLevel = 0x40000;
  // Frames a codec keeps beyond one: the display's held frame, the reference frame and
  // the frame being decoded may all differ.
  static constexpr uint32_t kFramePool = 2;

  // Installs the movie library's allocation hooks and the video latency (40 ms in the
  // 50 Hz video mode, else 33).
  static void InitClass();
  static uint32_t VideoLatencyMs();

  // streamMemory: the level loop plays its movies in memory it lends (the skip and
  // HOME handling of its callback depend on it).
  explicit CMoviePlayer(bool streamMemory);
  ~CMoviePlayer();
  CMoviePlayer(const CMoviePlayer&) = delete;
  CMoviePlayer& operator=(const CMoviePlayer&) = delete;

  // Takes at most 63 characters of the name, puts "vp6" after its last dot (adding one
  // when it has none) and looks for the file, the language folder's copy first. False
  // when neither exists.
  bool SetMovieFilename(const char* name);
  const char* GetMovieFilename() const { return m_fileName; }
  // Plays the movie full screen in `memory` (none: the normal heaps), calling
  // `callback` every frame. False when the file was not found or the callback stopped
  // the movie; true when it ran out of frames (also for a movie without any).
  bool PlayMovie(void* memory, int32_t size, FrameCallback callback);

  // A movie inside a front-end screen.
  bool SetMemory(void* memory, int32_t size);
  void PreRollMovie(FrameCallback callback, Mode mode);
  void RenderMovieFrame();
  // `ended` becomes true once the movie has no further frame.
  void TryAdvanceFrame(bool& ended, Mode mode);
  void DoAScriptCallOnLastFrame();
  void SetScriptFunction(const char* name);
  void CleanMemory();

  void Pause();
  void UnPause();
  void SetSpeed(float) {}
  bool IsPaused() const { return m_paused; }
  bool IsPlaying() const { return m_playing; }
  bool StreamsFromMemory() const { return m_streamMemory; }
  bool SkipAllowed() const { return m_skipAllowed; }
  void SetSkipAllowed(bool allowed) { m_skipAllowed = allowed; }
  // Frames drawn since the pre-roll (for tests and the run's summary).
  uint32_t FramesDrawn() const { return m_framesDrawn; }
  float FramePosition() const { return m_framePosition; }
  const Movra::FRAME* CurrentFrame() const { return m_frame; }
  Movra::MovieVideoDisplay* Display() const { return m_display; }

  // The column of the subtitle text table for a language: 0 and 1 give 0, 2 to 9 the
  // index minus 1, anything else 0.
  static int WhichLanguageColumn(int language);
  // The subtitle row's frame for a frame position (x 60/50 in the 50 Hz video mode).
  static uint32_t SubtitleFrame(float position, bool fiftyHertz);
  // The picture's scale and position on a screen (50 Hz: 115/76 taller or 76/115
  // narrower).
  struct Fit {
    float x, y, scaleX, scaleY;
  };
  static Fit FitPicture(float screenWidth, float screenHeight, float pictureWidth, float pictureHeight,
                        bool fiftyHertz);

 private:
  bool Play(FrameCallback callback);
  bool SetupSubtitle();

  bool m_skipAllowed = true;
  bool m_streamMemory;
  bool m_fileFound = false;
  bool m_subtitlesWanted = false;
  bool m_paused = false;
  bool m_playing = false;
  bool m_newFrame = true;
  char m_fileName[kNameBytes] = {};
  char m_subtitleText[128] = {};
  char m_subtitleScript[128] = {};
  int m_language = 0;
  FrameCallback m_callback = nullptr;
  Movra::AV_PLAYER* m_avPlayer = nullptr;
  Movra::MovieVideoDisplay* m_display = nullptr;
  Movra::MovieSubtitles* m_subtitles = nullptr;
  Movra::FRAME* m_frame = nullptr;
  float m_framePosition = 0.0f;
  ZQGL::ViewPort* m_viewPort = nullptr;
  uint32_t m_framesDrawn = 0;
  char m_scriptFunction[256] = {};
};

// The current player (set by the constructor, cleared by the destructor): the HOME menu
// and the system-message screen pause and resume the movie through it.
extern CMoviePlayer* g_pMoviePlayer;
