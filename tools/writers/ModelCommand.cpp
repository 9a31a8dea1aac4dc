// kestrel-pack model SOURCE FILE: builds a model file from the text form described in
// ModelWriter.h.

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "platform/arena/ByteSwap.h"
#include "tools/writers/ModelDirectives.h"
#include "tools/writers/ModelWriter.h"
#include "tools/writers/PackCommand.h"
#include "tools/writers/PackFiles.h"

namespace kestrel::tools {

namespace {

// Accepts a listed name or a plain number from 0 to 255, so a kind without a name in the table can
// still be written, for instance as 9. On failure `kind` keeps the value it had.
bool RelocationKind(const std::string& word, uint8_t& kind) {
  static const std::pair<const char*, uint8_t> kNames[] = {
      {"R_MIPS_NONE", 0}, {"R_MIPS_16", 1}, {"R_MIPS_32", 2}, {"R_MIPS_REL32", 3},
      {"R_MIPS_26", 4},   {"R_MIPS_HI16", 5}, {"R_MIPS_LO16", 6}};
  for (const auto& [name, value] : kNames)
    if (word == name) return kind = value, true;
  long long v;
  if (!ParseNumber(word, v) || v < 0 || v > 255) return false;
  kind = static_cast<uint8_t>(v);
  return true;
}

void PutBE(std::vector<uint8_t>& data, uint32_t v, int bytes) { PutBigEndian(data, v, bytes); }

// Skips the blanks before the text and strips those after it, with any carriage return, but keeps
// inner spaces. This lets an extern name or an ascii text hold several words; neither can begin or
// end with a blank. An exhausted line gives an empty string.
std::string RestOfLine(std::istringstream& in) {
  std::string rest;
  std::getline(in >> std::ws, rest);
  while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\r')) rest.pop_back();
  return rest;
}

// One directive that adds to the current section. False when the line is malformed.
bool SectionDirective(const std::string& word, std::istringstream& in, ModelParse& parse, std::string& why) {
  ModelSource& model = parse.model;
  // A section must exist here, because back() below needs one; ParseModelSource rejects a
  // directive that comes before the first section.
  const int current = static_cast<int>(model.sections.size()) - 1;
  // No directive handled here adds a section, so this reference stays valid for the whole call.
  std::vector<uint8_t>& data = model.sections.back().data;
  std::string a, b;
  long long v, w;
  if (word == "bytes") {
    if (!ParseHexBytes(in, data)) return why = "bytes: hex pairs expected", false;
  } else if (word == "word" || word == "half") {
    while (in >> a) {
      if (!ParseNumber(a, v)) return why = word + ": numbers expected", false;
      // The conversion to 32 bits stores negative numbers in two's complement: "word -2" gives FF
      // FF FF FE and "half -2" gives FF FE.
      PutBE(data, static_cast<uint32_t>(v), word == "word" ? 4 : 2);
    }
  } else if (word == "float") {
    while (in >> a) PutBE(data, std::bit_cast<uint32_t>(std::strtof(a.c_str(), nullptr)), 4);
  } else if (word == "ascii") {
    const std::string text = RestOfLine(in);
    data.insert(data.end(), text.begin(), text.end());
  } else if (word == "fill") {
    // COUNT is capped at 1 << 26 bytes (64 MiB), so a mistyped count is refused instead of growing
    // the section without limit.
    if (!(in >> a >> b) || !ParseNumber(a, v) || !ParseNumber(b, w) || v < 0 || v > (1 << 26) || w < 0 || w > 255)
      return why = "expected: fill COUNT BYTE", false;
    data.insert(data.end(), static_cast<size_t>(v), static_cast<uint8_t>(w));
  } else if (word == "align") {
    // Alignment is counted from the section's start, and N need not be a power of two.
    // WriteModelFile places sections on 32-byte file offsets, so a larger N holds within the
    // section only.
    if (!(in >> a) || !ParseNumber(a, v) || v < 1 || v > 4096) return why = "expected: align N", false;
    while (data.size() % static_cast<size_t>(v) != 0) data.push_back(0);
  } else if (word == "symbol") {
    if (!(in >> a >> b)) return why = "expected: symbol TYPE NAME [SIZE]", false;
    // The symbol's value is the current end of the data, so the directive has to stand before the
    // bytes it names. A size left out stays 0, and "-" means no type.
    ModelSymbol s{b, a == "-" ? "" : a, current, static_cast<uint32_t>(data.size()), 0, 1};
    if (in >> a) {
      if (!ParseNumber(a, v) || v < 0) return why = "symbol size must be a number", false;
      s.size = static_cast<uint32_t>(v);
    }
    model.symbols.push_back(s);
  } else if (word == "reloc") {
    uint8_t kind;
    if (!(in >> a >> b) || !RelocationKind(a, kind)) return why = "expected: reloc KIND SYMBOL [ADDEND]", false;
    v = 0;
    if (in >> a && !ParseNumber(a, v)) return why = "reloc: addend must be a number", false;
    // The symbol need not be declared yet: Relocate reserves the word and ResolvePending looks the
    // name up after the last line.
    parse.Relocate(b, static_cast<uint32_t>(v), kind);
  } else if (word == "texture") {
    std::string name, image, option;
    if (!(in >> name >> image)) return why = "expected: texture NAME IMAGE [wrap|clamp] [wrap|clamp] [clut=NAME]", false;
    bool wrap[2] = {true, true};
    std::string palette;
    // The first wrap or clamp sets the U axis and the second the V axis; a third falls through to
    // the error. An axis not mentioned stays wrapped, so "clamp" alone gives clamp, wrap.
    for (int axis = 0; in >> option;) {
      if (option.rfind("clut=", 0) == 0) palette = option.substr(5);
      else if ((option == "wrap" || option == "clamp") && axis < 2) wrap[axis++] = option == "wrap";
      else return why = "texture: unknown option " + option, false;
    }
    while (data.size() % 4 != 0) data.push_back(0);
    // Defined after the padding, so that its value is the record's first byte. The size 88 must
    // match the length TextureRecord returns.
    model.symbols.push_back({name, "ZQGL::TAR", current, static_cast<uint32_t>(data.size()), 88, 1});
    const std::vector<uint8_t> record = TextureRecord(image, wrap[0], wrap[1], palette);
    data.insert(data.end(), record.begin(), record.end());
  } else {
    bool ok = true;
    // A false return means the word is unknown here too. For a known word the directive has
    // already set `why`, and `ok` carries the result.
    if (!DrawingDirective(word, in, parse, why, ok)) return why = "unknown directive", false;
    return ok;
  }
  return true;
}

// The output is written only after the whole source has parsed, so a malformed source leaves an
// existing output file as it was.
int RunModel(const char* input, const char* output) {
  std::string text, error;
  if (!ReadTextFile("model", input, text)) return 1;
  ModelSource model;
  if (!ParseModelSource(text, model, error)) {
    std::fprintf(stderr, "kestrel-pack model: %s: %s\n", input, error.c_str());
    return 1;
  }
  return WriteBinaryFile("model", output, WriteModelFile(model)) ? 0 : 1;
}

}  // namespace

bool ParseModelSource(const std::string& text, ModelSource& model, std::string& error) {
  // Cleared first, since ModelParse works on this object by reference and appends to it. After a
  // failure it holds what was read before the bad line.
  model = {};
  error.clear();
  ModelParse parse(model);
  SourceLines lines(text);
  std::istringstream in;
  std::string word, why;
  while (lines.Next(word, in)) {
    // Kept in the parse state because an undeclared symbol is reported only after the loop, when
    // the line reader has moved on.
    parse.line = lines.Number();
    std::string a, b;
    long long v;
    bool ok = true;
    if (word == "section") {
      ModelSection s;
      ok = static_cast<bool>(in >> s.name);
      if (ok && in >> a) ok = ParseNumber(a, v) && v >= 0 && v <= 0xFFFFFFFFll, s.type = static_cast<uint32_t>(v);
      // Adding a section can move the earlier ones in memory, so a reference obtained from Data()
      // must not be kept across this.
      if (ok) model.sections.push_back(s);
      else why = "expected: section NAME [TYPE]";
    } else if (word == "extern") {
      // Handled before the check for a section, so externs may open the source. The name is the
      // rest of the line and may hold spaces; section -1 marks the symbol as undefined.
      ok = static_cast<bool>(in >> a);
      b = RestOfLine(in);
      if (ok && !b.empty()) model.symbols.push_back({b, a == "-" ? "" : a, -1, 0, 0, 0});
      else ok = false, why = "expected: extern TYPE NAME";
    } else if (model.sections.empty()) {
      ok = false, why = "directive before the first section";
    } else {
      ok = SectionDirective(word, in, parse, why);
    }
    if (!ok) {
      error = lines.Error(why);
      return false;
    }
  }
  // Must come last, when each symbol of the source is in the model; otherwise references to later
  // definitions would fail.
  return parse.ResolvePending(error);
}

KESTREL_PACK_COMMAND(g_modelCommand, "model", "model text source -> model file (relocatable object)", RunModel);

}  // namespace kestrel::tools
