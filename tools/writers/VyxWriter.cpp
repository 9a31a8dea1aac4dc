/*
 * Assembles the text form of a vector-UI movie into a data block, a constant file, and lists of
 * shape meshes and images. Run reads line by line: outside an action block a line describes
 * characters, timelines or exports and is stored; inside one it becomes bytecode at once. Code
 * grows in one buffer and its texts and lists in another, with fixups noting the fields whose
 * targets are not placed yet. After the last line Renumber puts the constants into stream order,
 * then Emit joins the buffers and appends the display records, and finally Run writes the version
 * and the constant file.
 */
#include "tools/writers/VyxWriter.h"

#include <bit>
#include <cmath>
#include <cctype>
#include <cstdlib>
#include <cstddef>
#include <cstring>
#include <algorithm>
#include <map>
#include <sstream>

#include "platform/arena/ByteSwap.h"
#include "core/MathFun.h"
#include "tools/writers/VyxShapeMesh.h"
#include "vui/Vyx2D.h"
#include "vui/VyxMovieFormat.h"
#include "vui/VyxOpcodes.h"

namespace kestrel::tools {

namespace {

// The data block starts with a 16-byte header: a name and the version mark.
constexpr uint32_t kHeaderSize = 16;
constexpr char kHeaderName[8] = {'K', 'V', 'Y', 'X', 'M', 'O', 'V', 'I'};

// One entry of the constant file. A string keeps its characters in text, and its value stays 0
// until Run appends the characters to the file and knows their offset; the other types carry their
// 32-bit payload in value, a float as its bit pattern.
struct Item {
  uint32_t type;
  uint32_t value;
  std::string text;
};

// A 32-bit field of the data block that holds an offset into the data area, fixed
// once the code's size is known.
struct DataFixup {
  uint32_t at;      // in the code
  uint32_t offset;  // in the data area
};

struct BranchFixup {
  uint32_t at;  // the operand's position in the code
  std::string label;
  int line;
};

// The display side as the source gives it, emitted once the code is laid out.
struct ControlSrc {
  uint32_t type = 0;
  uint32_t flags = 0;
  int32_t depth = 0;
  int32_t character = -1;
  VyxMatrixRecord matrix{};
  uint32_t cxMultiply = 0xFFFFFFFF;
  uint32_t cxAdd = 0;
  float ratio = 0.0f;
  std::string name;
  int32_t clipDepth = -1;
  struct ClipAction {
    uint32_t events, key, stream;
  };
  std::vector<ClipAction> clipActions;
  uint32_t value = 0;  // stream, label text (data area), colour, sound or sprite
  uint32_t stream = 0;
  std::string label;
};

struct TimelineSrc {
  std::vector<std::vector<ControlSrc>> frames;
};

// One struct serves all kinds of character: type says which group of fields below the source fills
// and Emit reads back. The position in characters_ is the index by which other records refer to
// it.
struct CharacterSrc {
  uint32_t type = 0;
  std::string name;
  VyxRect bounds;
  // Text field.
  int32_t font = 0;
  uint32_t alignment = 0, colour = 0xFF000000, multiline = 0, wordWrap = 0;
  float fontSize = 12.0f;
  std::string text, variable;
  bool hasText = false, hasVariable = false;
  // Font.
  std::string fontName;
  std::vector<int32_t> glyphs;
  // Button.
  std::vector<float> hitVertices;
  std::vector<int16_t> hitTriangles;
  struct Part {
    uint32_t states;
    int32_t character;
    VyxMatrixRecord matrix;
  };
  std::vector<Part> parts;
  std::vector<std::pair<uint32_t, uint32_t>> conditions;  // conditions, stream
  bool hasSounds = false;
  int32_t sounds[4] = {};
  // Sprite.
  int32_t timeline = -1;
  // Morph.
  int32_t start = 0, end = 0;
  // Static text.
  VyxMatrixRecord textMatrix{};
  struct Run {
    int32_t font;
    float cx[8];
    float x, y, scale;
    std::vector<std::pair<int16_t, int16_t>> glyphs;
  };
  std::vector<Run> runs;
  // Shape.
  VyxShapeMesh mesh;
};

// What a statement inside an action block's end closes.
enum class BlockOwner { kFrame, kInit, kClip, kButton };

// Holds the state of one assembly. Nothing in it is reset for a second run, so an object serves
// for a single Run. Positions in the code are kept as offsets from the start of the data block,
// which is why a stream's position can go into a record unchanged, while offsets into area_ need
// areaBase added once the code's length is known.
class Assembler {
 public:
  bool Run(const std::string& source, VyxMovieOutput& out, std::string& error);

 private:
  bool Fail(const std::string& what) {
    error_ = "line " + std::to_string(line_) + ": " + what;
    return false;
  }
  // Positions count from the data block's start, so alignment matches the player's.
  uint32_t CodePosition() const { return codeBase_ + static_cast<uint32_t>(code_.size()); }
  void Byte(uint8_t b) { code_.push_back(b); }
  void Align() {
    while (CodePosition() % 4 != 0) code_.push_back(0);
  }
  void Word(uint32_t w) {
    uint8_t b[4];
    StoreBE32(b, w);
    code_.insert(code_.end(), b, b + 4);
  }
  template <typename Record>
  void Append(const Record& record) {
    // The record goes out byte for byte as it lies in memory, so its type must itself keep the
    // fields in the file's byte order; PatchWord and the fixups later store big-endian words over
    // some of them.
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&record);
    code_.insert(code_.end(), bytes, bytes + sizeof record);
  }
  // Takes a position from the start of the data block, not an index into code_: with codeBase_
  // 100, position 108 is code_[8].
  void PatchWord(uint32_t codeAt, uint32_t w) { StoreBE32(code_.data() + (codeAt - codeBase_), w); }
  // Emits a zero word that Emit replaces, since the place of the data area depends on how much
  // code follows.
  void DataWordRef(uint32_t offset) {
    fixups_.push_back({CodePosition(), offset});
    Word(0);
  }
  uint32_t DataText(const std::string& text);
  uint32_t DataWords(const std::vector<uint32_t>& words, std::vector<std::pair<size_t, uint32_t>> textRefs = {});
  uint32_t AddItem(const std::string& token);
  bool Statement(const std::string& line);
  bool Opcode(const VyxOpcodeInfo& op, const std::string& rest);
  bool ItemList(uint8_t opcode, const std::string& rest);
  bool FunctionStart(bool two, const std::string& rest);
  bool TryStart(const std::string& rest);
  bool TryBlock(const std::string& word);

  std::vector<uint8_t> code_;
  uint32_t codeBase_ = 0;
  std::vector<uint8_t> area_;  // item arrays, texts and parameter lists
  std::vector<DataFixup> fixups_;
  std::vector<std::pair<uint32_t, uint32_t>> areaFixups_;  // area word -> area offset
  std::vector<BranchFixup> branches_;
  std::map<std::string, uint32_t> labels_;
  // In source order until Renumber, with no merging of equal constants.
  std::vector<Item> items_;
  struct OpenFunction {
    uint32_t bodySizeField;
    uint32_t bodyStart;
  };
  std::vector<OpenFunction> functionStack_;
  // A Try being written: its record, the flags it announced and the block open now
  // (0 try, 1 catch, 2 finally) with where that block began.
  struct OpenTry {
    uint32_t record;
    uint8_t flags;
    int block;
    uint32_t blockStart;
  };
  std::vector<OpenTry> tryStack_;
  // The display side.
  bool DisplayStatement(const std::string& line, const std::string& lower);
  bool ShapeStatement(const std::string& word, const std::vector<std::string>& tokens);
  bool ButtonStatement(const std::string& word, const std::vector<std::string>& tokens, const std::string& rest);
  bool TimelineStatement(const std::string& word, const std::vector<std::string>& tokens, const std::string& rest,
                         bool& handled);
  bool PlacementOptions(const std::vector<std::string>& tokens, size_t from, ControlSrc& control);
  bool CharacterRef(const std::string& token, int32_t& index);
  bool NewCharacter(uint32_t type, const std::string& name);
  bool StartBlock(BlockOwner owner);
  void EndBlock();
  void Emit(VyxMovieOutput& out);
  uint32_t EmitTimeline(std::vector<uint8_t>& d, const TimelineSrc& t, uint32_t areaBase);
  void Renumber(std::vector<uint32_t>& order);
  void VisitTimeline(const TimelineSrc& t, std::vector<uint32_t>& order) const;
  TimelineSrc& CurrentTimeline() { return timelines_[static_cast<size_t>(timelineStack_.back())]; }

  std::vector<CharacterSrc> characters_;  // [0] is the movie root
  std::vector<TimelineSrc> timelines_;    // [0] is the root's
  // Indexes, not pointers, because timelines_ may reallocate when a sprite is added. A sprite
  // can't open inside a sprite, so there are at most two entries.
  std::vector<int32_t> timelineStack_{0};
  int32_t openCharacter_ = 0;  // the shape, button or static text being written, 0 for none
  // The fill and line style of a shape's next outlines.
  VyxFillStyle fill_;
  float lineWidth_ = 0.0f;
  uint32_t lineColour_ = 0;
  // The action block being written and what it belongs to.
  BlockOwner blockOwner_ = BlockOwner::kFrame;
  uint32_t blockStart_ = 0;
  uint32_t blockValue_ = 0;  // init actions: the sprite; clip actions: events; button: conditions
  uint32_t blockKey_ = 0;
  bool blockOpened_ = false;
  std::map<uint32_t, std::vector<uint32_t>> blockSlots_;  // stream start -> item slots in the area
  std::vector<std::pair<std::string, std::string>> importNames_;  // per import: movie, export
  std::vector<int32_t> importCharacters_;
  std::vector<VyxMovieImage> images_;
  // The export table: names and character indexes.
  std::vector<std::pair<std::string, uint32_t>> exports_;
  std::string error_;
  int line_ = 0;
};

std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Splits a list at commas and blanks outside quotes.
std::vector<std::string> Tokens(const std::string& text) {
  // Round brackets separate too, so "place 3 box at (10,20)" gives place, 3, box, at, 10 and 20.
  // Quotes and escapes stay in the token: that is how Unquote and AddItem tell a text from a bare
  // word, and how an empty text survives as a token of two quotes.
  std::vector<std::string> out;
  std::string current;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      current += c;
      // The character after a backslash is taken along untested, so an escaped quote does not end
      // the text.
      if (c == '\\' && i + 1 < text.size()) current += text[++i];
      else if (c == '"') quoted = false;
      continue;
    }
    if (c == '"') {
      quoted = true;
      current += c;
    } else if (c == ',' || std::isspace(static_cast<unsigned char>(c)) || c == '(' || c == ')') {
      if (!current.empty()) out.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) out.push_back(current);
  return out;
}

