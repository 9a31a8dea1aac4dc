/*
 * Turns line-based directives into a source record, and that record into the XML text of a
 * streaming table. Parsing resets the record, fills it line by line and stops at the first line
 * that fails, so a false return leaves it partly filled. Writing checks nothing; base and cell
 * entries share one formatter, and their order in the lists is their order in the text.
 */
#include "tools/writers/CompStreamDataWriter.h"

#include <cstdio>
#include <sstream>

#include "tools/writers/SourceText.h"

namespace kestrel::tools {

namespace {

std::string Number(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
  return text;
}

// An attribute value: names are written as they stand, with XML's special characters
// escaped.
std::string Quoted(const std::string& value) { return "\"" + XmlEscaped(value) + "\""; }

// An empty name drops its attribute. An entry with neither name is still written as a bare
// element, so the entries after it keep their positions.
std::string Entry(const char* element, const CompStreamEntry& entry) {
  std::string line = std::string("  <") + element;
  if (!entry.image.empty()) line += std::string(" ") + compstream::kImage + "=" + Quoted(entry.image);
  if (!entry.relocation.empty()) line += std::string(" ") + compstream::kRelocation + "=" + Quoted(entry.relocation);
  return line + "/>\n";
}

}  // namespace

std::string WriteCompStreamData(const CompStreamDataSource& s) {
  using namespace compstream;
  std::string xml = "<?xml version=\"1.0\"?>\n<CompStreamData>\n";
  xml += std::string(" <") + kFadeElement + " " + kFadeStart + "=\"" + Number(s.fadeStart) + "\" " + kFadeEnd + "=\"" +
         Number(s.fadeEnd) + "\"/>\n";
  xml += " <CellInfo CellSize=\"" + Number(s.cellSize) + "\" NumX=\"" + std::to_string(s.cellsAcross) + "\" NumY=\"" +
         std::to_string(s.cellsDown) + "\"/>\n";
  xml += " <BoundingBox MinX=\"" + Number(s.minX) + "\" MinY=\"" + Number(s.minY) + "\" MaxX=\"" + Number(s.maxX) +
         "\" MaxY=\"" + Number(s.maxY) + "\"/>\n";
  xml += std::string(" <") + kBaseList + ">\n";
  for (const CompStreamEntry& base : s.bases) xml += Entry(kBase, base);
  xml += std::string(" </") + kBaseList + ">\n";
  // The count comes from the list itself, not from the grid's across and down values.
  xml += " <Cells Count=\"" + std::to_string(s.cells.size()) + "\">\n";
  for (size_t i = 0; i < s.cells.size(); ++i) xml += Entry("Cell", s.cells[i]);
  xml += " </Cells>\n</CompStreamData>\n";
  return xml;
}

bool ParseCompStreamSource(const std::string& text, CompStreamDataSource& source, std::string& error) {
  source = CompStreamDataSource{};
  SourceLines lines(text);
  std::string word;
  std::istringstream in;
  while (lines.Next(word, in)) {
    std::string why;
    if (word == "fade") {
      if (!(in >> source.fadeStart >> source.fadeEnd)) why = "expected: fade START END";
    } else if (word == "grid") {
      if (!(in >> source.cellSize >> source.cellsAcross >> source.cellsDown)) why = "expected: grid CELLSIZE ACROSS DOWN";
    } else if (word == "bounds") {
      if (!(in >> source.minX >> source.minY >> source.maxX >> source.maxY))
        why = "expected: bounds MINX MINY MAXX MAXY";
    } else if (word == "base" || word == "cell") {
      CompStreamEntry entry;
      if (!(in >> entry.image)) {
        why = "expected: " + word + " IMAGE [RTC]";
      } else {
        in >> entry.relocation;
        // The second name stays empty when the line ends before it. A "-" only clears the image;
        // the entry is still added and holds its place in the list.
        if (entry.image == "-") entry.image.clear();
        (word == "base" ? source.bases : source.cells).push_back(entry);
      }
    } else {
      why = "unknown directive " + word;
    }
    if (!why.empty()) {
      error = lines.Error(why);
      return false;
    }
  }
  return true;
}

}  // namespace kestrel::tools
