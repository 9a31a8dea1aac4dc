// Finding and checking the graphs of an effects definition.

#include "sound/SndFxFile.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {

// Bounds a definition may not pass: far above any graph of this game, low enough that
// a bad count is refused before anything is walked.
constexpr int32_t kSndFxMostModules = 256;
constexpr int32_t kSndFxMostConnections = 1024;
// Per kind, the parameters (bit i: parameter i) that are frequencies or delays.
constexpr uint8_t kSndFxFrequencyWords[SNDFX_KINDS] = {0, 0b010, 0b001, 0b001, 0b110, 0b011, 0, 0b010, 0, 0};

// Returns -8 so that a check can refuse in one return statement. The text is cut to fit `capacity`
// and stays terminated; with a null `why` or no capacity only the result is given.
int FxRefuse(char* why, size_t capacity, const char* format, ...) {
  if (why != nullptr && capacity > 0) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(why, capacity, format, args);
    va_end(args);
  }
  return -8;
}

const SNDFXHEADER& FxHeader(const uint8_t* image) { return *reinterpret_cast<const SNDFXHEADER*>(image); }

// The bytes of a graph's module records, or -1 when one of them lies past `end`
// (or is of no known kind).
int64_t FxModuleBytes(const uint8_t* records, int32_t count, const uint8_t* end) {
  int64_t bytes = 0;
  for (int32_t m = 0; m < count; ++m) {
    // The kind byte must lie in the image before it is read, and the whole record is tested once
    // its size is known. With 6 bytes left, an 8-byte record passes this test but fails the later
    // one.
    if (records + bytes >= end) return -1;
    const uint8_t kind = records[bytes];
    if (kind >= SNDFX_KINDS) return -1;
    bytes += kSndFxModuleBytes[kind];
    if (bytes > end - records) return -1;
  }
  return bytes;
}

// The graph for `channels` channels, walking the graphs below it (checked images only).
SndFxGraph FxGraphAt(const uint8_t* image, int channels) {
  const SNDFXHEADER& header = FxHeader(image);
  const uint8_t* p = image + sizeof(SNDFXHEADER);
  // Records have no stored offsets, so each lower graph is measured and skipped. Modules of 4, 8
  // and 4 bytes with two 12-byte connections move `p` by 16 + 24 = 40 bytes. The kind byte indexes
  // the size table unchecked, hence the need for a checked image.
  for (int g = 1; g < channels; ++g) {
    int64_t bytes = 0;
    for (int32_t m = 0; m < header.moduleCount[g - 1]; ++m) bytes += kSndFxModuleBytes[p[bytes]];
    p += bytes + int64_t{header.connectionCount[g - 1]} * sizeof(SNDFXCONNECTION);
  }
  SndFxGraph graph{channels, header.moduleCount[channels - 1], header.connectionCount[channels - 1], p, nullptr};
  int64_t bytes = 0;
  for (int32_t m = 0; m < graph.modules; ++m) bytes += kSndFxModuleBytes[p[bytes]];
  graph.connectionRecords = p + bytes;
  return graph;
}

const SNDFXMODULE& FxModuleAt(const uint8_t* record) { return *reinterpret_cast<const SNDFXMODULE*>(record); }

