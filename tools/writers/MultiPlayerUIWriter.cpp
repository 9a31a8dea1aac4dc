/*
 * Converts a line-based list of menu entries into one XML document. Each line's first word picks
 * one of five families, ParseEntry checks the remaining fields against that family's shape, and
 * the entry joins the family's list. Only after every line has passed does WriteFamily emit the
 * lists, so the output is grouped in a fixed family order however the source mixes them, and a
 * failed call leaves the caller's xml untouched. Within a family the source order is kept.
 */
#include "tools/writers/MultiPlayerUIWriter.h"

#include <sstream>
#include <vector>

#include "tools/writers/NamesWithCrc.h"
#include "tools/writers/SourceText.h"
#include "ui/MultiPlayerUINames.h"

namespace kestrel::tools {

namespace {

constexpr int kLastVariation = 15;

// Plain families fill shortText; custom ones fill variation and levels instead. ParseEntry leaves
// the unused members at their defaults.
struct Entry {
  std::string name, text, shortText;
  long long variation = 0;
  std::vector<std::string> levels;
};

// One row per entry kind: the directive that selects it, the names it is written under and the
// entries collected so far. The custom flag decides both how a line is parsed and how it is
// written.
struct Family {
  const char* directive;
  bool custom;
  mpuixml::Name container;
  mpuixml::Name entry;
  mpuixml::Name level;  // custom types only
  std::vector<Entry> entries;
};

// The XML name of an element or attribute: its own where the format has one, else a
// readable one made to have its id.
std::string XmlName(const mpuixml::Name& name, const char* readable) {
  // The readable argument matters only when the format's own text is empty.
  return name.text.empty() ? UpperCaseNameWithCrc(readable, name.id) : std::string(name.text);
}

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  // A blank field has no first character to cut from, so it becomes an empty string here.
  // Stripping '\r' as well lets sources with CRLF line ends work.
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Gives one field more than there are bars, so empty fields still count: "A | B |" yields "A", "B"
// and "". A bar cannot be escaped, so no field can contain one.
std::vector<std::string> SplitAtBars(const std::string& rest) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t bar = rest.find('|', start);
    fields.push_back(Trimmed(rest.substr(start, bar == std::string::npos ? std::string::npos : bar - start)));
    if (bar == std::string::npos) return fields;
    start = bar + 1;
  }
}

bool ParseEntry(const Family& family, const std::string& rest, Entry& entry, std::string& what) {
  const std::vector<std::string> fields = SplitAtBars(rest);
  if (fields.size() != (family.custom ? 4u : 3u)) {
    what = family.custom ? "wants NAME | TEXT | VARIATION | LEVELS" : "wants NAME | TEXT | SHORT TEXT";
    return false;
  }
  entry.name = fields[0];
  entry.text = fields[1];
  // Lengths are counted in bytes as typed, before XmlEscaped can lengthen them.
  if (entry.name.size() > mpuixml::kNameLength || entry.text.size() > mpuixml::kTextLength) {
    what = "a name or text longer than " + std::to_string(mpuixml::kNameLength) + " characters";
    return false;
  }
  if (!family.custom) {
    entry.shortText = fields[2];
    if (entry.shortText.size() > mpuixml::kShortTextLength) {
      what = "a short text longer than " + std::to_string(mpuixml::kShortTextLength) + " characters";
      return false;
    }
    return true;
  }
  if (!ParseNumber(fields[2], entry.variation) || entry.variation < 0 || entry.variation > kLastVariation) {
    what = "the map variation is not a number from 0 to " + std::to_string(kLastVariation);
    return false;
  }
  std::istringstream levels(fields[3]);
  // Levels are separated by whitespace, so a level name cannot contain a space. An empty field is
  // accepted and gives an entry without levels.
  for (std::string level; levels >> level;) {
    if (level.size() > mpuixml::kLevelNameLength) {
      what = "the level name " + level + " is longer than " + std::to_string(mpuixml::kLevelNameLength) + " characters";
      return false;
    }
    entry.levels.push_back(level);
  }
  if (entry.levels.size() > mpuixml::kLevelsPerType) {
    what = "more than " + std::to_string(mpuixml::kLevelsPerType) + " levels";
    return false;
  }
  return true;
}

