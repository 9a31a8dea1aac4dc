#pragma once
// The reply text the game gives a movie for a query or an extern-variable read:
// variables name=value joined by "&", a value's list elements joined by ","; the game's
// own texts are written as they are (AppendEscapedValue escapes outside texts), and an
// absent text value is written "none". The buffer comes from the
// movie heap, zero-filled, and stays NUL-terminated; GetURL hands it over (the movie
// player frees it), else the encoder frees it. An append that does not fit the
// capacity (terminating NUL included) writes nothing and is reported.

#include <cstdint>

class URLEncoder {
 public:
  explicit URLEncoder(int32_t capacity);
  ~URLEncoder();
  URLEncoder(URLEncoder&& other) noexcept;
  URLEncoder& operator=(URLEncoder&& other) noexcept;
  URLEncoder(const URLEncoder&) = delete;
  URLEncoder& operator=(const URLEncoder&) = delete;

  // name= with no separator before it.
  void SetCommand(const char* name);
  // "&" unless the text is empty, then name=.
  void AppendName(const char* name);
  // "&" unless the text is empty, then name=value ("none" for an absent value).
  void AppendNameValue(const char* name, const char* value);
  // A list element: "," unless the text is empty or ends in "=", then the text.
  void AppendItem(const char* text);
  void AppendValue(const char* text);  // "none" for an absent text
  // A text from outside the game (a player's or a save file's): every byte that would
  // end the value or change it as the movie player reads it back ("&", "=", ",", "%",
  // "+" and control characters) written as "%" and two hex digits, which the player
  // turns back into the byte.
  void AppendEscapedValue(const char* text);
  void AppendValue(int32_t value);
  // Fixed notation with that many digits after the point.
  void AppendValue(float value, int32_t decimals);
  void AppendValue(char c);

  // The finished text, handed over; null once handed over (or when no buffer could
  // be had).
  char* GetURL();
  // The text so far (the encoder keeps it); "" when there is none.
  const char* Peek() const;
  int32_t GetLength() const { return m_length; }

 private:
  // Writes separator (0: none) and text when they fit; false otherwise.
  bool Append(char separator, const char* first, const char* second, const char* third);
  char ListSeparator() const;

  char* m_buffer = nullptr;
  int32_t m_capacity = 0;
  int32_t m_length = 0;
};
