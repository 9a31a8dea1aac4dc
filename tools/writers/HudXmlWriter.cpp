/*
 * Copies a HUD XML source to its output while checking names and replacing id values. WriteHudXml
 * scans from one '<' to the next: text, comments and declarations pass through unchanged, and each
 * tag is rebuilt piece by piece. Known tests element and attribute names against the reader's
 * tables, and ResolveValue rewrites values holding an id. Any failure returns at once with the
 * line it occurred on, leaving partial text in `xml`.
 */
#include "tools/writers/HudXmlWriter.h"

#include <cctype>
#include <cstdlib>

#include "core/NameCrc.h"
#include "tools/writers/NamesWithCrc.h"
#include "ui/hud/HudLayoutNames.h"

namespace kestrel::tools {

namespace {

// Names are compared by CRC, because the table entries are matched through their ids.
bool Known(const std::string& name, const hudxml::Name* table, size_t count) {
  const uint32_t id = core::Crc32OfName(name, true);
  for (size_t index = 0; index < count; ++index) {
    if (table[index].id == id) return true;
  }
  return false;
}

// The cast is needed because isalnum is undefined for negative values, which a plain char may hold
// for non-ASCII bytes.
bool IsNameCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-' || c == ':' || c == '.';
}

// Lines count from 1. The text is rescanned from its start, which is acceptable because only the
// failure path calls this.
int LineOf(const std::string& text, size_t at) {
  int line = 1;
  for (size_t index = 0; index < at && index < text.size(); ++index) line += text[index] == '\n' ? 1 : 0;
  return line;
}

// A value "Prefix@0xID" as the name whose CRC-32 is the id; other values unchanged.
bool ResolveValue(const std::string& value, std::string& out) {
  // The last "@0x" counts, so an earlier one stays part of the prefix.
  const size_t at = value.rfind("@0x");
  if (at == std::string::npos) {
    out = value;
    return true;
  }
  const std::string digits = value.substr(at + 3);
  // Checked before strtoul, which would itself accept a sign or stop quietly at a bad character.
  // Eight digits are the most that fit 32 bits.
  if (digits.empty() || digits.size() > 8 || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
    return false;
  }
  const uint32_t id = static_cast<uint32_t>(std::strtoul(digits.c_str(), nullptr, 16));
  // "Score@0x1A2B3C4D" asks for a name starting with "Score_", and a bare "@0x1A2B3C4D" for one
  // starting with "id_".
  out = NameWithCrc(value.substr(0, at) + (at > 0 ? "_" : "id_"), id);
  return true;
}

}  // namespace

bool WriteHudXml(const std::string& source, std::string& xml, std::string& error) {
  xml.clear();
  size_t at = 0;
  const auto fail = [&](size_t where, const std::string& what) {
    error = "line " + std::to_string(LineOf(source, where)) + ": " + what;
    return false;
  };
  bool rootSeen = false;
  while (at < source.size()) {
    const size_t open = source.find('<', at);
    if (open == std::string::npos) {
      xml.append(source, at, std::string::npos);
      break;
    }
    xml.append(source, at, open - at);
    // Handled before tags, so that markup inside a comment is neither checked nor rewritten.
    if (source.compare(open, 4, "<!--") == 0 || source.compare(open, 2, "<?") == 0) {
      const size_t close = source.find(source[open + 1] == '!' ? "-->" : "?>", open);
      if (close == std::string::npos) return fail(open, "unclosed comment or declaration");
      const size_t end = close + (source[open + 1] == '!' ? 3 : 2);
      xml.append(source, open, end - open);
      at = end;
      continue;
    }
    const size_t close = source.find('>', open);
    if (close == std::string::npos) return fail(open, "unclosed tag");
    size_t p = open + 1;
    const bool closing = source[p] == '/';
    if (closing) ++p;
    size_t nameEnd = p;
    while (nameEnd < close && IsNameCharacter(source[nameEnd])) ++nameEnd;
    const std::string element = source.substr(p, nameEnd - p);
    if (element.empty()) return fail(open, "a tag without a name");
    if (!Known(element, hudxml::kElements, std::size(hudxml::kElements))) {
      return fail(open, "unknown element <" + element + ">");
    }
    // Only the first opening tag is tested as the root; later ones just need a known name.
    if (!closing && !rootSeen) {
      if (core::Crc32OfName(element, true) != hudxml::kHud.id) return fail(open, "the root element is not <hud>");
      rootSeen = true;
    }
    std::string tag = source.substr(open, nameEnd - open);
    p = nameEnd;
    while (p < close) {
      while (p < close && std::isspace(static_cast<unsigned char>(source[p])) != 0) tag.push_back(source[p++]);
      // A '/' ends the attributes of a self-closing tag; it is copied with the '>' after the loop.
      if (p >= close || source[p] == '/') break;
      size_t attributeEnd = p;
      while (attributeEnd < close && IsNameCharacter(source[attributeEnd])) ++attributeEnd;
      const std::string attribute = source.substr(p, attributeEnd - p);
      // Reading one past attributeEnd stays inside the tag: at the closing '>' the test for '='
      // has already failed.
      if (attribute.empty() || source[attributeEnd] != '=' || source[attributeEnd + 1] != '"') {
        return fail(p, "an attribute of <" + element + "> is not NAME=\"VALUE\"");
      }
      if (!Known(attribute, hudxml::kAttributes, std::size(hudxml::kAttributes))) {
        return fail(p, "unknown attribute " + attribute + " of <" + element + ">");
      }
      const size_t valueStart = attributeEnd + 2;
      const size_t valueEnd = source.find('"', valueStart);
      // `close` is the first '>' after the tag opens, so a value containing a literal '>' ends
      // beyond it and is refused here.
      if (valueEnd == std::string::npos || valueEnd > close) return fail(p, "unclosed value of " + attribute);
      std::string value;
      if (!ResolveValue(source.substr(valueStart, valueEnd - valueStart), value)) {
        return fail(p, "value of " + attribute + " ends in a bad @0x id");
      }
      tag += attribute + "=\"" + value + "\"";
      p = valueEnd + 1;
    }
    tag.append(source, p, close + 1 - p);
    xml += tag;
    at = close + 1;
  }
  if (!rootSeen) return error = "no <hud> element", false;
  return true;
}

}  // namespace kestrel::tools
