#pragma once
// The argument text of a movie's command, query or extern-variable write, split into
// items in place. One decoder lives for one handler call; the text must stay valid and
// writable for its life. Decode splits at any of the delimiter characters as the C
// library's tokenizer does: runs of delimiters count as one, leading and trailing
// ones are ignored, and at most kMaxItems items are taken (the rest of the text is not
// looked at). The destructor writes the first delimiter back before each item from
// the second on, so a text whose items were separated by single delimiters is given
// back as it was.
//
// Items outside the split ones read as the empty text, 0 and 0.0: the texts come from
// movie data, so an item a handler expects but the movie left out never reads past
// the items.

#include <cstdint>

class URLDecoder {
 public:
  static constexpr int32_t kMaxItems = 32;

  explicit URLDecoder(char* text);
  ~URLDecoder();
  URLDecoder(const URLDecoder&) = delete;
  URLDecoder& operator=(const URLDecoder&) = delete;

  // Splits once; the count is at least 1 (item 0 is absent for a text without items).
  void Decode(const char* delimiters);
  // The text is absent or empty.
  bool IsEmpty() const;
  int32_t GetCount() const { return m_count; }
  // Whether item `index` was split off.
  bool HasItem(int32_t index) const;

  // The item's start; the empty text when absent.
  void GetItem(const char*& out, int32_t index) const;
  // The item read as a decimal integer (leading blanks, optional sign, digits; 0 when
  // it does not start with a number or is absent).
  void GetItem(int32_t& out, int32_t index) const;
  // The item read as a decimal number; 0.0 when absent.
  void GetItem(float& out, int32_t index) const;
  // The same, returned.
  const char* Text(int32_t index) const;
  int32_t Int(int32_t index) const;
  float Float(int32_t index) const;

 private:
  char m_delimiter = 0;
  char* m_text;
  int32_t m_count = 0;
  char* m_items[kMaxItems] = {};
};