// Checks one graph's modules and wiring; `records` already known to lie in the image.
int FxCheckGraph(const SndFxGraph& graph, char* why, size_t capacity) {
  const int g = graph.channels;
  // Record sizes differ by kind, so a module index cannot be turned into an address by
  // multiplying; this table keeps where each record starts.
  std::vector<const uint8_t*> module(static_cast<size_t>(graph.modules));
  // `consumers` counts how often a module's output is read in a slice, by connections and by
  // output mappings alike. An input of -1 is not fed; otherwise it holds the index of the feeding
  // module.
  std::vector<int> consumers(module.size(), 0), input1(module.size(), -1), input2(module.size(), -1);
  int sources = 0;
  const uint8_t* p = graph.moduleRecords;
  for (int32_t m = 0; m < graph.modules; ++m) {
    module[static_cast<size_t>(m)] = p;
    const SNDFXMODULE& record = FxModuleAt(p);
    const int kind = record.kind;
    const int size = kSndFxModuleBytes[kind];
    if (kind == SNDFX_SOURCE) ++sources;
    if (kind == SNDFX_SPLITTER) {
      const int low = record.mapping & 0xF, high = record.mapping >> 4;
      // A splitter maps both outputs or neither: 0x21 names channels 1 and 2, while 0x20 is
      // refused because its low nibble is 0.
      if (record.mapping != 0 && (low == 0 || high == 0 || low > 6 || high > 6)) {
        return FxRefuse(why, capacity, "graph for %d channels: splitter %d maps to channels 0x%02X", g, m,
                        record.mapping);
      }
      // Mapping uses up both outputs, so a mapped splitter that also feeds a connection reaches 3
      // and is refused below.
      consumers[static_cast<size_t>(m)] += record.mapping != 0 ? 2 : 0;
    } else {
      if (record.mapping > 6) {
        return FxRefuse(why, capacity, "graph for %d channels: module %d maps to channel %d", g, m, record.mapping);
      }
      consumers[static_cast<size_t>(m)] += record.mapping != 0 ? 1 : 0;
    }
    for (int word = 0; word < 3; ++word) {
      // The bit test comes first, so a parameter is read only where the kind has one. A 4-byte
      // record at the end of the image is thus never read past its end. For the band-pass, 0b110
      // selects parameters 1 and 2.
      if ((kSndFxFrequencyWords[kind] >> word & 1) != 0 && static_cast<int16_t>(record.parameter[word]) < 0) {
        return FxRefuse(why, capacity, "graph for %d channels: module %d has a negative frequency or delay", g, m);
      }
    }
    p += size;
  }
  // An empty graph needs no source, but it cannot have connections either, since no module index
  // is in range for them.
  if (graph.modules > 0 && sources != 1) {
    return FxRefuse(why, capacity, "graph for %d channels has %d source modules (it needs one)", g, sources);
  }
  for (int32_t c = 0; c < graph.connections; ++c) {
    const auto& link = *reinterpret_cast<const SNDFXCONNECTION*>(graph.connectionRecords + c * sizeof(SNDFXCONNECTION));
    const int32_t from = link.from, to = link.to;
    // Both indices are proved in range before they are used on the tables below.
    if (from < 0 || from >= graph.modules || to < 0 || to >= graph.modules || from == to) {
      return FxRefuse(why, capacity, "graph for %d channels: connection %d joins modules %d and %d of %d", g, c, from,
                      to, graph.modules);
    }
    const int fromKind = FxModuleAt(module[static_cast<size_t>(from)]).kind;
    const int toKind = FxModuleAt(module[static_cast<size_t>(to)]).kind;
    // Port 2 exists only as a splitter's second output and a mixer's second input, and a source
    // has no input at all.
    const bool fromPortOk = link.fromPort == 1 || (link.fromPort == 2 && fromKind == SNDFX_SPLITTER);
    const bool toPortOk = (link.toPort == 1 && toKind != SNDFX_SOURCE) || (link.toPort == 2 && toKind == SNDFX_MIXER);
    if (!fromPortOk || !toPortOk) {
      return FxRefuse(why, capacity, "graph for %d channels: connection %d uses ports %d and %d", g, c, link.fromPort,
                      link.toPort);
    }
    // Bound by reference so that the test and the store use the same slot; a slot already filled
    // means a second connection to that input.
    int& input = link.toPort == 1 ? input1[static_cast<size_t>(to)] : input2[static_cast<size_t>(to)];
    if (input >= 0) return FxRefuse(why, capacity, "graph for %d channels: module %d is fed twice", g, to);
    input = from;
    ++consumers[static_cast<size_t>(from)];
  }
  for (int32_t m = 0; m < graph.modules; ++m) {
    const size_t i = static_cast<size_t>(m);
    const int kind = FxModuleAt(module[i]).kind;
    // Checked after all connections are counted. An amplifier that is mapped to a channel and also
    // feeds a mixer counts 2 and is refused; a splitter may reach 2.
    if (consumers[i] > (kind == SNDFX_SPLITTER ? 2 : 1)) {
      return FxRefuse(why, capacity, "graph for %d channels: module %d is read %d times a slice", g, m, consumers[i]);
    }
    if ((kind != SNDFX_SOURCE && input1[i] < 0) || (kind == SNDFX_MIXER && input2[i] < 0)) {
      return FxRefuse(why, capacity, "graph for %d channels: module %d has an input nothing feeds", g, m);
    }
  }
  // A loop in the inputs would never end a pull.
  std::vector<uint8_t> state(module.size(), 0);  // 0 not seen, 1 on the walk, 2 done
  // Walks depth first from a module to those that feed it. Meeting state 1 means the walk has come
  // back to its own path, as when module 2 feeds 3 and 3 feeds 2. State 2 marks a module already
  // cleared, so shared inputs are not walked again.
  auto feedsItself = [&](auto& self, int m) -> bool {
    const size_t i = static_cast<size_t>(m);
    if (state[i] != 0) return state[i] == 1;
    state[i] = 1;
    for (int in : {input1[i], input2[i]}) {
      if (in >= 0 && self(self, in)) return true;
    }
    state[i] = 2;
    return false;
  };
  // Starting from every module also finds a loop that no mapped output leads to.
  for (int32_t m = 0; m < graph.modules; ++m) {
    if (feedsItself(feedsItself, m)) return FxRefuse(why, capacity, "graph for %d channels: module %d feeds itself", g, m);
  }
  return 0;
}

}  // namespace

