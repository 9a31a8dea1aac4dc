#pragma once
// The subtitle queue of dialogue. With sound disabled (audio/Sound.h) no dialogue
// plays, so the queue stays empty and nothing is drawn.

class SubtitleHandler {
 public:
  static void StartupSubtitles();
  static void ShutdownSubtitles();
  // dt in ticks.
  static void UpdateSubtitles(float dt);
  static void Draw();
};