// A number written with a point or an exponent (and not in hexadecimal).
bool IsFloatText(const std::string& token) {
  // The 0x test is needed because hexadecimal digits include e: 0x1E is an integer, 1e3 a float.
  return token.find_first_of(".eE") != std::string::npos && token.find("0x") == std::string::npos;
}

// Fails without touching out unless the token starts and ends with a quote. An escaped n or t
// becomes a line feed or a tab; before another character the backslash is dropped, so an escaped
// quote gives a plain quote.
bool Unquote(const std::string& token, std::string& out) {
  if (token.size() < 2 || token.front() != '"' || token.back() != '"') return false;
  out.clear();
  for (size_t i = 1; i + 1 < token.size(); ++i) {
    char c = token[i];
    if (c == '\\' && i + 2 < token.size()) {
      c = token[++i];
      if (c == 'n') c = '\n';
      else if (c == 't') c = '\t';
    }
    out += c;
  }
  return true;
}

// Appends a zero-terminated text and pads the area to four bytes, so that a word list added next
// starts aligned: "abc" takes 4 bytes, "abcd" takes 8. The first text gets offset 0, so 0 can't
// serve as a mark for "no text" here; callers test the string instead.
uint32_t Assembler::DataText(const std::string& text) {
  const uint32_t at = static_cast<uint32_t>(area_.size());
  area_.insert(area_.end(), text.begin(), text.end());
  area_.push_back(0);
  while (area_.size() % 4 != 0) area_.push_back(0);
  return at;
}

// Appends the words and returns the offset of the first. Each entry of textRefs names a word by
// its index and the area offset it must point at; Emit overwrites that word with the final
// position. DataText must therefore have run for these texts before.
uint32_t Assembler::DataWords(const std::vector<uint32_t>& words, std::vector<std::pair<size_t, uint32_t>> textRefs) {
  const uint32_t at = static_cast<uint32_t>(area_.size());
  for (uint32_t w : words) {
    uint8_t b[4];
    StoreBE32(b, w);
    area_.insert(area_.end(), b, b + 4);
  }
  for (const auto& [word, text] : textRefs) areaFixups_.push_back({at + static_cast<uint32_t>(4 * word), text});
  return at;
}

// Classifies a token in a fixed order: quoted text, boolean, undefined, register or lookup, float,
// integer. Quotes are tested first, so true in quotes is a string. r3 is register 3 and c12 is
// lookup 12; 1.0 is stored as its bits 0x3F800000; an integer may be written in hexadecimal. Each
// call adds a new item, even for a value seen before.
uint32_t Assembler::AddItem(const std::string& token) {
  Item item{0, 0, {}};
  std::string text;
  if (Unquote(token, text)) {
    item = {kVyxItemString, 0, text};
  } else if (token == "true" || token == "false") {
    item = {kVyxItemBoolean, token == "true" ? 1u : 0u, {}};
  } else if (token == "undefined") {
    item = {kVyxItemUndefined, 0, {}};
  } else if (token.size() > 1 && (token[0] == 'r' || token[0] == 'c') && std::isdigit(static_cast<unsigned char>(token[1]))) {
    item = {token[0] == 'r' ? kVyxItemRegister : kVyxItemLookup,
            static_cast<uint32_t>(std::strtoul(token.c_str() + 1, nullptr, 10)), {}};
  } else if (IsFloatText(token)) {
    item = {kVyxItemFloat, std::bit_cast<uint32_t>(std::strtof(token.c_str(), nullptr)), {}};
  } else {
    item = {kVyxItemInteger, static_cast<uint32_t>(static_cast<int32_t>(std::strtol(token.c_str(), nullptr, 0))), {}};
  }
  items_.push_back(item);
  return static_cast<uint32_t>(items_.size() - 1);
}

// Writes the opcode, padding, the number of items and the offset of a word list in the data area.
// The list holds indexes into items_ for now; their places are noted under the open block so that
// Renumber can replace them. An empty list is a count and an offset of 0 with no fixup.
bool Assembler::ItemList(uint8_t opcode, const std::string& rest) {
  std::vector<uint32_t> indexes;
  for (const std::string& token : Tokens(rest)) indexes.push_back(AddItem(token));
  Byte(opcode);
  Align();
  Word(static_cast<uint32_t>(indexes.size()));
  if (indexes.empty()) {
    Word(0);
  } else {
    const uint32_t at = DataWords(indexes);
    DataWordRef(at);
    std::vector<uint32_t>& slots = blockSlots_[blockStart_];
    for (size_t i = 0; i < indexes.size(); ++i) slots.push_back(at + static_cast<uint32_t>(4 * i));
  }
  return true;
}

// Starts a function record and leaves its body open; endfunction fills in the size. The parameter
// texts and list go to the data area first, and the record is appended whole with zero offsets
// that fixups complete. Functions may nest, as functionStack_ holds one entry for each open one.
bool Assembler::FunctionStart(bool two, const std::string& rest) {
  std::vector<std::string> tokens = Tokens(rest);
  if (tokens.empty()) return Fail("a function needs a name (- for none)");
  const std::string name = tokens[0] == "-" ? "" : tokens[0];
  size_t first = 1;
  uint32_t flags = 0;
  if (two) {
    if (tokens.size() < 2) return Fail("function2 needs its flags");
    flags = static_cast<uint32_t>(std::strtoul(tokens[1].c_str(), nullptr, 0));
    first = 2;
  }
  std::vector<uint32_t> words;
  std::vector<std::pair<size_t, uint32_t>> refs;
  uint32_t count = 0;
  for (size_t i = first; i < tokens.size(); ++i, ++count) {
    std::string param = tokens[i];
    uint32_t reg = 0;
    // In function2 a parameter may name its register: r3:width gives register 3 and the name
    // width. Without that form the register word is 0.
    if (two && param.size() > 1 && param[0] == 'r' && param.find(':') != std::string::npos) {
      reg = static_cast<uint32_t>(std::strtoul(param.c_str() + 1, nullptr, 10));
      param = param.substr(param.find(':') + 1);
    }
    if (two) words.push_back(reg);
    // The register word, if there is one, is already in the list, so words.size() is the index of
    // the name. With two function2 parameters the list is register, name, register, name, and the
    // references are 1 and 3.
    refs.push_back({words.size(), DataText(param)});
    words.push_back(0);
  }
  Byte(two ? kVyxOpDefineFunction2 : kVyxOpDefineFunction);
  Align();
  const uint32_t record = CodePosition();
  const uint32_t nameOffset = name.empty() ? 0 : DataText(name);
  const uint32_t parameters = count == 0 ? 0 : DataWords(words, refs);
  // The record's text and list offsets count from the data area until the layout
  // is known.
  auto areaRef = [&](uint32_t field, uint32_t offset) { fixups_.push_back({record + field, offset}); };
  if (two) {
    VyxFunction2Record r{};
    r.parameterCount = count;
    r.flags = static_cast<uint16_t>(flags);
    r.poolCount = kVyxPoolMarker0;
    r.poolItems = kVyxPoolMarker1;
    Append(r);
    // The test is on the name, not on nameOffset, because the first text in the data area has
    // offset 0. Without a name the field stays 0 and gets no fixup.
    if (!name.empty()) areaRef(offsetof(VyxFunction2Record, name), nameOffset);
    if (count != 0) areaRef(offsetof(VyxFunction2Record, parameters), parameters);
    functionStack_.push_back({record + static_cast<uint32_t>(offsetof(VyxFunction2Record, bodySize)), CodePosition()});
  } else {
    VyxFunctionRecord r{};
    r.parameterCount = count;
    r.poolCount = kVyxPoolMarker0;
    r.poolItems = kVyxPoolMarker1;
    Append(r);
    if (!name.empty()) areaRef(offsetof(VyxFunctionRecord, name), nameOffset);
    if (count != 0) areaRef(offsetof(VyxFunctionRecord, parameters), parameters);
    functionStack_.push_back({record + static_cast<uint32_t>(offsetof(VyxFunctionRecord, bodySize)), CodePosition()});
  }
  return true;
}

// Writes a try record from the announced clauses: catch rN stores the register in the record,
// catch NAME a text reference. The three block sizes stay 0 until TryBlock closes each block, so a
// clause that isn't there keeps size 0.
bool Assembler::TryStart(const std::string& rest) {
  const std::vector<std::string> tokens = Tokens(rest);
  VyxTryRecord r{};
  std::string catchName;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const std::string word = Lower(tokens[i]);
    if (word == "finally") {
      r.flags |= kVyxTryFinally;
    } else if (word == "catch" && i + 1 < tokens.size()) {
      r.flags |= kVyxTryCatch;
      const std::string& to = tokens[++i];
      if (to.size() > 1 && to[0] == 'r' && std::isdigit(static_cast<unsigned char>(to[1]))) {
        r.flags |= kVyxTryToRegister;
        r.catchRegister = static_cast<uint8_t>(std::strtoul(to.c_str() + 1, nullptr, 10));
      } else {
        catchName = to;
      }
    } else {
      return Fail("try takes catch NAME, catch rN and finally");
    }
  }
  Byte(kVyxOpTry);
  Align();
  const uint32_t record = CodePosition();
  if (!catchName.empty()) fixups_.push_back({record + static_cast<uint32_t>(offsetof(VyxTryRecord, catchName)), DataText(catchName)});
  Append(r);
  tryStack_.push_back({record, r.flags, 0, CodePosition()});
  return true;
}

