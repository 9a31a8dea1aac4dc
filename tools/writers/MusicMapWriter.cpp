/*
 * Turns the readable music source into two byte images: the map and the stream file that the map's
 * segment table points into. MusicParser reads the source line by line into a MusicSource, where
 * names become indices in declaration order and actions, routes and branches are already packed
 * into their final words. The stream is written next, because its segment locations go into the
 * map. The map writer then lays out the offset tables, appends the records and fills in the tables
 * as each record's position becomes known. Counts are checked before writing, and the map's size
 * after it.
 */
#include "tools/writers/MusicMapWriter.h"

#include <cmath>
#include <map>
#include <sstream>

#include "core/MathFun.h"
#include "platform/arena/ByteSwap.h"
#include "sound/MusicMap.h"
#include "tools/writers/SourceText.h"
#include "tools/writers/StreamFileWriter.h"

namespace kestrel::tools {

namespace {

constexpr int kMusicRate = 32000;
// The map stores a segment's place in the stream in these steps, not in bytes, so each segment has
// to start on a multiple of 128.
constexpr uint32_t kStreamLocationUnit = 128;

// One node of any kind. Each directive fills only the fields its kind uses; the rest keep these
// defaults and are still written into the record.
struct MusicNodeSpec {
  // 0 for a section, the 1-based segment number for a segment node, otherwise one of the special
  // Koru kinds.
  int kind = 0;
  int track = 0;
  int sectionId = 0;
  int repeat = 0;
  int route = 0;
  int onEnter = 0;
  int beatsPerBar = 0;
  int bars = 0;
  // For a section its own index or -1, for a segment node the index of its section.
  int sectionIndex = 0;
  int unit = 4;
  int sync = 0;
  bool master = false;
  bool beatByBeat = false;
  uint32_t eventId = 0;
  // Packed words, LOW in the top byte, HIGH in the next and the target node in the low half.
  std::vector<uint32_t> branches;
};

// Actions attach to the event declared last, so the order of the source lines decides which event
// owns them.
struct MusicEventSpec {
  uint32_t id = 0;
  uint32_t timeout = 0;
  int priority = 0;
  bool filtered = false;
  std::vector<uint32_t> words;  // three a action
};

// Everything is held by index: a node's position in `nodes` is its number in the map, so
// reordering would break branches, routes and actions that were already packed.
struct MusicSource {
  int project = 0;
  int identity = 0;
  int subVersion = 1;
  int tracks = 1;
  std::vector<MusicNodeSpec> nodes;
  std::map<std::string, int> nodeNames;
  std::map<std::string, int> segmentNames;  // 1-based
  // In milliseconds, running parallel to segmentSamples; both are indexed by segment number minus
  // one.
  std::vector<uint32_t> segmentLengths;
  std::vector<std::vector<int16_t>> segmentSamples;
  std::vector<std::vector<uint32_t>> routes;  // entries of tables 1..n
  std::vector<int32_t> variables;
  std::vector<MusicEventSpec> events;
};

// One struck note a beat: a short attack, then an exponential decay over the beat.
std::vector<int16_t> MusicSynthesize(int beatMs, const std::string& wave, const std::vector<double>& notes) {
  // Whole samples per beat: 500 ms gives 500 * 32000 / 1000 = 16000. At the parser's limit of
  // 10000 ms the product is 320,000,000, which still fits an int.
  const int beatSamples = beatMs * kMusicRate / 1000;
  std::vector<int16_t> samples;
  samples.reserve(static_cast<size_t>(beatSamples) * notes.size());
  for (double hz : notes) {
    for (int i = 0; i < beatSamples; ++i) {
      const double t = static_cast<double>(i) / kMusicRate;
      // The level climbs from zero over 5 ms (160 samples), so a note does not start with a jump.
      const double attack = std::min(1.0, t / 0.005);
      // The decay depends on the position within the beat, so any beat length ends near exp(-4),
      // about 2% of the peak.
      const double envelope = attack * std::exp(-4.0 * i / beatSamples);
      double v = std::sin(static_cast<double>(kestrel::core::kTwoPi) * hz * t);
      // The square takes only the sine's sign, at 0.6 of its height; the envelope still shapes it.
      if (wave == "square") v = v >= 0.0 ? 0.6 : -0.6;
      // A rest (0 Hz) needs its own case: the square branch would otherwise turn the constant zero
      // sine into +0.6. The 9000 peak stays well inside 16 bits.
      samples.push_back(static_cast<int16_t>(hz > 0.0 ? std::lround(9000.0 * envelope * v) : 0));
    }
  }
  return samples;
}

// The numbers are the operand codes that go into the control word, so they are part of the file
// format.
bool MusicValueSource(const std::string& word, int& value) {
  if (word == "value") return value = 0, true;
  if (word == "attr") return value = 1, true;
  if (word == "var") return value = 2, true;
  return false;
}

bool MusicComparison(const std::string& word, int& value) {
  // A name's position is its code in the control word ("ge" is 5), so the order must not change.
  static const char* const kNames[] = {"always", "eq", "ne", "gt", "lt", "ge", "le"};
  for (int i = 0; i < 7; ++i) {
    if (word == kNames[i]) return value = i, true;
  }
  return false;
}

// Packs an action's second word: type from bit 17, first operand source from 14, second from 12,
// flow from 9, comparison from 6. Nothing is masked here, so callers must pass values that fit.
// Comparison 5 with an attr on the left adds 0x140 and 0x4000.
uint32_t MusicActionControl(int type, int a = 0, int b = 0, int flow = 0, int comparison = 0) {
  return static_cast<uint32_t>(type) << 17 | static_cast<uint32_t>(a) << 14 | static_cast<uint32_t>(b) << 12 |
         static_cast<uint32_t>(flow) << 9 | static_cast<uint32_t>(comparison) << 6;
}

// Reads the source in one pass and fills the MusicSource it was given, which must outlive it. Only
// branch targets wait until the end; every other name must be declared before it is used.
class MusicParser {
 public:
  MusicParser(const std::string& text, MusicSource& source) : lines_(text), s_(source) {}

