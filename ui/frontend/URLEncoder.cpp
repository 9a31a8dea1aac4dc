/*
 * Builds one reply text in a single fixed buffer that is never grown. The public append methods
 * choose a separator and hand the pieces to Append, which measures everything first and writes
 * either the whole piece or nothing. m_length marks the end of the text and also decides the next
 * separator, so the order of calls shapes the result: a name comes first and its values follow.
 * Moving the encoder or calling GetURL passes the buffer on and leaves null behind, so the
 * destructor frees only what is still held.
 */
#include "ui/frontend/URLEncoder.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "ui/frontend/CVyxManager.h"
#include "ui/frontend/VyxAuxZQGLVESK.h"

URLEncoder::URLEncoder(int32_t capacity) : m_capacity(capacity > 0 ? capacity : 0) {
  if (m_capacity == 0) return;
  m_buffer = static_cast<char*>(CVyxManager::VyxMemAlloc(static_cast<size_t>(m_capacity)));
  // Without a buffer the capacity drops to 0 as well, so the two fields agree.
  if (m_buffer == nullptr) {
    m_capacity = 0;
    return;
  }
  std::memset(m_buffer, 0, static_cast<size_t>(m_capacity));
}

URLEncoder::~URLEncoder() { CVyxManager::VyxMemFree(m_buffer); }

URLEncoder::URLEncoder(URLEncoder&& other) noexcept
    : m_buffer(std::exchange(other.m_buffer, nullptr)),
      m_capacity(std::exchange(other.m_capacity, 0)),
      m_length(std::exchange(other.m_length, 0)) {}

// The old buffer is freed before the other one is taken over; the self-assignment test keeps that
// from freeing the very text being moved.
URLEncoder& URLEncoder::operator=(URLEncoder&& other) noexcept {
  if (this != &other) {
    CVyxManager::VyxMemFree(m_buffer);
    m_buffer = std::exchange(other.m_buffer, nullptr);
    m_capacity = std::exchange(other.m_capacity, 0);
    m_length = std::exchange(other.m_length, 0);
  }
  return *this;
}

bool URLEncoder::Append(char separator, const char* first, const char* second, const char* third) {
  const char* parts[3] = {first, second, third};
  // The extra 1 is the terminating NUL. With capacity 8, "score=" needs 7 and leaves length 6; the
  // value "5" then needs 2 and just fits, while a further ",7" needs 3 and is refused.
  size_t need = (separator != '\0' ? 1 : 0) + 1;
  for (const char* part : parts) need += part != nullptr ? std::strlen(part) : 0;
  if (m_buffer == nullptr || need > static_cast<size_t>(m_capacity - m_length)) {
    VyxAuxZQGLVESK_DebugPrint("Vyx:URLEncoder : Not enough buffer allocated for %s%s%s\n", first != nullptr ? first : "",
                              second != nullptr ? second : "", third != nullptr ? third : "");
    return false;
  }
  if (separator != '\0') m_buffer[m_length++] = separator;
  for (const char* part : parts) {
    if (part == nullptr) continue;
    const size_t n = std::strlen(part);
    std::memcpy(m_buffer + m_length, part, n);
    m_length += static_cast<int32_t>(n);
  }
  m_buffer[m_length] = '\0';
  return true;
}

// The length test comes first, so an empty text never reads the byte before the buffer.
char URLEncoder::ListSeparator() const {
  if (m_length == 0 || m_buffer[m_length - 1] == '=') return '\0';
  return ',';
}

void URLEncoder::SetCommand(const char* name) {
  if (name != nullptr) Append('\0', name, "=", nullptr);
}

void URLEncoder::AppendName(const char* name) {
  if (name == nullptr) {
    VyxAuxZQGLVESK_DebugPrint("Vyx:URLEncoder: Trying to add NULL as name\n");
    return;
  }
  Append(m_length == 0 ? '\0' : '&', name, "=", nullptr);
}

void URLEncoder::AppendNameValue(const char* name, const char* value) {
  if (name == nullptr) return;
  Append(m_length == 0 ? '\0' : '&', name, "=", value != nullptr ? value : "none");
}

void URLEncoder::AppendItem(const char* text) { AppendValue(text); }

void URLEncoder::AppendValue(const char* text) { Append(ListSeparator(), text != nullptr ? text : "none", nullptr, nullptr); }

void URLEncoder::AppendEscapedValue(const char* text) {
  if (text == nullptr) {
    AppendValue(text);
    return;
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string escaped;
  for (const char* p = text; *p != '\0'; ++p) {
    // Unsigned, so bytes from 0x80 up are not taken for control characters and the shifts give
    // indexes 0 to 15. "&" is 0x26 and becomes "%26".
    const auto byte = static_cast<unsigned char>(*p);
    if (byte < 0x20 || byte == 0x7F || std::strchr("&=,%+", byte) != nullptr) {
      escaped += '%';
      escaped += kHex[byte >> 4];
      escaped += kHex[byte & 0xF];
    } else {
      escaped += *p;
    }
  }
  AppendValue(escaped.c_str());
}

void URLEncoder::AppendValue(int32_t value) {
  char scratch[28];
  std::snprintf(scratch, sizeof scratch, "%d", value);
  AppendValue(scratch);
}

void URLEncoder::AppendValue(float value, int32_t decimals) {
  char scratch[64];
  if (decimals < 0) decimals = 0;
  // The largest float has 39 digits before the point; with a sign, the point and 9 decimals that
  // is 50 characters, which scratch holds.
  if (decimals > 9) decimals = 9;
  std::snprintf(scratch, sizeof scratch, "%.*f", decimals, static_cast<double>(value));
  AppendValue(scratch);
}

void URLEncoder::AppendValue(char c) {
  const char text[2] = {c, '\0'};
  AppendValue(text);
}

char* URLEncoder::GetURL() {
  if (m_buffer == nullptr) return nullptr;
  m_buffer[m_length] = '\0';
  return std::exchange(m_buffer, nullptr);
}

const char* URLEncoder::Peek() const { return m_buffer != nullptr ? m_buffer : ""; }
