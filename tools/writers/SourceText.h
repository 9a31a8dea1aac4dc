#pragma once
// Reading the writers' readable sources: one directive a line, '#' starts a comment,
// numbers in decimal or 0x hex, bytes as hex pairs; errors name the line.

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace kestrel::tools {

// A whole word as a number (decimal, 0x hex or 0 octal).
bool ParseNumber(const std::string& word, long long& value);
// A whole word as a 32-bit word: a number from INT32_MIN to UINT32_MAX, negative
// ones as their two's complement.
bool ParseWord(const std::string& text, uint32_t& value);
// A whole word as a finite float.
bool ParseFloat(const std::string& word, float& value);
// A KEY=VALUE word split at its first '='; false without one.
bool SplitKeyValue(const std::string& word, std::string& key, std::string& value);
// The text with XML's special characters (& < > ") written as entities, for an
// attribute value in double quotes.
std::string XmlEscaped(const std::string& text);
// A 32-bit word as the writers spell ids in property words: "0x" and eight hex digits.
std::string HexWord(uint32_t value);
// The rest of a line as hex pairs ("00FF1a ..."); false on an odd or non-hex word.
bool ParseHexBytes(std::istringstream& in, std::vector<uint8_t>& out);

// The lines of a source that hold a directive, comments cut off.
class SourceLines {
 public:
  explicit SourceLines(const std::string& text) : mLines(text) {}
  // The next line with a first word: `word` gets it, `in` the rest. False at the end.
  bool Next(std::string& word, std::istringstream& in);
  int Number() const { return mNumber; }
  // "line N: what", for the line last returned.
  std::string Error(const std::string& what) const { return "line " + std::to_string(mNumber) + ": " + what; }

 private:
  std::istringstream mLines;
  int mNumber = 0;
};

}  // namespace kestrel::tools