  bool Run(std::string& error) {
    std::string word;
    while (lines_.Next(word, in_)) {
      if (!Directive(word)) {
        error = lines_.Error(why_.empty() ? "cannot read " + word : why_);
        return false;
      }
    }
    // Branch targets are resolved once all nodes are known, so a branch can point forward or form
    // a loop. The line number was saved with each, since the reader has moved on by now.
    for (const Pending& p : pendingBranches_) {
      const int to = Node(p.to);
      if (to < -1) return error = "line " + std::to_string(p.line) + ": no node " + p.to, false;
      // "none" becomes 0xFFFF in the low half. A branch for 0 to 127 to node 3 packs as
      // 0x007F0003.
      s_.nodes[static_cast<size_t>(p.from)].branches.push_back(static_cast<uint32_t>(p.low & 0xFF) << 24 |
                                                                static_cast<uint32_t>(p.high & 0xFF) << 16 |
                                                                (static_cast<uint32_t>(to) & 0xFFFFu));
    }
    return true;
  }

 private:
  struct Pending {
    int from, low, high, line;
    std::string to;
  };

  // Keeps the reason for Run, which adds the line number, and returns false so that callers can
  // fail in one statement.
  bool Fail(const std::string& why) {
    why_ = why;
    return false;
  }
  bool Int(long long& v) {
    std::string w;
    return (in_ >> w) && ParseNumber(w, v);
  }
  bool Word(std::string& w) { return static_cast<bool>(in_ >> w); }
  // A node by name or number; -1 for "none", below -1 when unknown.
  int Node(const std::string& name) {
    // "none" is tested first and names before numbers, so a node whose name is a number wins over
    // the index.
    if (name == "none") return -1;
    const auto it = s_.nodeNames.find(name);
    if (it != s_.nodeNames.end()) return it->second;
    long long v = 0;
    return ParseNumber(name, v) ? static_cast<int>(v) : -2;
  }
  // KEY=VALUE options of the rest of the line.
  bool Options(std::map<std::string, std::string>& options) {
    // Consumes the line to its end, so positional words must be read before this is called.
    std::string w;
    while (in_ >> w) {
      std::string key, value;
      if (!SplitKeyValue(w, key, value)) {
        // A bare word is a flag. Callers test flags by presence with count(), so the value does
        // not matter; a repeated key keeps its last value.
        key = w;
        value = "1";
      }
      options[key] = value;
    }
    return true;
  }
  static int Option(const std::map<std::string, std::string>& o, const char* key, int fallback) {
    const auto it = o.find(key);
    long long v = fallback;
    if (it != o.end()) ParseNumber(it->second, v);
    return static_cast<int>(v);
  }
  bool AddNode(const std::string& name, const MusicNodeSpec& node) {
    // Refused because earlier lines may already have resolved the name to the first node's index.
    if (s_.nodeNames.count(name)) return Fail("node " + name + " is named twice");
    // The size before the push is the new node's index, so this must come before push_back.
    s_.nodeNames[name] = static_cast<int>(s_.nodes.size());
    s_.nodes.push_back(node);
    return true;
  }