// Closes the open block of the innermost Try and opens the one word names (catch,
// finally) or ends the Try (endtry).
bool Assembler::TryBlock(const std::string& word) {
  if (tryStack_.empty()) return Fail(word + " without a try");
  OpenTry& open = tryStack_.back();
  // The numbers rise with the required order, so a second catch or a catch after finally fails,
  // while a clause may be skipped: going from the try body straight to finally is 2 after 0.
  const int next = word == "catch" ? 1 : word == "finally" ? 2 : 3;
  if (next <= open.block) return Fail(word + " out of order");
  if ((next == 1 && !(open.flags & kVyxTryCatch)) || (next == 2 && !(open.flags & kVyxTryFinally))) {
    return Fail(word + " that the try did not announce");
  }
  const uint32_t sizeField = open.record + static_cast<uint32_t>(open.block == 0   ? offsetof(VyxTryRecord, trySize)
                                                                 : open.block == 1 ? offsetof(VyxTryRecord, catchSize)
                                                                                   : offsetof(VyxTryRecord, finallySize));
  // The size belongs to the block that ends here, so it is written before open.block moves on to
  // the next one.
  PatchWord(sizeField, CodePosition() - open.blockStart);
  open.block = next;
  open.blockStart = CodePosition();
  if (next == 3) tryStack_.pop_back();
  return true;
}

// Assembles one line of an action block. A word ending in a colon is a label; then come the
// directives, and last a search of the opcode table by name, so a directive wins over an opcode of
// the same name. Case doesn't matter for the first word, but it does for labels.
bool Assembler::Statement(const std::string& raw) {
  const std::string line = Trim(raw);
  if (line.empty()) return true;
  if (line.back() == ':' && line.find(' ') == std::string::npos) {
    // A label written twice in a block keeps its last position.
    labels_[line.substr(0, line.size() - 1)] = CodePosition();
    return true;
  }
  const size_t space = line.find_first_of(" \t");
  const std::string word = Lower(line.substr(0, space));
  const std::string rest = space == std::string::npos ? "" : Trim(line.substr(space));
  if (word == "constants") return ItemList(kVyxOpDefineDictionary, rest);
  if (word == "function" || word == "function2") return FunctionStart(word == "function2", rest);
  if (word == "endfunction") {
    if (functionStack_.empty()) return Fail("endfunction without a function");
    const OpenFunction open = functionStack_.back();
    functionStack_.pop_back();
    // The size counts from the byte after the record to here; endfunction adds no byte of its own
    // to the stream.
    PatchWord(open.bodySizeField, CodePosition() - open.bodyStart);
    return true;
  }
  if (word == "try") return TryStart(rest);
  if ((word == "catch" || word == "finally" || word == "endtry") && rest.empty()) return TryBlock(word);
  if (word == "raw") {
    // Each number gives one byte, its low eight bits. Nothing is aligned here, so the padding an
    // operand needs must be written out too.
    for (const std::string& token : Tokens(rest)) Byte(static_cast<uint8_t>(std::strtoul(token.c_str(), nullptr, 0)));
    return true;
  }
  if (word == "op") {
    Byte(static_cast<uint8_t>(std::strtoul(rest.c_str(), nullptr, 0)));
    return true;
  }
  for (const VyxOpcodeInfo& op : kVyxOpcodes) {
    if (word == Lower(op.name)) return Opcode(op, rest);
  }
  return Fail("unknown statement \"" + word + "\"");
}

// An opcode by its name, with its operands as the opcode table lays them out.
bool Assembler::Opcode(const VyxOpcodeInfo& op, const std::string& rest) {
  const std::vector<std::string> tokens = Tokens(rest);
  const std::string name = Lower(op.name);
  auto number = [&](size_t i) { return static_cast<uint32_t>(std::strtoul(tokens[i].c_str(), nullptr, 0)); };
  auto integer = [&](size_t i) { return static_cast<uint32_t>(std::strtol(tokens[i].c_str(), nullptr, 0)); };
  std::string text, second;
  switch (op.operands) {
    case VyxOperands::kNone:
      if (!tokens.empty()) return Fail(name + " takes no operands");
      Byte(op.code);
      return true;
    case VyxOperands::kItemList:
      return ItemList(op.code, rest);
    case VyxOperands::kIndex8:
    case VyxOperands::kInt8:
      if (tokens.size() != 1) return Fail(name + " takes one number");
      Byte(op.code);
      // A negative number is kept as two's complement: -2 becomes 0xFE.
      Byte(static_cast<uint8_t>(integer(0)));
      return true;
    case VyxOperands::kIndex16:
    case VyxOperands::kInt16:
      if (tokens.size() != 1) return Fail(name + " takes one number");
      Byte(op.code);
      Byte(static_cast<uint8_t>(integer(0) >> 8));
      Byte(static_cast<uint8_t>(integer(0)));
      return true;
    case VyxOperands::kWord: {
      if (tokens.size() != 1) return Fail(name + " takes one number");
      // A float goes in as its bit pattern: 1.0 gives the bytes 3F 80 00 00. Unlike kNumber below,
      // this operand is not aligned.
      const uint32_t word = IsFloatText(tokens[0]) ? std::bit_cast<uint32_t>(std::strtof(tokens[0].c_str(), nullptr))
                                                   : integer(0);
      Byte(op.code);
      for (int shift = 24; shift >= 0; shift -= 8) Byte(static_cast<uint8_t>(word >> shift));
      return true;
    }
    case VyxOperands::kNumber:
      if (tokens.size() != 1) return Fail(name + " takes one number");
      Byte(op.code);
      Align();
      Word(number(0));
      return true;
    case VyxOperands::kBranch:
    case VyxOperands::kWith:  // the block's size: from the operand's end to the label
      if (tokens.size() != 1) return Fail(name + " takes a label");
      Byte(op.code);
      Align();
      // The label may come later in the block, so a zero word is written and Run fills it in at
      // the block's end. The line number is kept for the message about an unknown label.
      branches_.push_back({CodePosition(), tokens[0], line_});
      Word(0);
      return true;
    case VyxOperands::kText:
      if (tokens.size() != 1 || !Unquote(tokens[0], text)) return Fail(name + " takes one quoted text");
      Byte(op.code);
      Align();
      DataWordRef(DataText(text));
      return true;
    case VyxOperands::kTwoTexts:
      if (tokens.size() != 2 || !Unquote(tokens[0], text) || !Unquote(tokens[1], second)) {
        return Fail(name + " takes two quoted texts");
      }
      Byte(op.code);
      Align();
      DataWordRef(DataText(text));
      DataWordRef(DataText(second));
      return true;
    default:
      return Fail(name + " is written with function, function2 or raw bytes");
  }
}

// Names must not begin with a digit because CharacterRef reads such a token as an index. The root
// has an empty name, which is refused here, so nothing can collide with it.
bool Assembler::NewCharacter(uint32_t type, const std::string& name) {
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return Fail("a character needs a name that is not a number");
  for (const CharacterSrc& c : characters_) {
    if (c.name == name) return Fail("the character " + name + " is written twice");
  }
  CharacterSrc c;
  c.type = type;
  c.name = name;
  characters_.push_back(std::move(c));
  return true;
}

// A token starting with a digit or a minus sign is taken as an index without a check against the
// table, so a caller that uses it to index characters_ must test the range itself. A name has to
// belong to a character written earlier; the search starts at 1 because the root has no name.
bool Assembler::CharacterRef(const std::string& token, int32_t& index) {
  if (!token.empty() && (std::isdigit(static_cast<unsigned char>(token[0])) || token[0] == '-')) {
    index = static_cast<int32_t>(std::strtol(token.c_str(), nullptr, 0));
    return true;
  }
  for (size_t i = 1; i < characters_.size(); ++i) {
    if (characters_[i].name == token) {
      index = static_cast<int32_t>(i);
      return true;
    }
  }
  return Fail("no character " + token + " written before");
}

namespace {

// A missing token reads as 0, so callers may step past the end of the list.
float NumberAt(const std::vector<std::string>& tokens, size_t i) {
  return i < tokens.size() ? std::strtof(tokens[i].c_str(), nullptr) : 0.0f;
}

// Base 0 accepts 0x for hexadecimal and reads a leading zero as octal: 010 is 8. -1 wraps to
// 0xFFFFFFFF, which a cast to int32_t turns back to -1, so depths may be negative.
uint32_t WordAt(const std::vector<std::string>& tokens, size_t i) {
  return i < tokens.size() ? static_cast<uint32_t>(std::strtoul(tokens[i].c_str(), nullptr, 0)) : 0;
}

VyxMatrixRecord IdentityRecord() {
  VyxMatrixRecord m{};
  m.a = 1.0f;
  m.d = 1.0f;
  return m;
}

// Flags joined with "+": names from the table, or a number.
bool NamedFlags(const std::string& text, const std::vector<std::pair<const char*, uint32_t>>& names, uint32_t& out) {
  // "rollover+press" with the button names gives 0x01 | 0x04 = 0x05. On a false return out may
  // hold the bits of the parts before the bad one.
  out = 0;
  size_t at = 0;
  // The bound includes the end of the text, so an empty text or a trailing plus yields an empty
  // part and is refused.
  while (at <= text.size()) {
    const size_t plus = text.find('+', at);
    const std::string part = Lower(text.substr(at, plus == std::string::npos ? std::string::npos : plus - at));
    bool found = false;
    if (!part.empty() && std::isdigit(static_cast<unsigned char>(part[0]))) {
      out |= static_cast<uint32_t>(std::strtoul(part.c_str(), nullptr, 0));
      found = true;
    }
    for (const auto& [name, bit] : names) {
      if (part == name) {
        out |= bit;
        found = true;
      }
    }
    if (!found) return false;
    if (plus == std::string::npos) break;
    at = plus + 1;
  }
  return true;
}

// The names must be lower case, since NamedFlags lowers the text before it compares.
const std::vector<std::pair<const char*, uint32_t>> kClipEventNames = {
    {"load", 0x1},        {"enterframe", 0x2},      {"unload", 0x4},      {"mousemove", 0x8},
    {"mousedown", 0x10},  {"mouseup", 0x20},        {"keydown", 0x40},    {"keyup", 0x80},
    {"data", 0x100},      {"initialize", 0x200},    {"press", 0x400},     {"release", 0x800},
    {"releaseoutside", 0x1000}, {"rollover", 0x2000}, {"rollout", 0x4000}, {"dragover", 0x8000},
    {"dragout", 0x10000}, {"keypress", 0x20000},    {"construct", 0x40000}, {"mousewheel", 0x80000}};

const std::vector<std::pair<const char*, uint32_t>> kButtonConditionNames = {
    {"rollover", 0x01}, {"rollout", 0x02}, {"press", 0x04}, {"release", 0x08},
    {"dragout", 0x10},  {"dragover", 0x20}, {"releaseoutside", 0x40}};

const std::vector<std::pair<const char*, uint32_t>> kButtonStateNames = {
    {"up", kVyxButtonUp}, {"over", kVyxButtonOver}, {"down", kVyxButtonDown}, {"hit", kVyxButtonHit}};

// An empty list passes with no points; the callers check that there are at least three. The
// argument from must not exceed the number of tokens, as the subtraction is unsigned.
bool PointList(const std::vector<std::string>& tokens, size_t from, VyxOutline& out) {
  // Points are written X,Y; Tokens splits at commas, so they come as pairs.
  if ((tokens.size() - from) % 2 != 0) return false;
  for (size_t i = from; i + 1 < tokens.size(); i += 2) out.push_back({NumberAt(tokens, i), NumberAt(tokens, i + 1)});
  return true;
}

}  // namespace

