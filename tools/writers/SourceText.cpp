/*
 * Turns the words and lines of a readable source into values for the writers. SourceLines hands
 * out one directive line at a time, and the free functions check and convert its words. They
 * report a bad word by returning false and leave the message, with its line number, to the caller.
 */
#include "tools/writers/SourceText.h"

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>

namespace kestrel::tools {

// The end pointer must reach the terminator, so "12x" fails. strtoll clamps a number too big for
// long long, and ParseWord's range check then refuses it.
bool ParseNumber(const std::string& word, long long& value) {
  if (word.empty()) return false;
  char* end = nullptr;
  value = std::strtoll(word.c_str(), &end, 0);
  return *end == 0;
}

bool ParseWord(const std::string& text, uint32_t& value) {
  long long number = 0;
  if (!ParseNumber(text, number) || number < INT32_MIN || number > UINT32_MAX) return false;
  value = static_cast<uint32_t>(number);
  return true;
}

bool ParseFloat(const std::string& word, float& value) {
  char* end = nullptr;
  value = std::strtof(word.c_str(), &end);
  return end != word.c_str() && *end == '\0' && std::isfinite(value);
}

bool SplitKeyValue(const std::string& word, std::string& key, std::string& value) {
  const size_t equals = word.find('=');
  if (equals == std::string::npos) return false;
  key = word.substr(0, equals);
  value = word.substr(equals + 1);
  return true;
}

std::string XmlEscaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string HexWord(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

bool ParseHexBytes(std::istringstream& in, std::vector<uint8_t>& out) {
  std::string word;
  while (in >> word) {
    if (word.size() % 2 != 0) return false;
    for (size_t i = 0; i < word.size(); i += 2) {
      char* end = nullptr;
      const std::string pair = word.substr(i, 2);
      const long v = std::strtol(pair.c_str(), &end, 16);
      // strtol accepts a sign, so "-1" has to be refused here. Bytes read before a bad pair stay
      // in `out`.
      if (*end != 0 || pair[0] == '-' || pair[0] == '+') return false;
      out.push_back(static_cast<uint8_t>(v));
    }
  }
  return true;
}

bool SourceLines::Next(std::string& word, std::istringstream& in) {
  std::string line;
  while (std::getline(mLines, line)) {
    ++mNumber;
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    // str() keeps the end-of-file state left by the line before; without clear() the next read
    // would fail.
    in.clear();
    in.str(line);
    if (in >> word) return true;
  }
  return false;
}

}  // namespace kestrel::tools