  bool Directive(const std::string& word) {
    if (word == "map") {
      long long project = 0, identity = 0;
      if (!Int(project) || !Int(identity)) return Fail("map PROJECT IDENTITY");
      std::map<std::string, std::string> o;
      Options(o);
      s_.project = static_cast<int>(project);
      s_.identity = static_cast<int>(identity);
      s_.subVersion = Option(o, "subversion", 1);
      return true;
    }
    if (word == "tracks") {
      long long n = 0;
      if (!Int(n) || n < 0 || n > 255) return Fail("tracks N");
      s_.tracks = static_cast<int>(n);
      return true;
    }
    if (word == "segment") return Segment();
    if (word == "section") {
      std::string name;
      long long id = 0;
      // An id has six bits in the node record, hence the limit of 63.
      if (!Word(name) || !Int(id) || id < 0 || id > 63) return Fail("section NAME ID (0 to 63)");
      std::map<std::string, std::string> o;
      Options(o);
      MusicNodeSpec node;
      node.kind = 0;
      node.sectionId = static_cast<int>(id);
      node.track = Option(o, "track", 0);
      node.sync = Option(o, "sync", 0);
      node.onEnter = o.count("random") ? 1 : 0;
      node.master = o.count("master") != 0;
      // The current size is the index AddNode is about to assign, which makes a section refer to
      // itself. No node may be added between here and that call.
      node.sectionIndex = o.count("neversync") ? -1 : static_cast<int>(s_.nodes.size());
      return AddNode(name, node);
    }
    if (word == "node") {
      std::string name, segment, section;
      long long beats = 0, bars = 0;
      if (!Word(name) || !Word(segment) || !Word(section) || !Int(beats) || !Int(bars)) {
        return Fail("node NAME SEGMENT SECTION BEATS_PER_BAR BARS");
      }
      const auto seg = s_.segmentNames.find(segment);
      if (seg == s_.segmentNames.end()) return Fail("no segment " + segment);
      // The section is looked up at once, because its id and track are copied from it below; it
      // must therefore be declared first.
      const int sectionNode = Node(section);
      if (sectionNode < 0) return Fail("no section " + section);
      std::map<std::string, std::string> o;
      Options(o);
      MusicNodeSpec node;
      // Segment numbers start at 1, which leaves kind 0 to mean a section.
      node.kind = seg->second;
      node.sectionIndex = sectionNode;
      node.sectionId = s_.nodes[static_cast<size_t>(sectionNode)].sectionId;
      node.beatsPerBar = static_cast<int>(beats);
      node.bars = static_cast<int>(bars);
      node.unit = Option(o, "unit", 4);
      // Without its own track= the node takes its section's track.
      node.track = Option(o, "track", s_.nodes[static_cast<size_t>(sectionNode)].track);
      node.route = Option(o, "route", 0);
      node.beatByBeat = o.count("beatbybeat") != 0;
      node.master = o.count("master") != 0;
      return AddNode(name, node);
    }
    if (word == "repeat" || word == "random" || word == "trigger") {
      std::string name;
      if (!Word(name)) return Fail(word + " NAME");
      MusicNodeSpec node;
      long long v = 0;
      if (word == "repeat") {
        // The count is stored as five-bit two's complement, hence -16 to 15; -1 is written as 31.
        if (!Int(v) || v < -16 || v > 15) return Fail("repeat NAME COUNT (-16 to 15)");
        node.kind = Koru::kNodeRepeatSetter;
        node.repeat = static_cast<int>(v);
      } else if (word == "random") {
        node.kind = Koru::kNodeRandomValue;
      } else {
        if (!Int(v)) return Fail("trigger NAME EVENT_ID");
        node.kind = Koru::kNodeEventTrigger;
        // Kept to 24 bits, the width of the id field in the record.
        node.eventId = static_cast<uint32_t>(v) & 0xFFFFFFu;
      }
      std::map<std::string, std::string> o;
      Options(o);
      node.track = Option(o, "track", 0);
      return AddNode(name, node);
    }
    if (word == "branch") {
      std::string from, to;
      long long low = 0, high = 0;
      if (!Word(from) || !Int(low) || !Int(high) || !Word(to)) return Fail("branch FROM LOW HIGH TO");
      // FROM must already exist, since the branch is attached to it by index; only TO may come
      // later.
      const int f = Node(from);
      if (f < 0 || f >= static_cast<int>(s_.nodes.size())) return Fail("no node " + from);
      pendingBranches_.push_back({f, static_cast<int>(low), static_cast<int>(high), lines_.Number(), to});
      return true;
    }
    if (word == "route") {
      long long table = 0;
      std::string dest, replacement;
      // 4095 is the largest table number that the 12-bit route field of a node can hold.
      if (!Int(table) || table < 1 || table > 4095 || !Word(dest) || !Word(replacement)) {
        return Fail("route TABLE DEST REPLACEMENT");
      }
      // Naming a high table first creates the ones below it as empty tables, so numbers stay equal
      // to positions plus one.
      if (s_.routes.size() < static_cast<size_t>(table)) s_.routes.resize(static_cast<size_t>(table));
      const int d = Node(dest), r = Node(replacement);
      if (d < -1 || r < -1) return Fail("route names an unknown node");
      // Destination in the high half, replacement in the low: 2 replaced by 5 is 0x00020005, and
      // "none" is 0xFFFF in either half.
      s_.routes[static_cast<size_t>(table - 1)].push_back(static_cast<uint32_t>(d & 0xFFFF) << 16 |
                                                          static_cast<uint32_t>(r & 0xFFFF));
      return true;
    }
    if (word == "variable") {
      long long v = 0;
      if (!Int(v)) return Fail("variable VALUE");
      s_.variables.push_back(static_cast<int32_t>(v));
      return true;
    }
    if (word == "event") {
      long long id = 0;
      // The id shares its word with the action count, which leaves it 24 bits.
      if (!Int(id) || id < 0 || id > 0xFFFFFF) return Fail("event ID (24 bits)");
      std::map<std::string, std::string> o;
      Options(o);
      MusicEventSpec e;
      e.id = static_cast<uint32_t>(id);
      e.priority = Option(o, "priority", 0);
      e.timeout = static_cast<uint32_t>(Option(o, "timeout", 0));
      e.filtered = o.count("filtered") != 0;
      s_.events.push_back(e);
      return true;
    }
    if (word == "action") return Action();
    return Fail("unknown directive " + word);
  }

