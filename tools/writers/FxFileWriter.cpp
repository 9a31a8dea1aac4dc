/*
 * Turns a line-based description of effects graphs into a binary image. BuildFxFile reads the
 * directives and collects modules and connections in six graph slots, one for each channel count;
 * WriteFxFile then lays them out behind a header of counts. Module names exist only while parsing:
 * a map gives each name its index in the current graph, and connections store those indices. A
 * module must therefore be declared before a connect line uses it.
 */
#include "tools/writers/FxFileWriter.h"

#include <cstddef>
#include <cstring>
#include <map>
#include <sstream>

#include "sound/SndFxFile.h"
#include "tools/writers/SourceText.h"

namespace kestrel::tools {

namespace {

struct FxKindName {
  const char* name;
  uint8_t kind;
};
constexpr FxKindName kFxKindNames[] = {
    {"source", SNDFX_SOURCE},       {"lowpass1", SNDFX_LOWPASS1}, {"lowpass", SNDFX_LOWPASS},
    {"highpass", SNDFX_HIGHPASS},   {"bandpass", SNDFX_BANDPASS}, {"resonator", SNDFX_RESONATOR},
    {"amplifier", SNDFX_AMPLIFIER}, {"allpass", SNDFX_ALLPASS},   {"mixer", SNDFX_MIXER},
    {"splitter", SNDFX_SPLITTER},
};

// Where each parameter key goes (index into the record's parameter words) by kind.
int FxParameterSlot(uint8_t kind, const std::string& key) {
  // Returns -1 for a key the kind doesn't take; source, mixer and splitter take none. For lowpass1
  // and bandpass the slots start at 1, so their word 0 stays zero.
  switch (kind) {
    case SNDFX_LOWPASS1: return key == "cutoff" ? 1 : key == "gain" ? 2 : -1;
    case SNDFX_LOWPASS:
    case SNDFX_HIGHPASS: return key == "cutoff" ? 0 : -1;
    case SNDFX_BANDPASS: return key == "low" ? 1 : key == "high" ? 2 : -1;
    case SNDFX_RESONATOR: return key == "centre" ? 0 : key == "bandwidth" ? 1 : key == "gain" ? 2 : -1;
    case SNDFX_AMPLIFIER: return key == "gain" ? 0 : -1;
    case SNDFX_ALLPASS: return key == "feedback" ? 0 : key == "delay" ? 1 : -1;
    default: return -1;
  }
}

// Splits NAME:PORT and looks the name up among the modules declared so far. "echo:2" gives the
// index of echo and port 2, while plain "echo" gives port 1. Any port that fits a byte is
// accepted.
bool FxParseEnd(const std::string& word, const std::map<std::string, int32_t>& names, int32_t& module,
                uint8_t& port) {
  const size_t colon = word.find(':');
  const auto found = names.find(word.substr(0, colon));
  if (found == names.end()) return false;
  module = found->second;
  port = 1;
  if (colon == std::string::npos) return true;
  long long value = 0;
  if (!ParseNumber(word.substr(colon + 1), value) || value < 0 || value > 255) return false;
  port = static_cast<uint8_t>(value);
  return true;
}

// Parses the rest of a module line. The module joins the graph and the name map only after the
// whole line has passed, so a failed line adds nothing.
bool FxParseModule(std::istringstream& in, const SourceLines& lines, std::map<std::string, int32_t>& names,
                   FxGraphSpec& graph, std::string& error) {
  std::string name, kindName;
  if (!(in >> name >> kindName)) return error = lines.Error("module needs a name and a kind"), false;
  FxModuleSpec module;
  bool known = false;
  for (const FxKindName& k : kFxKindNames) {
    if (kindName == k.name) module.kind = k.kind, known = true;
  }
  if (!known) return error = lines.Error("unknown module kind \"" + kindName + "\""), false;
  // Names have to be unique only within a graph, since the map is emptied when the next one
  // starts.
  if (names.count(name) != 0) return error = lines.Error("module \"" + name + "\" named twice"), false;
  std::string word, key, value;
  while (in >> word) {
    if (!SplitKeyValue(word, key, value)) return error = lines.Error("expected KEY=VALUE, got " + word), false;
    long long number = 0;
    if (key == "out") {
      const size_t comma = value.find(',');
      long long second = 0;
      if (!ParseNumber(value.substr(0, comma), number) || number < 0 || number > 15 ||
          (comma != std::string::npos && (!ParseNumber(value.substr(comma + 1), second) || second < 0 || second > 15))) {
        return error = lines.Error("bad out=" + value), false;
      }
      // Each output takes one nibble, the first in the low half: out=3 gives 3, and out=3,4 gives
      // 3 + 4 * 16 = 67. That is why each number is limited to 15.
      module.mapping = static_cast<uint8_t>(comma == std::string::npos ? number : (number | second << 4));
      continue;
    }
    const int slot = FxParameterSlot(module.kind, key);
    if (slot < 0) return error = lines.Error(kindName + " takes no " + key), false;
    // Parameters are stored as signed 16-bit words, so anything wider is refused rather than
    // wrapped.
    if (!ParseNumber(value, number) || number < -32768 || number > 32767) {
      return error = lines.Error("bad " + key + "=" + value), false;
    }
    module.parameter[slot] = static_cast<int16_t>(number);
  }
  // The index is the module's position, so it must be taken before the push below.
  names[name] = static_cast<int32_t>(graph.modules.size());
  graph.modules.push_back(module);
  return true;
}

}  // namespace

// Writes the header, then for each graph its modules followed by its connections, with nothing
// between them. A graph without modules and connections adds only zero counts. Indices and ports
// are written as given, without checking them against the module list.
std::vector<uint8_t> WriteFxFile(const std::array<FxGraphSpec, 6>& graphs) {
  SNDFXHEADER header{};
  std::memcpy(header.notRead, "KSTRLFX0", sizeof(header.notRead));
  std::vector<uint8_t> body;
  for (size_t g = 0; g < graphs.size(); ++g) {
    header.moduleCount[g] = static_cast<int32_t>(graphs[g].modules.size());
    header.connectionCount[g] = static_cast<int32_t>(graphs[g].connections.size());
    for (const FxModuleSpec& given : graphs[g].modules) {
      // Zeroed first so that fields not set below have a fixed value. The structs are copied as
      // they lie in memory, so the image has the byte order of the machine that runs the tool.
      SNDFXMODULE record{};
      record.kind = given.kind;
      record.mapping = given.mapping;
      for (int i = 0; i < 3; ++i) record.parameter[i] = given.parameter[i];
      const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
      // Module records differ in length by kind, so only the kind's own bytes are written. A kind
      // beyond the table gets the full record, which keeps the lookup within bounds.
      const size_t size = given.kind < SNDFX_KINDS ? kSndFxModuleBytes[given.kind] : sizeof(record);
      body.insert(body.end(), bytes, bytes + size);
    }
    for (const FxConnectionSpec& given : graphs[g].connections) {
      SNDFXCONNECTION record{};
      record.from = given.from;
      record.to = given.to;
      record.fromPort = given.fromPort;
      record.toPort = given.toPort;
      const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
      body.insert(body.end(), bytes, bytes + sizeof(record));
    }
  }
  // The header is copied last because its counts are complete only after the loop.
  std::vector<uint8_t> image(sizeof(header));
  std::memcpy(image.data(), &header, sizeof(header));
  image.insert(image.end(), body.begin(), body.end());
  return image;
}

// The image is assigned only after the whole text has parsed, so an error leaves the caller's old
// contents in place.
bool BuildFxFile(const std::string& text, std::vector<uint8_t>& image, std::string& error) {
  std::array<FxGraphSpec, 6> graphs;
  std::map<std::string, int32_t> names;
  FxGraphSpec* graph = nullptr;
  SourceLines lines(text);
  std::string word;
  std::istringstream in;
  while (lines.Next(word, in)) {
    if (word == "graph") {
      long long channels = 0;
      std::string count;
      if (!(in >> count) || !ParseNumber(count, channels) || channels < 1 || channels > 6) {
        return error = lines.Error("graph needs a channel count from 1 to 6"), false;
      }
      // One channel is slot 0 and six channels slot 5. The array never moves, so the pointer stays
      // good until the next graph line.
      graph = &graphs[static_cast<size_t>(channels - 1)];
      if (!graph->modules.empty()) return error = lines.Error("graph " + count + " given twice"), false;
      // Lets the next graph reuse names, and keeps its connections from reaching modules of the
      // one before.
      names.clear();
    } else if (graph == nullptr) {
      return error = lines.Error("\"" + word + "\" before the first graph"), false;
    } else if (word == "module") {
      if (!FxParseModule(in, lines, names, *graph, error)) return false;
    } else if (word == "connect") {
      std::string from, to;
      FxConnectionSpec link;
      // Both ends go through the same lookup, so an unknown name and a bad port give the same
      // error.
      if (!(in >> from >> to) || !FxParseEnd(from, names, link.from, link.fromPort) ||
          !FxParseEnd(to, names, link.to, link.toPort)) {
        return error = lines.Error("connect needs two known modules (NAME or NAME:PORT)"), false;
      }
      graph->connections.push_back(link);
    } else {
      return error = lines.Error("unknown directive \"" + word + "\""), false;
    }
  }
  image = WriteFxFile(graphs);
  return true;
}

}  // namespace kestrel::tools