// Reads the options from token i on into control, setting the flag for each field it fills. at,
// scale and rotate are gathered and turned into one matrix after the loop, so their order in the
// line makes no difference. A word with too few tokens after it falls through to the error at the
// end. Fields without an option keep what the caller put there.
bool Assembler::PlacementOptions(const std::vector<std::string>& tokens, size_t i, ControlSrc& control) {
  float x = 0, y = 0, sx = 1, sy = 1, rotate = 0;
  bool transform = false;
  for (; i < tokens.size(); ++i) {
    const std::string word = Lower(tokens[i]);
    auto need = [&](size_t n) { return i + n < tokens.size(); };
    if (word == "name" && need(1)) {
      if (!Unquote(tokens[++i], control.name)) return Fail("name takes a quoted text");
      control.flags |= kVyxPlaceHasName;
    } else if (word == "at" && need(2)) {
      x = NumberAt(tokens, ++i);
      y = NumberAt(tokens, ++i);
      transform = true;
    } else if (word == "scale" && need(1)) {
      sx = sy = NumberAt(tokens, ++i);
      // A second scale factor is optional and is recognised by how it starts: scale 2 3 sets x to
      // 2 and y to 3, while scale 2 at 5 5 uses 2 for both.
      if (need(1) && (std::isdigit(static_cast<unsigned char>(tokens[i + 1][0])) || tokens[i + 1][0] == '-' ||
                      tokens[i + 1][0] == '.')) {
        sy = NumberAt(tokens, ++i);
      }
      transform = true;
    } else if (word == "rotate" && need(1)) {
      rotate = NumberAt(tokens, ++i);
      transform = true;
    } else if (word == "matrix" && need(6)) {
      VyxMatrixRecord& m = control.matrix;
      m.a = NumberAt(tokens, i + 1);
      m.b = NumberAt(tokens, i + 2);
      m.c = NumberAt(tokens, i + 3);
      m.d = NumberAt(tokens, i + 4);
      m.tx = NumberAt(tokens, i + 5);
      m.ty = NumberAt(tokens, i + 6);
      i += 6;
      control.flags |= kVyxPlaceHasMatrix;
    } else if (word == "colour" && need(8)) {
      control.cxMultiply = control.cxAdd = 0;
      // The first number lands in the top byte: 255 128 0 255 packs to 0xFF8000FF. The first four
      // make the multiplier, the last four the addend, each cut to eight bits.
      for (int k = 0; k < 4; ++k) control.cxMultiply |= (WordAt(tokens, i + 1 + k) & 0xFF) << (24 - 8 * k);
      for (int k = 0; k < 4; ++k) control.cxAdd |= (WordAt(tokens, i + 5 + k) & 0xFF) << (24 - 8 * k);
      i += 8;
      control.flags |= kVyxPlaceHasCXForm;
    } else if (word == "ratio" && need(1)) {
      control.ratio = NumberAt(tokens, ++i);
      control.flags |= kVyxPlaceHasRatio;
    } else if (word == "clipdepth" && need(1)) {
      control.clipDepth = static_cast<int32_t>(WordAt(tokens, ++i));
      control.flags |= kVyxPlaceHasClipDepth;
    } else if (word == "char" && need(1)) {
      if (!CharacterRef(tokens[++i], control.character)) return false;
      control.flags |= kVyxPlaceHasCharacter;
    } else {
      return Fail("unknown placement option \"" + tokens[i] + "\"");
    }
  }
  if (transform) {
    const float r = core::DegreesToRadians(rotate);
    VyxMatrixRecord& m = control.matrix;
    // scale 2 3 rotate 90 gives a = 0, b = 2, c = -3 and d = 0, give or take rounding. This
    // replaces what a matrix option in the same line has set.
    m.a = sx * std::cos(r);
    m.b = sx * std::sin(r);
    m.c = -sy * std::sin(r);
    m.d = sy * std::cos(r);
    m.tx = x;
    m.ty = y;
    control.flags |= kVyxPlaceHasMatrix;
  }
  return true;
}

// Turns the following lines into code: Run sees blockOpened_ and sends them to Statement until
// end. The caller must have set blockValue_, and for a clip action blockKey_, beforehand. Labels
// are dropped because they belong to one block, so two blocks may use the same label.
bool Assembler::StartBlock(BlockOwner owner) {
  blockOwner_ = owner;
  blockOpened_ = true;
  labels_.clear();
  blockStart_ = CodePosition();
  return true;
}

// Attaches the finished stream to its owner. The control of a frame or init block is added here
// rather than at the start, but no display line can come between, so its place in the frame is
// that of its opening line.
void Assembler::EndBlock() {
  switch (blockOwner_) {
    case BlockOwner::kFrame:
    case BlockOwner::kInit: {
      ControlSrc control;
      control.type = blockOwner_ == BlockOwner::kFrame ? kVyxControlAction : kVyxControlInitAction;
      control.stream = blockStart_;
      // For a frame block the value may be left over from an earlier block; EmitTimeline writes
      // the stream for that type instead.
      control.value = blockValue_;
      CurrentTimeline().frames.back().push_back(std::move(control));
      break;
    }
    case BlockOwner::kClip:
      // The last control is still the place or move that onclip checked, since nothing is added
      // while the block is open. A clip block adds no control either, so several onclip blocks may
      // follow one place.
      CurrentTimeline().frames.back().back().clipActions.push_back({blockValue_, blockKey_, blockStart_});
      break;
    case BlockOwner::kButton:
      characters_[static_cast<size_t>(openCharacter_)].conditions.push_back({blockValue_, blockStart_});
      break;
  }
}

// Handles the lines inside a shape. fill and line set the style for the outlines that follow,
// until the next such line or the next shape; rect, ellipse and poly build an outline, widen the
// bounds by it and add its fill and stroke to the mesh.
bool Assembler::ShapeStatement(const std::string& word, const std::vector<std::string>& t) {
  CharacterSrc& c = characters_[static_cast<size_t>(openCharacter_)];
  VyxOutline outline;
  if (word == "fill") {
    const std::string kind = t.size() > 1 ? Lower(t[1]) : "";
    VyxFillStyle f;
    if (kind == "none") {
      f.kind = VyxFillStyle::kNone;
    } else if (kind == "solid" && t.size() == 3) {
      f.colours[0] = WordAt(t, 2);
    } else if (kind == "linear" && t.size() == 5) {
      f.kind = VyxFillStyle::kLinear;
      f.angle = NumberAt(t, 2);
      f.colours[0] = WordAt(t, 3);
      f.colours[1] = WordAt(t, 4);
    } else if (kind == "radial" && t.size() == 4) {
      f.kind = VyxFillStyle::kRadial;
      f.colours[0] = WordAt(t, 2);
      f.colours[1] = WordAt(t, 3);
    } else if (kind == "bitmap" && t.size() == 3) {
      f.kind = VyxFillStyle::kBitmap;
      if (!CharacterRef(t[2], f.image)) return false;
      // CharacterRef lets a number through as it is, so the range is tested before the type is
      // looked up.
      if (f.image <= 0 || static_cast<size_t>(f.image) >= characters_.size() ||
          characters_[static_cast<size_t>(f.image)].type != kVyxCharacterImage) {
        return Fail("a bitmap fill needs an image");
      }
    } else {
      return Fail("fill takes none, solid COLOUR, linear DEGREES C0 C1, radial C0 C1 or bitmap IMAGE");
    }
    fill_ = f;
    return true;
  }
  if (word == "line") {
    if (t.size() == 2 && Lower(t[1]) == "none") {
      lineWidth_ = 0.0f;
    } else if (t.size() == 3) {
      lineWidth_ = NumberAt(t, 1);
      lineColour_ = WordAt(t, 2);
    } else {
      return Fail("line takes none or WIDTH COLOUR");
    }
    return true;
  }
  if (word == "rect" && t.size() == 5) {
    outline = VyxRectOutline(NumberAt(t, 1), NumberAt(t, 2), NumberAt(t, 3), NumberAt(t, 4));
  } else if (word == "ellipse" && t.size() == 5) {
    outline = VyxEllipseOutline(NumberAt(t, 1), NumberAt(t, 2), NumberAt(t, 3), NumberAt(t, 4));
  } else if (word == "poly") {
    if (!PointList(t, 1, outline) || outline.size() < 3) return Fail("poly takes three or more points X,Y");
  } else {
    return Fail("unknown shape statement \"" + word + "\"");
  }
  const float grow = lineWidth_ / 2.0f;
  for (const auto& [x, y] : outline) {
    // Bounds start as zeros, which would pull in the origin, so the first point sets them
    // outright. The placeholder batch then tells later points that they have started: for poly 0,0
    // 10,0 10,10 without a line the bounds are still zero after the first point, and without the
    // batch the second would reset them to 10,0,10,0 and lose the origin.
    const bool first = c.mesh.batches.empty() && c.bounds.left == 0 && c.bounds.right == 0 && c.bounds.top == 0 &&
                       c.bounds.bottom == 0;
    if (first) c.bounds = VyxRect{x - grow, y - grow, x + grow, y + grow};
    c.bounds.left = std::min(c.bounds.left, x - grow);
    c.bounds.top = std::min(c.bounds.top, y - grow);
    c.bounds.right = std::max(c.bounds.right, x + grow);
    c.bounds.bottom = std::max(c.bounds.bottom, y + grow);
    if (c.mesh.batches.empty()) c.mesh.batches.push_back(VyxMeshBatch{});
  }
  VyxFillOutline(outline, fill_, c.mesh);
  VyxStrokeOutline(outline, lineWidth_, lineColour_, c.mesh);
  // The placeholder batch that marked the bounds as started goes once real ones exist.
  c.mesh.batches.erase(std::remove_if(c.mesh.batches.begin(), c.mesh.batches.end(),
                                      [](const VyxMeshBatch& b) { return b.triangles.empty(); }),
                       c.mesh.batches.end());
  // When the shape still has no triangles, an empty batch goes back in so that the next outline
  // extends the bounds instead of restarting them.
  if (c.mesh.batches.empty()) c.mesh.batches.push_back(VyxMeshBatch{});
  return true;
}

