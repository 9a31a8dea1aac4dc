#pragma once
// The subtitles of spoken lines during play: up to four centred lines near the bottom
// of the screen. When a voice line starts, the sound system hands the line's id (the
// alias CRC of the sound) to DisplaySubtitle, which looks the text up in the string
// table, reads the marks written into it and queues its lines with start times; each
// frame the lines that are due show, four at a time, and clear when their time is over.
//
// The text's marks: a leading "^" shows the text even when the player's subtitles
// option is off (without it nothing shows then); "{hex}" sets the colour (lowest byte
// red, then green, blue, highest alpha; opaque white otherwise); "|" ends a line;
// "[t]" ends a line and delays the lines after it by t seconds. Lines are cut at 40
// bytes (at the last space, never inside a character); without any "[" the lines come
// in groups of four, eight seconds apart. A static service, not part of any display.
// Movies have their own subtitles. Main thread.

#include <cstdint>

#include "render/CColor.h"

class CFont;

class SubtitleHandler {
 public:
  static constexpr int kDisplayLines = 4;
  static constexpr int kLineBytes = 40;  // a line's bytes (and characters) at most
  static constexpr int kQueueCapacity = 30;
  static constexpr int kQueuedTextBytes = 60;
  static constexpr float kGroupSeconds = 8.0f;    // between groups of four without "[" marks
  static constexpr float kSecondsPerLine = 2.0f;  // a shown group's time when nothing follows
  static constexpr float kTextScale = 0.8f;
  static constexpr float kTopInShell = 320.0f;  // the first line's y, design units
  static constexpr float kTop = 355.0f;

  struct QueuedSubtitle {
    float delay = 0.0f;  // seconds until the line shows
    CColor colour{255, 255, 255, 255};
    char text[kQueuedTextBytes] = {};
  };

  static void StartupSubtitles();
  static void LoadFonts();
  // (string id; the alias CRC of the sound that started) replaces the queue with the
  // lines of that text; an id without a text does nothing.
  static void DisplaySubtitle(unsigned int id);
  // dt in frames; nothing while the game is paused.
  static void UpdateSubtitles(float dt);
  static void UpdatePositions();
  static void Draw();
  static void ClearText();
  static void KillCurrentSubtitles();
  static void ShutdownSubtitles();
  // Reads hexadecimal digits from `first` to `last` inclusive into `value` (0 first);
  // true only when first is before last and every character is a digit.
  static bool HexToDecimal(unsigned int& value, const char* first, const char* last);

  // What shows and what waits.
  static const unsigned short* GetLine(int index) { return m_aSubtitleText[index]; }
  static CColor GetLineColour(int index) { return m_aSubtitleColors[index]; }
  static float GetLineX(int index) { return m_afPosX[index]; }
  static float GetLineY(int index) { return m_afPosY[index]; }
  static int GetQueuedCount() { return s_queued; }
  static const QueuedSubtitle& GetQueued(int index) { return s_queue[index]; }
  static float GetTimeUntilClear() { return m_fTimeUntilClear; }
  static bool IsQueueInitialized() { return g_subtitle_queue_initialized; }

 private:
  static void EmptyQueue() { s_queued = 0; }
  static void Append(float start, CColor colour, const char* text, int bytes);

  static CFont* m_aFont[kDisplayLines];
  static unsigned short m_aSubtitleText[kDisplayLines][kLineBytes + 1];
  static CColor m_aSubtitleColors[kDisplayLines];
  static float m_afPosX[kDisplayLines];
  static float m_afPosY[kDisplayLines];
  static bool m_bTextChanged;
  static float m_fTimeUntilClear;
  static QueuedSubtitle s_queue[kQueueCapacity];
  static int s_queued;
  static bool g_subtitle_queue_initialized;
};
