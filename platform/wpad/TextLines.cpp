/*
 * Cuts a text into lines without copying it, so the views handed out are valid only while the text
 * behind them lives.
 */
#include "platform/wpad/TextLines.h"

namespace kestrel::wpad {

bool TextLines::Next(std::string_view* line) {
  if (m_position >= m_text.size()) return false;
  size_t end = m_text.find('\n', m_position);
  if (end == std::string_view::npos) end = m_text.size();
  std::string_view found = m_text.substr(m_position, end - m_position);
  if (!found.empty() && found.back() == '\r') found.remove_suffix(1);
  // After a last line without a newline this lands one past the size, which the check at the top
  // still takes as the end.
  m_position = end + 1;
  ++m_line;
  *line = found;
  return true;
}

std::string TextLines::Where(const std::string& name) const { return name + ":" + std::to_string(m_line) + ": "; }

std::string_view Trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

std::string_view StripComment(std::string_view line) {
  const size_t hash = line.find('#');
  if (hash != std::string_view::npos) line = line.substr(0, hash);
  return Trim(line);
}

}  // namespace kestrel::wpad