// Handles the lines inside a button. An on line opens an action block while the button stays the
// open character, so EndBlock can find it and the button's remaining lines are read after end.
bool Assembler::ButtonStatement(const std::string& word, const std::vector<std::string>& t, const std::string&) {
  CharacterSrc& c = characters_[static_cast<size_t>(openCharacter_)];
  if (word == "part" && t.size() >= 3) {
    CharacterSrc::Part part{0, 0, IdentityRecord()};
    if (!NamedFlags(t[1], kButtonStateNames, part.states)) return Fail("unknown button state in \"" + t[1] + "\"");
    if (!CharacterRef(t[2], part.character)) return false;
    // A scratch control to reuse the placement options; of what they set, the part keeps the
    // matrix.
    ControlSrc placement;
    placement.matrix = IdentityRecord();
    if (!PlacementOptions(t, 3, placement)) return false;
    part.matrix = placement.matrix;
    characters_[static_cast<size_t>(openCharacter_)].parts.push_back(part);
    return true;
  }
  if (word == "hit") {
    VyxOutline outline;
    if (!PointList(t, 1, outline) || outline.size() < 3) return Fail("hit takes three or more points X,Y");
    // Vertices are stored as x, y pairs, so half their count is the index of this outline's first
    // point, and several hit outlines share one list.
    const int16_t base = static_cast<int16_t>(c.hitVertices.size() / 2);
    for (const auto& [x, y] : outline) {
      c.hitVertices.push_back(x);
      c.hitVertices.push_back(y);
    }
    // A fan from the first point: four points after an earlier outline of three give 3,4,5 and
    // 3,5,6. It covers the outline exactly if that is convex.
    for (size_t i = 1; i + 1 < outline.size(); ++i) {
      c.hitTriangles.push_back(base);
      c.hitTriangles.push_back(static_cast<int16_t>(base + i));
      c.hitTriangles.push_back(static_cast<int16_t>(base + i + 1));
    }
    return true;
  }
  if (word == "sounds" && t.size() == 5) {
    c.hasSounds = true;
    for (int i = 0; i < 4; ++i) {
      if (!CharacterRef(t[static_cast<size_t>(i + 1)], c.sounds[i])) return false;
    }
    return true;
  }
  if (word == "on" && t.size() == 2) {
    if (!NamedFlags(t[1], kButtonConditionNames, blockValue_)) return Fail("unknown button condition in \"" + t[1] + "\"");
    return StartBlock(BlockOwner::kButton);
  }
  return Fail("unknown button statement \"" + word + "\"");
}

// Handles the lines that may stand in the root's and in a sprite's timeline. Returning true with
// handled false means the word is not one of them, so the caller must look at both.
bool Assembler::TimelineStatement(const std::string& word, const std::vector<std::string>& t, const std::string&,
                                  bool& handled) {
  handled = true;
  TimelineSrc& timeline = CurrentTimeline();
  if (word == "frame") {
    timeline.frames.emplace_back();
    return true;
  }
  static const char* const kControls[] = {"label", "actions", "initactions", "place", "move", "onclip",
                                          "remove", "background", "startsound"};
  if (std::find(std::begin(kControls), std::end(kControls), word) == std::end(kControls)) {
    handled = false;
    return true;
  }
  if (timeline.frames.empty()) return Fail(word + " before any frame");
  std::vector<ControlSrc>& frame = timeline.frames.back();
  ControlSrc control;
  if (word == "actions") return StartBlock(BlockOwner::kFrame);
  if (word == "initactions") {
    int32_t sprite = 0;
    if (t.size() != 2 || !CharacterRef(t[1], sprite)) return Fail("initactions takes a sprite");
    blockValue_ = static_cast<uint32_t>(sprite);
    return StartBlock(BlockOwner::kInit);
  }
  if (word == "onclip") {
    // The handler is attached to the last control in the frame, so that has to be a placement; a
    // label or other control in between breaks the link.
    if (frame.empty() || frame.back().type != kVyxControlPlaceObject) return Fail("onclip must follow a place or move");
    if (t.size() < 2 || !NamedFlags(t[1], kClipEventNames, blockValue_)) return Fail("onclip takes its events");
    // A key is read from the exact form onclip EVENTS key CODE; otherwise it is 0.
    blockKey_ = t.size() == 4 && Lower(t[2]) == "key" ? WordAt(t, 3) : 0;
    frame.back().flags |= kVyxPlaceHasClipActions;
    return StartBlock(BlockOwner::kClip);
  }
  if (word == "label") {
    if (t.size() != 2 || !Unquote(t[1], control.label)) return Fail("label takes a quoted name");
    control.type = kVyxControlFrameLabel;
  } else if (word == "place" || word == "move") {
    control.type = kVyxControlPlaceObject;
    control.matrix = IdentityRecord();
    if (t.size() < 2) return Fail(word + " takes a depth");
    control.depth = static_cast<int32_t>(WordAt(t, 1));
    size_t options = 2;
    if (word == "place") {
      if (t.size() < 3) return Fail("place takes a depth and a character");
      if (!CharacterRef(t[2], control.character)) return false;
      control.flags |= kVyxPlaceHasCharacter;
      options = 3;
    } else {
      // A move names no character by itself; the char option can add one, and then both flags are
      // set.
      control.flags |= kVyxPlaceMove;
    }
    if (!PlacementOptions(t, options, control)) return false;
  } else if (word == "remove") {
    if (t.size() != 2) return Fail("remove takes a depth");
    control.type = kVyxControlRemoveObject;
    control.value = WordAt(t, 1);
  } else if (word == "background") {
    if (t.size() != 2) return Fail("background takes a colour");
    control.type = kVyxControlBackground;
    control.value = WordAt(t, 1);
  } else if (word == "startsound") {
    int32_t sound = 0;
    if (t.size() != 2 || !CharacterRef(t[1], sound)) return Fail("startsound takes a sound");
    control.type = kVyxControlStartSound;
    control.value = static_cast<uint32_t>(sound);
  }
  frame.push_back(std::move(control));
  return true;
}

