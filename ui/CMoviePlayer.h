#pragma once
// Full-screen movies. Main thread.
//
// No movie is played: no movie file is accepted, so the game
// flow skips every movie.

#include <cstdint>

class CMoviePlayer {
 public:
  // Called once per movie frame; false stops the movie.
  using FrameCallback = bool (*)(CMoviePlayer* player);

  static void InitClass();

  // streamMemory: the movie streams from the memory it is given.
  explicit CMoviePlayer(bool streamMemory) : m_streamMemory(streamMemory) {}

  // False when the file cannot be opened (always: no movie is played).
  bool SetMovieFilename(const char* name);
  // Plays the accepted movie in `memory`, calling `callback` every frame; returns when
  // it ends. With no movie accepted it returns at once.
  void PlayMovie(void* memory, int32_t size, FrameCallback callback);
  void Pause();
  void UnPause();
  bool IsPaused() const { return m_paused; }
  bool StreamsFromMemory() const { return m_streamMemory; }

 private:
  bool m_streamMemory;
  bool m_paused = false;
};