  bool Segment() {
    std::string name, wave;
    long long beatMs = 0;
    if (!Word(name) || !Int(beatMs) || beatMs < 10 || beatMs > 10000 || !Word(wave)) {
      return Fail("segment NAME BEAT_MS WAVE NOTE...");
    }
    if (wave != "sine" && wave != "square") return Fail("wave is sine or square");
    std::vector<double> notes;
    std::string w;
    while (in_ >> w) {
      float hz = 0.0f;
      if (!ParseFloat(w, hz) || hz < 0.0f || hz > 8000.0f) return Fail("a note is 0 to 8000 Hz");
      notes.push_back(hz);
    }
    if (notes.empty()) return Fail("segment needs notes");
    s_.segmentSamples.push_back(MusicSynthesize(static_cast<int>(beatMs), wave, notes));
    // The length counts whole beats: 8 notes of 500 ms make 4000 ms.
    s_.segmentLengths.push_back(static_cast<uint32_t>(beatMs * static_cast<long long>(notes.size())));
    // The size after the push gives the 1-based number that nodes use as their kind.
    s_.segmentNames[name] = static_cast<int>(s_.segmentLengths.size());
    return true;
  }

  // Packs one action into exactly three words: mask, control and parameters. The branches below
  // set the last two, and the words are appended only when the whole action has been read, so a
  // failure adds nothing.
  bool Action() {
    if (s_.events.empty()) return Fail("action before any event");
    std::string kind;
    uint32_t mask = 0;
    std::string maskWord;
    if (!Word(kind) || !Word(maskWord) || !ParseWord(maskWord, mask)) return Fail("action KIND MASK ...");
    uint32_t control = 0, params = 0;
    long long a = 0, b = 0, c = 0;
    std::string w;
    if (kind == "branch") {
      if (!Word(w)) return Fail("action branch MASK NODE");
      const int node = Node(w);
      if (node < -1) return Fail("no node " + w);
      std::map<std::string, std::string> o;
      Options(o);
      control = MusicActionControl(Koru::kActionBranchTo);
      // Without section= the -1 is stored as 0xFF. Node 3 with no options gives 0x0003FF00, and
      // "stop" sets bit 7 to make it 0x0003FF80.
      params = static_cast<uint32_t>(node & 0xFFFF) << 16 | static_cast<uint32_t>(Option(o, "section", -1) & 0xFF) << 8 |
               (o.count("stop") ? 0x80u : 0u);
    } else if (kind == "wait") {
      if (!Int(a)) return Fail("action wait MASK MS");
      control = MusicActionControl(Koru::kActionWaitTime);
      // The time has 16 bits in the high half, so 500 ms is 0x01F40000.
      params = static_cast<uint32_t>(a & 0xFFFF) << 16;
    } else if (kind == "waitbeat") {
      if (!Int(a) || !Int(b) || !Int(c)) return Fail("action waitbeat MASK COUNT DIVISION OFFSET");
      control = MusicActionControl(Koru::kActionWaitBeat);
      // Each number keeps only its low four bits: 1 4 0 packs as 0x1400.
      params = static_cast<uint32_t>(a & 15) << 12 | static_cast<uint32_t>(b & 15) << 8 | static_cast<uint32_t>(c & 15) << 4;
    } else if (kind == "fade") {
      if (!Int(a) || !Int(b) || !Int(c)) return Fail("action fade MASK TARGET MS CURVE");
      control = MusicActionControl(Koru::kActionVolumeFade);
      // The packed order differs from the source order: target in the top byte, then curve, then
      // time in the low half. Target 100, 1000 ms, curve 2 gives 0x640403E8.
      params = static_cast<uint32_t>(a & 0xFF) << 24 | static_cast<uint32_t>(c & 0x7F) << 17 | static_cast<uint32_t>(b & 0xFFFF);
    } else if (kind == "set") {
      int source = 0;
      if (!Word(w) || !MusicValueSource(w, source) || !Int(a) || !Int(b)) return Fail("action set MASK attr|var NUMBER VALUE");
      control = MusicActionControl(Koru::kActionSetValue, source);
      // The value goes in the high half and the number below it: number 2 with value 5 is
      // 0x00050200.
      params = static_cast<uint32_t>(b & 0xFFFF) << 16 | static_cast<uint32_t>(a & 0xFF) << 8;
    } else if (kind == "queue" || kind == "filter") {
      if (!Int(a)) return Fail("action " + kind + " MASK EVENT_ID");
      control = MusicActionControl(kind == "queue" ? Koru::kActionQueueEvent : Koru::kActionFilterEvent);
      // The id sits above the low byte, whose bit 7 tells "on" from "off" for a filter.
      params = static_cast<uint32_t>(a & 0xFFFFFF) << 8;
      if (kind == "filter") {
        if (!Word(w) || (w != "on" && w != "off")) return Fail("action filter MASK EVENT_ID on|off");
        if (w == "on") params |= 0x80u;
      }
    } else if (kind == "host") {
      if (!Int(a) || !Int(b)) return Fail("action host MASK FIRST SECOND");
      control = MusicActionControl(Koru::kActionHostCall);
      params = static_cast<uint32_t>(a & 0xFFFF) << 16 | static_cast<uint32_t>(b & 0xFFFF);
    } else if (kind == "if" || kind == "while" || kind == "elseif") {
      int sa = 0, sb = 0, cmp = 0;
      std::string s1, c1, s2;
      if (!Word(s1) || !MusicValueSource(s1, sa) || !Int(a) || !Word(c1) || !MusicComparison(c1, cmp) || !Word(s2) ||
          !MusicValueSource(s2, sb) || !Int(b)) {
        return Fail("action " + kind + " MASK SOURCE LEFT COMPARISON SOURCE RIGHT");
      }
      const int flow = kind == "while" ? Koru::kFlowWhile : kind == "if" ? Koru::kFlowIf : Koru::kFlowElseIf;
      // Sources, flow and comparison go into the control word, while the two operands share the
      // parameters, 16 bits each. "attr 3 ge value 10" has parameters 0x0003000A.
      control = MusicActionControl(Koru::kActionFlow, sa, sb, flow, cmp);
      params = static_cast<uint32_t>(a & 0xFFFF) << 16 | static_cast<uint32_t>(b & 0xFFFF);
    } else if (kind == "else" || kind == "end") {
      control = MusicActionControl(Koru::kActionFlow, 0, 0, kind == "else" ? Koru::kFlowElse : Koru::kFlowEnd);
    } else if (kind == "raw") {
      std::string w1, w2;
      // The two words replace control and parameters as given, with no packing, so a source can
      // write words the other kinds cannot produce.
      if (!Word(w1) || !Word(w2) || !ParseWord(w1, control) || !ParseWord(w2, params)) return Fail("action raw MASK WORD1 WORD2");
    } else {
      return Fail("unknown action " + kind);
    }
    std::vector<uint32_t>& words = s_.events.back().words;
    // Always three words at a time; the map writer divides the word count by three to get the
    // action count.
    words.insert(words.end(), {mask, control, params});
    return true;
  }