// Sends a line outside action blocks to its owner: the open shape, button or static text first,
// then the current timeline, and last the definitions at the top level. The checks run in that
// order, so while a character is open its lines can't be mistaken for controls or definitions.
bool Assembler::DisplayStatement(const std::string& line, const std::string& lower) {
  const std::vector<std::string> t = Tokens(line);
  const std::string word = Lower(t[0]);
  if (openCharacter_ != 0) {
    const uint32_t type = characters_[static_cast<size_t>(openCharacter_)].type;
    if (word == "endshape" || word == "endbutton" || word == "endstatictext") {
      openCharacter_ = 0;
      return true;
    }
    if (type == kVyxCharacterShape) return ShapeStatement(word, t);
    if (type == kVyxCharacterButton) return ButtonStatement(word, t, line);
    if (word == "run" && t.size() >= 2) {
      CharacterSrc::Run run{};
      run.scale = 1.0f;
      // The first four colour numbers multiply and default to 1; the last four add and stay 0 from
      // the initialiser.
      run.cx[0] = run.cx[1] = run.cx[2] = run.cx[3] = 1.0f;
      size_t i = 1;
      for (; i < t.size(); ++i) {
        const std::string key = Lower(t[i]);
        if (key == "font" && i + 1 < t.size()) {
          if (!CharacterRef(t[++i], run.font)) return false;
        } else if (key == "x") {
          run.x = NumberAt(t, ++i);
        } else if (key == "y") {
          run.y = NumberAt(t, ++i);
        } else if (key == "scale") {
          run.scale = NumberAt(t, ++i);
        } else if (key == "colour") {
          for (int k = 0; k < 8; ++k) run.cx[k] = NumberAt(t, ++i);
        } else if (key == "glyphs") {
          // Takes the rest of the line, so glyphs must be the last option. 12:340 is glyph 12 with
          // an advance of 340; strtol stops at the colon for the first number.
          for (++i; i < t.size(); ++i) {
            const size_t colon = t[i].find(':');
            if (colon == std::string::npos) return Fail("a glyph is written G:ADVANCE");
            run.glyphs.push_back({static_cast<int16_t>(std::strtol(t[i].c_str(), nullptr, 0)),
                                  static_cast<int16_t>(std::strtol(t[i].c_str() + colon + 1, nullptr, 0))});
          }
        } else {
          return Fail("unknown run option \"" + t[i] + "\"");
        }
      }
      characters_[static_cast<size_t>(openCharacter_)].runs.push_back(std::move(run));
      return true;
    }
    return Fail("unknown static text statement \"" + word + "\"");
  }
  if (word == "endsprite") {
    if (timelineStack_.size() < 2) return Fail("endsprite without a sprite");
    if (CurrentTimeline().frames.empty()) return Fail("a sprite needs a frame");
    timelineStack_.pop_back();
    return true;
  }
  bool handled = false;
  if (!TimelineStatement(word, t, line, handled)) return false;
  if (handled) return true;
  // A sprite holds timeline lines alone; characters are defined outside it, before a line refers
  // to them by name.
  if (timelineStack_.size() > 1) return Fail(word + " inside a sprite");
  std::string text, second;
  if (word == "sound") {
    if (t.size() != 2 || !Unquote(t[1], text)) return Fail("sound takes a quoted name");
    if (!NewCharacter(kVyxCharacterSound, text)) return false;
    // A sound is exported under its own name without an export line.
    exports_.push_back({text, static_cast<uint32_t>(characters_.size() - 1)});
    return true;
  }
  if (word == "export") {
    int32_t index = 0;
    if (t.size() != 3 || !Unquote(t[1], text) || !CharacterRef(t[2], index)) {
      return Fail("export takes a quoted name and a character");
    }
    exports_.push_back({text, static_cast<uint32_t>(index)});
    return true;
  }
  if (word == "import") {
    if (t.size() != 4 || !Unquote(t[2], text) || !Unquote(t[3], second)) {
      return Fail("import takes a name, a quoted movie and a quoted export");
    }
    // Takes a place in the character table so that other lines can refer to it by name. Type 0
    // makes Emit write an empty slot, and the import table tells which index the slot has.
    if (!NewCharacter(0, t[1])) return false;
    importNames_.push_back({text, second});
    importCharacters_.push_back(static_cast<int32_t>(characters_.size() - 1));
    return true;
  }
  if (word == "image") {
    if (t.size() != 3 || !Unquote(t[2], text)) return Fail("image takes a name and a quoted file");
    if (!NewCharacter(kVyxCharacterImage, t[1])) return false;
    images_.push_back({static_cast<int32_t>(characters_.size() - 1), text});
    return true;
  }
  if (word == "shape" || word == "button" || word == "statictext" || word == "sprite") {
    const uint32_t type = word == "shape"    ? kVyxCharacterShape
                          : word == "button" ? kVyxCharacterButton
                          : word == "sprite" ? kVyxCharacterSprite
                                             : kVyxCharacterStaticText;
    // If NewCharacter failed it has already set the more exact message, which is kept.
    if (t.size() < 2 || !NewCharacter(type, t[1])) return error_.empty() ? Fail(word + " takes a name") : false;
    CharacterSrc& c = characters_.back();
    if (type == kVyxCharacterSprite) {
      c.timeline = static_cast<int32_t>(timelines_.size());
      timelines_.emplace_back();
      // Makes the sprite's timeline the current one until endsprite. openCharacter_ stays 0, so
      // the lines that follow reach TimelineStatement.
      timelineStack_.push_back(c.timeline);
      return t.size() == 2 ? true : Fail("sprite takes a name");
    }
    openCharacter_ = static_cast<int32_t>(characters_.size() - 1);
    // A style must not carry over from the shape before. The default fill is solid white.
    fill_ = VyxFillStyle{};
    lineWidth_ = 0.0f;
    c.textMatrix = IdentityRecord();
    for (size_t i = 2; i < t.size(); ++i) {
      const std::string key = Lower(t[i]);
      // A shape's bounds come from its outlines, so it can't state them.
      if (key == "bounds" && i + 4 < t.size() && type != kVyxCharacterShape) {
        c.bounds = VyxRect{NumberAt(t, i + 1), NumberAt(t, i + 2), NumberAt(t, i + 3), NumberAt(t, i + 4)};
        i += 4;
      } else if (key == "matrix" && i + 6 < t.size() && type == kVyxCharacterStaticText) {
        ControlSrc m;
        // The option word and its six numbers go in as a list of seven tokens, just enough for the
        // matrix option's test at i = 0: 0 + 6 < 7.
        if (!PlacementOptions({t.begin() + static_cast<std::ptrdiff_t>(i), t.begin() + static_cast<std::ptrdiff_t>(i + 7)}, 0, m)) return false;
        c.textMatrix = m.matrix;
        i += 6;
      } else {
        return Fail("unknown " + word + " option \"" + t[i] + "\"");
      }
    }
    return true;
  }
  if (word == "font") {
    if (t.size() < 3 || !Unquote(t[2], text)) return Fail("font takes a name and a quoted font name");
    if (!NewCharacter(kVyxCharacterFont, t[1])) return false;
    characters_.back().fontName = text;
    for (size_t i = 3; i < t.size(); ++i) {
      int32_t glyph = 0;
      if (!CharacterRef(t[i], glyph)) return false;
      characters_.back().glyphs.push_back(glyph);
    }
    return true;
  }
  if (word == "morph") {
    if (t.size() != 4 || !NewCharacter(kVyxCharacterMorph, t[1])) return Fail("morph takes a name and two shapes");
    CharacterSrc& c = characters_.back();
    return CharacterRef(t[2], c.start) && CharacterRef(t[3], c.end);
  }
  if (word == "text") {
    if (t.size() < 2 || !NewCharacter(kVyxCharacterEditText, t[1])) return Fail("text takes a name");
    CharacterSrc& c = characters_.back();
    bool hasFont = false;
    for (size_t i = 2; i < t.size(); ++i) {
      const std::string key = Lower(t[i]);
      const bool more = i + 1 < t.size();
      if (key == "bounds" && i + 4 < t.size()) {
        c.bounds = VyxRect{NumberAt(t, i + 1), NumberAt(t, i + 2), NumberAt(t, i + 3), NumberAt(t, i + 4)};
        i += 4;
      } else if (key == "font" && more) {
        if (!CharacterRef(t[++i], c.font)) return false;
        hasFont = true;
      } else if (key == "size" && more) {
        c.fontSize = NumberAt(t, ++i);
      } else if (key == "colour" && more) {
        c.colour = WordAt(t, ++i);
      } else if (key == "align" && more) {
        const std::string a = Lower(t[++i]);
        c.alignment = a == "left" ? 0 : a == "right" ? 1 : a == "centre" ? 2 : a == "justify" ? 3 : 99;
        if (c.alignment == 99) return Fail("align takes left, right, centre or justify");
      } else if (key == "multiline") {
        c.multiline = 1;
      } else if (key == "wordwrap") {
        c.wordWrap = 1;
      } else if (key == "var" && more && Unquote(t[i + 1], c.variable)) {
        c.hasVariable = true;
        ++i;
      } else if (key == "text" && more && Unquote(t[i + 1], c.text)) {
        c.hasText = true;
        ++i;
      } else {
        return Fail("unknown text option \"" + t[i] + "\"");
      }
    }
    return hasFont ? true : Fail("a text field needs a font");
  }
  return Fail("unknown line \"" + line + "\"" + (lower.empty() ? "" : ""));
}

// Lists the streams of a timeline by frame, then control, then clip action, which is also the
// order EmitTimeline writes them in.
void Assembler::VisitTimeline(const TimelineSrc& t, std::vector<uint32_t>& order) const {
  for (const auto& frame : t.frames) {
    for (const ControlSrc& c : frame) {
      if (c.type == kVyxControlAction || c.type == kVyxControlInitAction) order.push_back(c.stream);
      for (const auto& a : c.clipActions) order.push_back(a.stream);
    }
  }
}

// Numbers the constant items in the order the player meets their streams.
void Assembler::Renumber(std::vector<uint32_t>& order) {
  // The root's streams come first, then those of the characters by index: a button's conditions or
  // a sprite's timeline. If a sprite written first has items 0 and 1 and the root's block has item
  // 2, the root's item becomes 0 and the sprite's become 1 and 2.
  VisitTimeline(timelines_[0], order);
  for (size_t i = 1; i < characters_.size(); ++i) {
    for (const auto& [conditions, stream] : characters_[i].conditions) order.push_back(stream);
    if (characters_[i].type == kVyxCharacterSprite) VisitTimeline(timelines_[static_cast<size_t>(characters_[i].timeline)], order);
  }
  std::vector<Item> items;
  items.reserve(items_.size());
  for (uint32_t stream : order) {
    auto found = blockSlots_.find(stream);
    if (found == blockSlots_.end()) continue;
    for (uint32_t slot : found->second) {
      // The slot still holds the index into the old list, so it is read before the new index goes
      // in.
      const uint32_t old = LoadBE32(area_.data() + slot);
      StoreBE32(area_.data() + slot, static_cast<uint32_t>(items.size()));
      items.push_back(items_[old]);
    }
  }
  items_ = std::move(items);
}

namespace {

// The tail of the data block: records appended on 4-byte boundaries.
class VyxTail {
 public:
  // Refers to the caller's buffer and owns nothing. Alloc and Text may move that buffer, so a
  // reference from At is good just until the next of either; the code below therefore allocates
  // texts and lists first and takes the reference afterwards.
  explicit VyxTail(std::vector<uint8_t>& d) : d_(d) {}
  // Pads to four bytes and returns the offset of bytes set to zero, so fields that aren't assigned
  // read as 0.
  uint32_t Alloc(size_t bytes) {
    while (d_.size() % 4 != 0) d_.push_back(0);
    const uint32_t at = static_cast<uint32_t>(d_.size());
    d_.resize(d_.size() + bytes, 0);
    return at;
  }
  uint32_t Text(const std::string& text) {
    const uint32_t at = Alloc(text.size() + 1);
    std::memcpy(d_.data() + at, text.data(), text.size());
    return at;
  }
  template <typename T>
  T& At(uint32_t offset) {
    return VyxRecordAt<T>(d_.data(), offset);
  }
  void Word(uint32_t offset, uint32_t value) { StoreBE32(d_.data() + offset, value); }

 private:
  std::vector<uint8_t>& d_;
};

void StoreRect(VyxRectRecord& r, const VyxRect& v) {
  r.left = v.left;
  r.top = v.top;
  r.right = v.right;
  r.bottom = v.bottom;
}

void StoreIdentityCXForm(VyxCXFormRecord& r) {
  for (int i = 0; i < 4; ++i) {
    r.multiply[i] = 1.0f;
    r.add[i] = 0.0f;
  }
}

}  // namespace

