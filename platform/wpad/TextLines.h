#pragma once
// Line-by-line reading of the host's readable files (input files, key maps), with
// the place of each line for messages.

#include <string>
#include <string_view>

namespace kestrel::wpad {

class TextLines {
 public:
  explicit TextLines(std::string_view text) : m_text(text) {}
  // The next line without its end ("\n" or "\r\n"); false after the last.
  bool Next(std::string_view* line);
  // "NAME:LINE: " for the line Next gave last.
  std::string Where(const std::string& name) const;
  int LineNumber() const { return m_line; }

 private:
  std::string_view m_text;
  size_t m_position = 0;
  int m_line = 0;
};

// The line up to its first '#', trimmed.
std::string_view StripComment(std::string_view line);
std::string_view Trim(std::string_view text);

}  // namespace kestrel::wpad