void WriteFamily(const Family& family, const char* containerReadable, const char* entryReadable, std::string& xml) {
  // A family without entries is left out entirely, container element included.
  if (family.entries.empty()) return;
  const std::string container = XmlName(family.container, containerReadable);
  const std::string entryName = XmlName(family.entry, entryReadable);
  const std::string nameAttribute = XmlName(mpuixml::kName, "name");
  const std::string textAttribute = XmlName(mpuixml::kText, "text");
  xml += "  <" + container + " " + XmlName(mpuixml::kCount, "count") + "=\"" +
         std::to_string(family.entries.size()) + "\">\n";
  for (const Entry& entry : family.entries) {
    xml += "    <" + entryName + " " + nameAttribute + "=\"" + XmlEscaped(entry.name) + "\" " + textAttribute + "=\"" +
           XmlEscaped(entry.text) + "\"";
    // Plain entries carry everything in attributes and close themselves; custom entries stay open
    // for their level children and get a closing tag after the loop.
    if (!family.custom) {
      xml += " " + XmlName(mpuixml::kShortText, "shorttext") + "=\"" + XmlEscaped(entry.shortText) + "\"/>\n";
      continue;
    }
    xml += " " + XmlName(mpuixml::kObjective, "variation") + "=\"" + std::to_string(entry.variation) + "\">\n";
    for (const std::string& level : entry.levels) {
      xml += "      <" + XmlName(family.level, "level") + " " + XmlName(mpuixml::kLevelName, "value") + "=\"" +
             XmlEscaped(level) + "\"/>\n";
    }
    xml += "    </" + entryName + ">\n";
  }
  xml += "  </" + container + ">\n";
}

}  // namespace

bool WriteMultiPlayerUIXml(const std::string& source, std::string& xml, std::string& error) {
  // WriteFamily is called below by index into this table, so reordering the rows means changing
  // those calls too.
  Family families[] = {
      {"tow", false, mpuixml::kTowCycles, mpuixml::kTowCycle, {}, {}},
      {"axisallies-cycle", false, mpuixml::kAxisAlliesCycles, mpuixml::kAxisAlliesCycle, {}, {}},
      {"lightencounters-cycle", false, mpuixml::kLightEncountersCycles, mpuixml::kLightEncountersCycle, {}, {}},
      {"axisallies-type", true, mpuixml::kCustomAxisAllies, mpuixml::kCustomAxisAlliesType, mpuixml::kAxisAlliesLevel, {}},
      {"lightencounters-type", true, mpuixml::kCustomLightEncounters, mpuixml::kCustomLightEncountersType,
       mpuixml::kLightEncountersLevel, {}},
  };
  SourceLines lines(source);
  std::string word;
  std::istringstream in;
  while (lines.Next(word, in)) {
    Family* family = nullptr;
    for (Family& candidate : families) {
      if (word == candidate.directive) family = &candidate;
    }
    if (family == nullptr) {
      error = lines.Error("unknown entry kind " + word);
      return false;
    }
    std::string rest;
    // Takes the rest of the line, spaces included, because names and texts may contain them;
    // SplitAtBars trims each field. A line with nothing after its directive leaves one empty
    // field, which ParseEntry rejects by its field count.
    std::getline(in, rest);
    Entry entry;
    std::string what;
    if (!ParseEntry(*family, rest, entry, what)) {
      error = lines.Error(what);
      return false;
    }
    // Checked before the push, so a family never holds more than kMaxEntries; the limit applies to
    // each kind separately.
    if (family->entries.size() >= mpuixml::kMaxEntries) {
      error = lines.Error("more than " + std::to_string(mpuixml::kMaxEntries) + " entries of a kind");
      return false;
    }
    family->entries.push_back(entry);
  }
  // Assigns rather than appends, so whatever the caller's string held is replaced.
  xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + std::string(mpuixml::kRoot.text) + ">\n";
  WriteFamily(families[0], "towcycles", "towcycle", xml);
  WriteFamily(families[1], "", "", xml);
  WriteFamily(families[2], "", "", xml);
  WriteFamily(families[3], "customaxisallies", "customaxisalliestype", xml);
  WriteFamily(families[4], "customlightencounters", "customlightencounterstype", xml);
  xml += "</" + std::string(mpuixml::kRoot.text) + ">\n";
  return true;
}

}  // namespace kestrel::tools