// Writes the frame table and, frame by frame, the list of control offsets and the controls
// themselves; returns the table's offset. Code and data area are already in place in d, so the
// offsets are final and need no fixup.
uint32_t Assembler::EmitTimeline(std::vector<uint8_t>& d, const TimelineSrc& t, uint32_t) {
  VyxTail tail(d);
  const uint32_t frameTable = tail.Alloc(sizeof(VyxFrameEntry) * t.frames.size());
  for (size_t f = 0; f < t.frames.size(); ++f) {
    const auto& frame = t.frames[f];
    const uint32_t list = frame.empty() ? 0 : tail.Alloc(4 * frame.size());
    VyxFrameEntry& entry = tail.At<VyxFrameEntry>(frameTable + static_cast<uint32_t>(sizeof(VyxFrameEntry) * f));
    entry.controlCount = static_cast<uint32_t>(frame.size());
    entry.controls = list;
    for (size_t i = 0; i < frame.size(); ++i) {
      const ControlSrc& c = frame[i];
      uint32_t at = 0;
      if (c.type == kVyxControlPlaceObject) {
        // The record's space is reserved before its name and clip actions, but it is filled in
        // after them, when no further Alloc can move p.
        at = tail.Alloc(sizeof(VyxControlPlaceObjectRecord));
        const uint32_t name = c.name.empty() ? 0 : tail.Text(c.name);
        uint32_t set = 0;
        if (!c.clipActions.empty()) {
          set = tail.Alloc(sizeof(VyxEventActionSetRecord));
          const uint32_t entries = tail.Alloc(sizeof(VyxEventActionRecord) * c.clipActions.size());
          tail.At<VyxEventActionSetRecord>(set).count = static_cast<uint32_t>(c.clipActions.size());
          tail.At<VyxEventActionSetRecord>(set).entries = entries;
          for (size_t e = 0; e < c.clipActions.size(); ++e) {
            // The step of 12 must stay equal to sizeof(VyxEventActionRecord), which sized the
            // array.
            VyxEventActionRecord& r = tail.At<VyxEventActionRecord>(entries + static_cast<uint32_t>(12 * e));
            r.events = c.clipActions[e].events;
            r.keyCode = c.clipActions[e].key;
            r.stream = c.clipActions[e].stream;
          }
        }
        VyxControlPlaceObjectRecord& p = tail.At<VyxControlPlaceObjectRecord>(at);
        p.type = c.type;
        p.flags = c.flags;
        p.depth = static_cast<uint32_t>(c.depth);
        p.character = c.character;
        p.matrix = c.matrix;
        p.cxform.multiply = c.cxMultiply;
        p.cxform.add = c.cxAdd;
        p.ratio = c.ratio;
        p.name = name;
        p.clipDepth = c.clipDepth;
        p.clipActions = set;
      } else if (c.type == kVyxControlInitAction) {
        at = tail.Alloc(sizeof(VyxControlInitAction));
        tail.At<VyxControlInitAction>(at).type = c.type;
        tail.At<VyxControlInitAction>(at).sprite = c.value;
        tail.At<VyxControlInitAction>(at).stream = c.stream;
      } else {
        const uint32_t label = c.type == kVyxControlFrameLabel ? tail.Text(c.label) : 0;
        at = tail.Alloc(sizeof(VyxControlWord));
        tail.At<VyxControlWord>(at).type = c.type;
        // Actions store a stream position, a label the offset of its text, and remove, background
        // and startsound the number itself.
        tail.At<VyxControlWord>(at).value = c.type == kVyxControlAction       ? c.stream
                                            : c.type == kVyxControlFrameLabel ? label
                                                                              : c.value;
      }
      tail.Word(list + static_cast<uint32_t>(4 * i), at);
    }
  }
  return frameTable;
}

// Lays out the data block: header, root record, code, data area, then the tail of character table,
// character records, root timeline, exports and imports. Code and data area come first because
// their sizes are known here; the tail grows record by record, with a character's lists and texts
// written before the record that points at them. The root record is filled last.
void Assembler::Emit(VyxMovieOutput& out) {
  std::vector<uint8_t>& d = out.data;
  // Rounds up to a multiple of four: 101 becomes 104 and 104 stays. The entries in area_ are
  // multiples of four long, so they stay aligned in the block.
  const uint32_t areaBase = (CodePosition() + 3) & ~3u;
  d.assign(areaBase + area_.size(), 0);
  std::memcpy(d.data(), kHeaderName, sizeof kHeaderName);
  // The space from the header to codeBase_ stays zero apart from the root record, which is written
  // at the end.
  if (!code_.empty()) std::memcpy(d.data() + codeBase_, code_.data(), code_.size());
  if (!area_.empty()) std::memcpy(d.data() + areaBase, area_.data(), area_.size());
  // With areaBase 240, a field that refers to area offset 12 becomes 252. f.at already counts from
  // the start of the block.
  for (const DataFixup& f : fixups_) StoreBE32(d.data() + f.at, areaBase + f.offset);
  // These words lie in the data area itself, so both the word's place and its target move by
  // areaBase.
  for (const auto& [word, offset] : areaFixups_) StoreBE32(d.data() + areaBase + word, areaBase + offset);

  VyxTail tail(d);
  const uint32_t root = kHeaderSize;
  const uint32_t table = tail.Alloc(4 * characters_.size());
  tail.Word(table, root);
  for (size_t i = 1; i < characters_.size(); ++i) {
    const CharacterSrc& c = characters_[i];
    uint32_t at = 0;
    switch (c.type) {
      case kVyxCharacterShape: {
        at = tail.Alloc(sizeof(VyxCharacterShapeRecord));
        StoreRect(tail.At<VyxCharacterShapeRecord>(at).bounds, c.bounds);
        tail.At<VyxCharacterShapeRecord>(at).index = static_cast<uint32_t>(i);
        // The mesh leaves in a list of its own and not in the block; character ties it to the
        // record by the table index. out.shapes is added to, not cleared, so out should be fresh.
        VyxShapeMesh mesh = c.mesh;
        mesh.character = static_cast<int32_t>(i);
        out.shapes.push_back(std::move(mesh));
        break;
      }
      case kVyxCharacterEditText: {
        const uint32_t text = c.hasText ? tail.Text(c.text) : 0;
        const uint32_t variable = c.hasVariable ? tail.Text(c.variable) : 0;
        at = tail.Alloc(sizeof(VyxCharacterEditTextRecord));
        VyxCharacterEditTextRecord& e = tail.At<VyxCharacterEditTextRecord>(at);
        StoreRect(e.bounds, c.bounds);
        e.font = static_cast<uint32_t>(c.font);
        e.alignment = c.alignment;
        e.colour = c.colour;
        e.fontSize = c.fontSize;
        e.multiline = c.multiline;
        e.wordWrap = c.wordWrap;
        e.initialText = text;
        e.variable = variable;
        break;
      }
      case kVyxCharacterFont: {
        const uint32_t name = tail.Text(c.fontName);
        const uint32_t glyphs = c.glyphs.empty() ? 0 : tail.Alloc(4 * c.glyphs.size());
        for (size_t g = 0; g < c.glyphs.size(); ++g) tail.Word(glyphs + static_cast<uint32_t>(4 * g), static_cast<uint32_t>(c.glyphs[g]));
        at = tail.Alloc(sizeof(VyxCharacterFontRecord));
        tail.At<VyxCharacterFontRecord>(at).name = name;
        tail.At<VyxCharacterFontRecord>(at).glyphCount = static_cast<uint32_t>(c.glyphs.size());
        tail.At<VyxCharacterFontRecord>(at).glyphs = glyphs;
        break;
      }
      case kVyxCharacterButton: {
        const uint32_t vertices = c.hitVertices.empty() ? 0 : tail.Alloc(4 * c.hitVertices.size());
        for (size_t v = 0; v < c.hitVertices.size(); ++v) StoreBEFloat(d.data() + vertices + 4 * v, c.hitVertices[v]);
        const uint32_t triangles = c.hitTriangles.empty() ? 0 : tail.Alloc(2 * c.hitTriangles.size());
        // Indexes take two bytes each, so three of them end at 6; the next Alloc pads to 8.
        for (size_t v = 0; v < c.hitTriangles.size(); ++v) StoreBE16(d.data() + triangles + 2 * v, static_cast<uint16_t>(c.hitTriangles[v]));
        const uint32_t parts = c.parts.empty() ? 0 : tail.Alloc(sizeof(VyxButtonPartRecord) * c.parts.size());
        for (size_t p = 0; p < c.parts.size(); ++p) {
          VyxButtonPartRecord& r = tail.At<VyxButtonPartRecord>(parts + static_cast<uint32_t>(sizeof(VyxButtonPartRecord) * p));
          r.states = c.parts[p].states;
          r.character = static_cast<uint32_t>(c.parts[p].character);
          r.matrix = c.parts[p].matrix;
          // The zeros from Alloc would multiply colours down to nothing, so the part gets the
          // transform that leaves them as they are.
          StoreIdentityCXForm(r.cxform);
        }
        const uint32_t conditions = c.conditions.empty() ? 0 : tail.Alloc(8 * c.conditions.size());
        for (size_t k = 0; k < c.conditions.size(); ++k) {
          tail.Word(conditions + static_cast<uint32_t>(8 * k), c.conditions[k].first);
          tail.Word(conditions + static_cast<uint32_t>(8 * k + 4), c.conditions[k].second);
        }
        const uint32_t sounds = c.hasSounds ? tail.Alloc(16) : 0;
        for (int k = 0; c.hasSounds && k < 4; ++k) tail.Word(sounds + static_cast<uint32_t>(4 * k), static_cast<uint32_t>(c.sounds[k]));
        at = tail.Alloc(sizeof(VyxCharacterButtonRecord));
        VyxCharacterButtonRecord& b = tail.At<VyxCharacterButtonRecord>(at);
        StoreRect(b.bounds, c.bounds);
        b.hitTriangleCount = static_cast<uint32_t>(c.hitTriangles.size() / 3);
        b.hitVertexCount = static_cast<uint32_t>(c.hitVertices.size() / 2);
        b.hitVertices = vertices;
        b.hitTriangles = triangles;
        b.recordCount = static_cast<uint32_t>(c.parts.size());
        b.records = parts;
        b.conditionCount = static_cast<uint32_t>(c.conditions.size());
        b.conditions = conditions;
        b.sounds = sounds;
        break;
      }
      case kVyxCharacterSprite: {
        const TimelineSrc& t = timelines_[static_cast<size_t>(c.timeline)];
        const uint32_t frames = EmitTimeline(d, t, areaBase);
        at = tail.Alloc(sizeof(VyxCharacterSpriteRecord));
        tail.At<VyxCharacterSpriteRecord>(at).body.frameCount = static_cast<uint32_t>(t.frames.size());
        tail.At<VyxCharacterSpriteRecord>(at).body.frameTable = frames;
        break;
      }
      case kVyxCharacterSound:
      case kVyxCharacterImage:
        at = tail.Alloc(sizeof(VyxCharacterImageRecord));
        tail.At<VyxCharacterImageRecord>(at).index = static_cast<uint32_t>(i);
        break;
      case kVyxCharacterMorph:
        at = tail.Alloc(sizeof(VyxCharacterMorphRecord));
        tail.At<VyxCharacterMorphRecord>(at).start = static_cast<uint32_t>(c.start);
        tail.At<VyxCharacterMorphRecord>(at).end = static_cast<uint32_t>(c.end);
        break;
      case kVyxCharacterStaticText: {
        // The glyph lists are written first and their offsets kept, because the run records must
        // lie next to one another in a single array.
        std::vector<uint32_t> glyphLists;
        for (const auto& run : c.runs) {
          const uint32_t glyphs = run.glyphs.empty() ? 0 : tail.Alloc(4 * run.glyphs.size());
          for (size_t g = 0; g < run.glyphs.size(); ++g) {
            StoreBE16(d.data() + glyphs + 4 * g, static_cast<uint16_t>(run.glyphs[g].first));
            StoreBE16(d.data() + glyphs + 4 * g + 2, static_cast<uint16_t>(run.glyphs[g].second));
          }
          glyphLists.push_back(glyphs);
        }
        const uint32_t runs = c.runs.empty() ? 0 : tail.Alloc(sizeof(VyxTextRunRecord) * c.runs.size());
        for (size_t r = 0; r < c.runs.size(); ++r) {
          VyxTextRunRecord& rec = tail.At<VyxTextRunRecord>(runs + static_cast<uint32_t>(sizeof(VyxTextRunRecord) * r));
          rec.font = static_cast<uint32_t>(c.runs[r].font);
          for (int k = 0; k < 4; ++k) {
            rec.cxform.multiply[k] = c.runs[r].cx[k];
            rec.cxform.add[k] = c.runs[r].cx[4 + k];
          }
          rec.x = c.runs[r].x;
          rec.y = c.runs[r].y;
          rec.scale = c.runs[r].scale;
          rec.glyphCount = static_cast<uint32_t>(c.runs[r].glyphs.size());
          rec.glyphs = glyphLists[r];
        }
        at = tail.Alloc(sizeof(VyxCharacterStaticTextRecord));
        VyxCharacterStaticTextRecord& s = tail.At<VyxCharacterStaticTextRecord>(at);
        StoreRect(s.bounds, c.bounds);
        s.matrix = c.textMatrix;
        s.recordCount = static_cast<uint32_t>(c.runs.size());
        s.records = runs;
        break;
      }
      default:
        break;  // an import's slot stays empty in the file
    }
    // Sets the type in the header at the start of the record. Offset 0 is the block's own header
    // and so can stand for "no record", as for an import.
    if (at != 0) tail.At<VyxCharacterHeader>(at).type = c.type;
    tail.Word(table + static_cast<uint32_t>(4 * i), at);
  }
  const uint32_t rootFrames = EmitTimeline(d, timelines_[0], areaBase);
  const uint32_t exportTable = exports_.empty() ? 0 : tail.Alloc(sizeof(VyxExportEntry) * exports_.size());
  for (size_t e = 0; e < exports_.size(); ++e) {
    // Text may move the buffer, so the entry is looked up afterwards.
    const uint32_t name = tail.Text(exports_[e].first);
    VyxExportEntry& entry = tail.At<VyxExportEntry>(exportTable + static_cast<uint32_t>(sizeof(VyxExportEntry) * e));
    entry.name = name;
    entry.character = exports_[e].second;
  }
  const uint32_t importTable = importNames_.empty() ? 0 : tail.Alloc(sizeof(VyxImportEntry) * importNames_.size());
  for (size_t i = 0; i < importNames_.size(); ++i) {
    const uint32_t movie = tail.Text(importNames_[i].first);
    const uint32_t name = tail.Text(importNames_[i].second);
    VyxImportEntry& entry = tail.At<VyxImportEntry>(importTable + static_cast<uint32_t>(sizeof(VyxImportEntry) * i));
    entry.movie = movie;
    entry.name = name;
    entry.character = static_cast<uint32_t>(importCharacters_[i]);
  }
  // Taken after the last Alloc, so the reference holds while the fields are set. Run adds the
  // frame duration later.
  VyxMovieRoot& movie = VyxRecordAt<VyxMovieRoot>(d.data(), root);
  movie.header.type = kVyxCharacterMovie;
  movie.frameCount = static_cast<uint32_t>(timelines_[0].frames.size());
  movie.frameTable = rootFrames;
  movie.characterCount = static_cast<uint32_t>(characters_.size());
  movie.characterTable = table;
  movie.exportCount = static_cast<uint32_t>(exports_.size());
  movie.exportTable = exportTable;
  movie.importCount = static_cast<uint32_t>(importNames_.size());
  movie.importTable = importTable;
  out.images = images_;
}

