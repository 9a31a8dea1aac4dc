/*
 * Splits a text into items in place and reads them as text, integer or float. Decode writes NULs
 * over delimiters and stores pointers into the caller's buffer, which must therefore be writable
 * and outlive the decoder, whose destructor writes delimiters back.
 */
#include "ui/frontend/URLDecoder.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/AsciiToFloat.h"

namespace {

// The next item of the text from `cursor`: delimiters before it are skipped and the
// one after it is overwritten with NUL; null when only delimiters remain.
char* UrlDecoderNextItem(char*& cursor, const char* delimiters) {
  if (cursor == nullptr) return nullptr;
  // A run of delimiters counts as one: "a,,b" gives "a" and "b", so an empty field does not keep
  // its position.
  cursor += std::strspn(cursor, delimiters);
  if (*cursor == '\0') {
    cursor = nullptr;
    return nullptr;
  }
  char* item = cursor;
  cursor += std::strcspn(cursor, delimiters);
  if (*cursor == '\0') {
    cursor = nullptr;
  } else {
    *cursor = '\0';
    ++cursor;
  }
  return item;
}

}  // namespace

URLDecoder::URLDecoder(char* text) : m_text(text) {}

URLDecoder::~URLDecoder() {
  if (IsEmpty() || m_delimiter == '\0') return;
  // Starts at 1: no NUL was written before item 0, as leading delimiters are skipped unchanged.
  for (int32_t i = 1; i < m_count; ++i) {
    if (m_items[i] != nullptr && m_items[i] > m_text) m_items[i][-1] = m_delimiter;
  }
}

void URLDecoder::Decode(const char* delimiters) {
  if (delimiters == nullptr || delimiters[0] == '\0') return;
  m_delimiter = delimiters[0];
  char* cursor = m_text;
  m_items[0] = UrlDecoderNextItem(cursor, delimiters);
  // Item 0 is counted even when null, so an empty text has a count of 1 while HasItem(0) is false.
  m_count = 1;
  while (m_items[m_count - 1] != nullptr && m_count < kMaxItems) {
    char* item = UrlDecoderNextItem(cursor, delimiters);
    if (item == nullptr) break;
    m_items[m_count++] = item;
  }
}

bool URLDecoder::IsEmpty() const { return m_text == nullptr || m_text[0] == '\0'; }

bool URLDecoder::HasItem(int32_t index) const {
  return index >= 0 && index < m_count && m_items[index] != nullptr;
}

const char* URLDecoder::Text(int32_t index) const { return HasItem(index) ? m_items[index] : ""; }

int32_t URLDecoder::Int(int32_t index) const {
  if (!HasItem(index)) return 0;
  errno = 0;
  const long value = std::strtol(m_items[index], nullptr, 10);
  // Where long has 64 bits, "3000000000" parses whole and is held to 2147483647 instead of
  // wrapping in the cast.
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

float URLDecoder::Float(int32_t index) const { return HasItem(index) ? ZQ::AsciiToFloat(m_items[index]) : 0.0f; }

void URLDecoder::GetItem(const char*& out, int32_t index) const { out = Text(index); }
void URLDecoder::GetItem(int32_t& out, int32_t index) const { out = Int(index); }
void URLDecoder::GetItem(float& out, int32_t index) const { out = Float(index); }