SndFxGraph SNDFX_findgraph(const uint8_t* image, int outputs) {
  const SNDFXHEADER& header = FxHeader(image);
  // Counts above 6 start at graph 6. With modules only in graphs 1 and 2, a request for 4 channels
  // gives graph 2; a request below 1 finds none.
  for (int g = outputs < kSndFxGraphs ? outputs : kSndFxGraphs; g >= 1; --g) {
    if (header.moduleCount[g - 1] > 0) return FxGraphAt(image, g);
  }
  return SndFxGraph{0, 0, 0, nullptr, nullptr};
}

int SNDFX_check(const void* image, uint32_t size, char* why, size_t whyCapacity) {
  if (image == nullptr || size < sizeof(SNDFXHEADER)) {
    return FxRefuse(why, whyCapacity, "%u bytes are shorter than the 56-byte header", size);
  }
  const auto* bytes = static_cast<const uint8_t*>(image);
  const uint8_t* end = bytes + size;
  const SNDFXHEADER& header = FxHeader(bytes);
  const uint8_t* p = bytes + sizeof(SNDFXHEADER);
  for (int g = 1; g <= kSndFxGraphs; ++g) {
    const int32_t modules = header.moduleCount[g - 1], connections = header.connectionCount[g - 1];
    // The limits come before the walk, so a negative or huge count never reaches the loops or the
    // table sizes.
    if (modules < 0 || modules > kSndFxMostModules || connections < 0 || connections > kSndFxMostConnections) {
      return FxRefuse(why, whyCapacity, "graph for %d channels gives %d modules and %d connections", g, modules,
                      connections);
    }
    const int64_t moduleBytes = FxModuleBytes(p, modules, end);
    if (moduleBytes < 0) {
      return FxRefuse(why, whyCapacity, "graph for %d channels: a module record is cut short or of no known kind", g);
    }
    const int64_t connectionBytes = int64_t{connections} * static_cast<int64_t>(sizeof(SNDFXCONNECTION));
    // Compares sizes with the bytes left instead of forming a pointer that might lie beyond the
    // image.
    if (connectionBytes > end - (p + moduleBytes)) {
      return FxRefuse(why, whyCapacity, "graph for %d channels: its connections run past the end of the file", g);
    }
    // FxCheckGraph does no bounds checks on the image, so it runs only once both record ranges are
    // known to fit.
    const SndFxGraph graph{g, modules, connections, p, p + moduleBytes};
    if (const int result = FxCheckGraph(graph, why, whyCapacity); result < 0) return result;
    // The next graph starts right after these connections. Bytes left over after the sixth graph
    // are ignored.
    p += moduleBytes + connectionBytes;
  }
  // SNDFX_findgraph falls back to smaller counts, so modules in the one-channel graph guarantee a
  // result for any count from 1 up.
  if (header.moduleCount[0] <= 0) return FxRefuse(why, whyCapacity, "the one-channel graph has no modules");
  return 0;
}