  SourceLines lines_;
  std::istringstream in_;
  MusicSource& s_;
  std::string why_;
  std::vector<Pending> pendingBranches_;
};

// Writes big-endian into space that already exists, so MusicGrow must have reserved it first.
void MusicPut32(std::vector<uint8_t>& out, uint32_t at, uint32_t v) { StoreBE32(out.data() + at, v); }
void MusicPut16(std::vector<uint8_t>& out, uint32_t at, uint32_t v) { StoreBE16(out.data() + at, static_cast<uint16_t>(v)); }
// Appends zeroed space rounded up to four bytes (6 becomes 8), which keeps later records on word
// boundaries. It returns an offset, not a pointer, because a later resize may move the buffer.
uint32_t MusicGrow(std::vector<uint8_t>& out, uint32_t bytes) {
  const uint32_t at = static_cast<uint32_t>(out.size());
  out.resize(out.size() + (bytes + 3) / 4 * 4, 0);
  return at;
}

// Pads with zeros to the next 128-byte step before each segment and notes the step number: if the
// first file took 300 bytes, the second starts at 384 and its location is 3. Locations come out in
// segment order, as the map's table needs.
bool MusicWriteStream(const MusicSource& s, MusicBuild& out, std::vector<uint32_t>& locations) {
  for (const std::vector<int16_t>& samples : s.segmentSamples) {
    while (out.stream.size() % kStreamLocationUnit != 0) out.stream.push_back(0);
    locations.push_back(static_cast<uint32_t>(out.stream.size() / kStreamLocationUnit));
    StreamSound sound;
    sound.rate = kMusicRate;
    sound.channels = 1;
    sound.samples = samples;
    const std::vector<uint8_t> file = WriteStreamFile(sound);
    out.stream.insert(out.stream.end(), file.begin(), file.end());
  }
  return true;
}

// Reserves the offset tables first, then appends nodes, events, routes, track records and the
// segment table. Positions inside the tables are counted in four-byte words, while the section
// offsets in the header are in bytes.
void MusicWriteMap(const MusicSource& s, const std::vector<uint32_t>& locations, std::vector<uint8_t>& m) {
  using namespace Koru;
  m.assign(kMapHeaderBytes, 0);
  m[0] = 'K', m[1] = 'W', m[2] = 'D', m[3] = 'x';
  m[kMapVersion] = 5;
  m[kMapSubVersion] = static_cast<uint8_t>(s.subVersion);
  MusicPut16(m, kMapIdentity, static_cast<uint32_t>(s.identity));
  m[kMapProjectNumber] = static_cast<uint8_t>(s.project);
  m[kMapTrackCount] = static_cast<uint8_t>(s.tracks);
  m[kMapEventCount] = static_cast<uint8_t>(s.events.size());
  MusicPut16(m, kMapNodeCount, static_cast<uint32_t>(s.nodes.size()));
  uint32_t section[kMapSections] = {};
  section[0] = MusicGrow(m, 2 * static_cast<uint32_t>(s.nodes.size()));
  // Sections 1 and 2 share one offset, as do 3 and 4 below, so the first of each pair is empty.
  section[1] = section[2] = MusicGrow(m, 2 * static_cast<uint32_t>(s.events.size()));
  section[3] = section[4] = MusicGrow(m, kVariableBytes * static_cast<uint32_t>(s.variables.size()));
  // One entry more than there are tables, for the end mark written after the last table.
  section[5] = MusicGrow(m, 4 * static_cast<uint32_t>(s.routes.size() + 1));
  section[6] = MusicGrow(m, 4 * static_cast<uint32_t>(s.tracks));
  // The fixed tables end here and the node records begin.
  section[7] = static_cast<uint32_t>(m.size());
  for (size_t v = 0; v < s.variables.size(); ++v) {
    // Only the word at byte 16 of each variable record is set; the rest stays zero.
    MusicPut32(m, section[4] + kVariableBytes * static_cast<uint32_t>(v) + 16, static_cast<uint32_t>(s.variables[v]));
  }
  for (size_t n = 0; n < s.nodes.size(); ++n) {
    const MusicNodeSpec& d = s.nodes[n];
    const uint32_t at = MusicGrow(m, kNodeRecordBytes + kBranchBytes * static_cast<uint32_t>(d.branches.size()));
    // Stored as a 16-bit word offset; BuildMusic refuses a map too large for that.
    MusicPut16(m, section[0] + 2 * static_cast<uint32_t>(n), at / 4);
    // Kind 16 bits, track 5, section id 6, repeat 5. Segment 1 in section id 2 on track 0 gives
    // 0x00010040.
    MusicPut32(m, at, static_cast<uint32_t>(d.kind & 0xFFFF) << 16 | static_cast<uint32_t>(d.track & 31) << 11 |
                          static_cast<uint32_t>(d.sectionId & 63) << 5 | static_cast<uint32_t>(d.repeat & 31));
    // Route 12 bits, branch count 5, entry action 3, beats per bar 4, bars 8. Two branches with 4
    // beats and 8 bars give 0x00010408.
    MusicPut32(m, at + 4, static_cast<uint32_t>(d.route & 0xFFF) << 20 | static_cast<uint32_t>(d.branches.size() & 31) << 15 |
                              static_cast<uint32_t>(d.onEnter & 7) << 12 | static_cast<uint32_t>(d.beatsPerBar & 15) << 8 |
                              static_cast<uint32_t>(d.bars & 0xFF));
    // A neversync section's -1 becomes 0xFFFF in the high half. Section 0 with unit 4 and sync 1
    // gives 0x44.
    MusicPut32(m, at + 8, static_cast<uint32_t>(d.sectionIndex & 0xFFFF) << 16 | static_cast<uint32_t>(d.unit & 15) << 4 |
                              static_cast<uint32_t>(d.sync & 3) << 2);
    // The flags overlap the top bits of the event id. They do not clash because only trigger nodes
    // have an id, and the parser never sets flags on those.
    MusicPut32(m, at + 12, (d.master ? 1u << 31 : 0u) | (d.beatByBeat ? 1u << 30 : 0u) | (d.eventId & 0xFFFFFFu) << 8);
    for (size_t b = 0; b < d.branches.size(); ++b) MusicPut32(m, at + kNodeRecordBytes + 4 * static_cast<uint32_t>(b), d.branches[b]);
  }
  for (size_t e = 0; e < s.events.size(); ++e) {
    const MusicEventSpec& d = s.events[e];
    const uint32_t actions = static_cast<uint32_t>(d.words.size() / 3);
    const uint32_t at = MusicGrow(m, kEventRecordBytes + kActionBytes * actions);
    MusicPut16(m, section[2] + 2 * static_cast<uint32_t>(e), at / 4);
    MusicPut32(m, at + 4, d.timeout);
    // Id in the upper 24 bits, action count in the low byte: id 0x123456 with two actions is
    // 0x12345602.
    MusicPut32(m, at + 12, d.id << 8 | (actions & 0xFF));
    MusicPut32(m, at + 16, static_cast<uint32_t>(d.priority & 15) << 16 | (d.filtered ? 1u << 14 : 0u));
    for (size_t w = 0; w < d.words.size(); ++w) MusicPut32(m, at + kEventRecordBytes + 4 * static_cast<uint32_t>(w), d.words[w]);
  }
  // Growing by zero only returns the current end, so the end mark below is right even with no
  // tables.
  uint32_t routeAt = MusicGrow(m, 0);
  for (size_t r = 0; r < s.routes.size(); ++r) {
    MusicPut32(m, section[5] + 4 * static_cast<uint32_t>(r), routeAt / 4);
    const uint32_t at = MusicGrow(m, kRouteEntryBytes * static_cast<uint32_t>(s.routes[r].size()));
    for (size_t i = 0; i < s.routes[r].size(); ++i) MusicPut32(m, at + 4 * static_cast<uint32_t>(i), s.routes[r][i]);
    routeAt = static_cast<uint32_t>(m.size());
  }
  // Each table runs up to the next one's start, so this last entry closes the final table. An
  // empty table has the same start as its successor.
  MusicPut32(m, section[5] + 4 * static_cast<uint32_t>(s.routes.size()), routeAt / 4);
  for (int t = 0; t < s.tracks; ++t) {
    // Track records are left zero; only their positions are filled in.
    const uint32_t at = MusicGrow(m, kTrackInfoBytes);
    MusicPut32(m, section[6] + 4 * static_cast<uint32_t>(t), at / 4);
  }
  // Each entry is the segment's location in 128-byte steps, then its length in milliseconds.
  section[8] = MusicGrow(m, kSegmentEntryBytes * static_cast<uint32_t>(locations.size()));
  for (size_t i = 0; i < locations.size(); ++i) {
    MusicPut32(m, section[8] + 8 * static_cast<uint32_t>(i), locations[i]);
    MusicPut32(m, section[8] + 8 * static_cast<uint32_t>(i) + 4, s.segmentLengths[i]);
  }
  // Written last, once every section's position is known.
  for (int i = 0; i < kMapSections; ++i) MusicPut32(m, kMapSectionOffsets + 4 * static_cast<uint32_t>(i), section[i]);
  MusicPut32(m, kMapSegmentTableEnd, static_cast<uint32_t>(m.size()));
}

}  // namespace

// A source that fails to parse leaves `out` untouched; after that point it is reset and filled,
// even if the final size check fails.
bool BuildMusic(const std::string& text, MusicBuild& out, std::string& error) {
  MusicSource source;
  MusicParser parser(text, source);
  if (!parser.Run(error)) return false;
  // Checked before writing because the header holds the node count in 16 bits and the event count
  // in one byte, and larger counts would be cut short.
  if (source.nodes.size() > 0xFFFF || source.events.size() > 255) return error = "too many nodes or events", false;
  std::vector<uint32_t> locations;
  out = MusicBuild{};
  MusicWriteStream(source, out, locations);
  MusicWriteMap(source, locations, out.map);
  // Offsets past 0xFFFF words would have been truncated in the node and event tables. The largest
  // map accepted is 65535 words, or 262140 bytes.
  if (out.map.size() / 4 > 0xFFFF) return error = "the map passes 256 KiB, beyond its 16-bit word offsets", false;
  return true;
}

}  // namespace kestrel::tools