// Drives the whole assembly. A line goes to DisplayStatement or, while inBlock is set, to
// Statement; the first error ends the run with its message in error. The final checks come before
// anything is written, so out is unchanged when false is returned.
bool Assembler::Run(const std::string& source, VyxMovieOutput& out, std::string& error) {
  uint32_t version = 6;
  uint32_t frameTime = 33;
  characters_.resize(1);
  characters_[0].type = kVyxCharacterMovie;
  timelines_.resize(1);
  // The code starts where it would in a movie of one frame with one action block laid
  // out table first (character table, frame table, control list, control), so a
  // stream keeps its offsets when it is moved into such a movie (the fuzz seeds do).
  codeBase_ = kHeaderSize + sizeof(VyxMovieRoot) + 4 + sizeof(VyxFrameEntry) + 4 + sizeof(VyxControlAction);
  std::istringstream in(source);
  std::string l;
  bool inBlock = false;
  auto fail = [&](const std::string& what) {
    error = "line " + std::to_string(line_) + ": " + what;
    return false;
  };
  while (std::getline(in, l)) {
    ++line_;
    // Just the first # counts: in label "a#b" one quote stands before it, an odd number, so it
    // belongs to the text and the line is kept whole.
    const size_t hash = l.find('#');
    std::string text = l;
    // A # inside quotes is text.
    if (hash != std::string::npos && std::count(l.begin(), l.begin() + static_cast<std::ptrdiff_t>(hash), '"') % 2 == 0) {
      text = l.substr(0, hash);
    }
    const std::string t = Trim(text);
    const std::string lower = Lower(t);
    if (t.empty()) continue;
    if (!inBlock) {
      if (lower.rfind("version ", 0) == 0) {
        version = static_cast<uint32_t>(std::strtoul(t.c_str() + 8, nullptr, 10));
      } else if (lower.rfind("frametime ", 0) == 0) {
        frameTime = static_cast<uint32_t>(std::strtoul(t.c_str() + 10, nullptr, 10));
      } else {
        // Cleared before the line is handled, so it tells afterwards whether this line opened a
        // block.
        blockOpened_ = false;
        if (!DisplayStatement(t, lower)) {
          error = error_;
          return false;
        }
        inBlock = blockOpened_;
      }
      continue;
    }
    if (lower == "end") {
      // Open functions and tries are refused because their sizes are still unwritten at this
      // point.
      if (!functionStack_.empty()) return fail("a function is still open");
      if (!tryStack_.empty()) return fail("a try is still open");
      Byte(kVyxOpEnd);
      for (const BranchFixup& b : branches_) {
        // Labels are complete now, so forward and backward jumps resolve alike. The distance
        // counts from the end of the operand: an operand at 100 and a label at 120 give 120 - 104
        // = 16, and a label at 80 gives -24 as two's complement.
        auto found = labels_.find(b.label);
        if (found == labels_.end()) return (error = "line " + std::to_string(b.line) + ": no label " + b.label, false);
        PatchWord(b.at, found->second - (b.at + 4));
      }
      branches_.clear();
      EndBlock();
      inBlock = false;
      continue;
    }
    if (!Statement(t)) {
      error = error_;
      return false;
    }
  }
  if (inBlock) return (error = "the last action block has no end", false);
  if (openCharacter_ != 0) return (error = "the character " + characters_[static_cast<size_t>(openCharacter_)].name + " has no end", false);
  if (timelineStack_.size() > 1) return (error = "a sprite has no endsprite", false);
  if (timelines_[0].frames.empty()) return (error = "the movie has no frame", false);
  // The version is written as one character, '0' plus the number.
  if (version > 9) return (error = "the version must be one digit", false);

  std::vector<uint32_t> order;
  // Renumber changes indexes inside area_, so it must come before Emit copies the area into the
  // block.
  Renumber(order);
  Emit(out);
  std::vector<uint8_t>& data = out.data;
  // Emit fills the block afresh, so the version mark is set after it.
  data[kVyxVersionMarkOffset] = kVyxVersionMark;
  data[kVyxVersionMarkOffset + 1] = static_cast<uint8_t>('0' + version);
  VyxRecordAt<VyxMovieRoot>(data.data(), kHeaderSize).frameDuration = frameTime;

  std::vector<uint8_t>& constants = out.constants;
  const uint32_t itemTable = sizeof(VyxConstFileHeader);
  // The item table is sized up front and the texts follow it, so a string's value is the length of
  // the file at the moment its text is added. The texts are not padded.
  constants.assign(itemTable + sizeof(VyxConstItem) * items_.size(), 0);
  VyxConstFileHeader& header = VyxRecordAt<VyxConstFileHeader>(constants.data(), 0);
  header.root = kHeaderSize;
  header.itemTable = itemTable;
  for (size_t i = 0; i < items_.size(); ++i) {
    uint32_t value = items_[i].value;
    if (items_[i].type == kVyxItemString) {
      value = static_cast<uint32_t>(constants.size());
      constants.insert(constants.end(), items_[i].text.begin(), items_[i].text.end());
      constants.push_back(0);
    }
    // Looked up after the insert, which may have moved the buffer.
    VyxConstItem& item = VyxRecordAt<VyxConstItem>(constants.data(), itemTable + static_cast<uint32_t>(sizeof(VyxConstItem) * i));
    item.type = items_[i].type;
    item.value = value;
  }
  return true;
}
}  // namespace

// Makes a new Assembler for each call, because Run leaves its state behind.
bool AssembleVyx(const std::string& source, VyxMovieOutput& out, std::string& error) {
  Assembler assembler;
  return assembler.Run(source, out, error);
}

// For callers that need no shapes or images. data and constants are replaced on success and left
// alone on failure.
bool AssembleVyx(const std::string& source, std::vector<uint8_t>& data, std::vector<uint8_t>& constants,
                 std::string& error) {
  VyxMovieOutput out;
  if (!AssembleVyx(source, out, error)) return false;
  data = std::move(out.data);
  constants = std::move(out.constants);
  return true;
}

}  // namespace kestrel::tools
