#include "tools/writers/VyxWriter.h"

#include <bit>
#include <cctype>
#include <cstdlib>
#include <cstddef>
#include <cstring>
#include <algorithm>
#include <map>
#include <sstream>

#include "platform/arena/ByteSwap.h"
#include "vui/VyxMovieFormat.h"
#include "vui/VyxOpcodes.h"

namespace kestrel::tools {

namespace {

// The data block starts with a 16-byte header: a name and the version mark.
constexpr uint32_t kHeaderSize = 16;
constexpr char kHeaderName[8] = {'K', 'V', 'Y', 'X', 'M', 'O', 'V', 'I'};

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

class Assembler {
 public:
  bool Run(const std::string& source, std::vector<uint8_t>& data, std::vector<uint8_t>& constants, std::string& error);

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
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&record);
    code_.insert(code_.end(), bytes, bytes + sizeof record);
  }
  void PatchWord(uint32_t codeAt, uint32_t w) { StoreBE32(code_.data() + (codeAt - codeBase_), w); }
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
  std::vector<std::vector<uint32_t>> frames_;  // stream starts per frame
  // The export table: names and character indexes; sound characters follow the root.
  std::vector<std::pair<std::string, uint32_t>> exports_;
  uint32_t soundCount_ = 0;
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
  std::vector<std::string> out;
  std::string current;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      current += c;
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
  return token.find_first_of(".eE") != std::string::npos && token.find("0x") == std::string::npos;
}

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

uint32_t Assembler::DataText(const std::string& text) {
  const uint32_t at = static_cast<uint32_t>(area_.size());
  area_.insert(area_.end(), text.begin(), text.end());
  area_.push_back(0);
  while (area_.size() % 4 != 0) area_.push_back(0);
  return at;
}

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

bool Assembler::ItemList(uint8_t opcode, const std::string& rest) {
  std::vector<uint32_t> indexes;
  for (const std::string& token : Tokens(rest)) indexes.push_back(AddItem(token));
  Byte(opcode);
  Align();
  Word(static_cast<uint32_t>(indexes.size()));
  if (indexes.empty()) {
    Word(0);
  } else {
    DataWordRef(DataWords(indexes));
  }
  return true;
}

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
    if (two && param.size() > 1 && param[0] == 'r' && param.find(':') != std::string::npos) {
      reg = static_cast<uint32_t>(std::strtoul(param.c_str() + 1, nullptr, 10));
      param = param.substr(param.find(':') + 1);
    }
    if (two) words.push_back(reg);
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
  const int next = word == "catch" ? 1 : word == "finally" ? 2 : 3;
  if (next <= open.block) return Fail(word + " out of order");
  if ((next == 1 && !(open.flags & kVyxTryCatch)) || (next == 2 && !(open.flags & kVyxTryFinally))) {
    return Fail(word + " that the try did not announce");
  }
  const uint32_t sizeField = open.record + static_cast<uint32_t>(open.block == 0   ? offsetof(VyxTryRecord, trySize)
                                                                 : open.block == 1 ? offsetof(VyxTryRecord, catchSize)
                                                                                   : offsetof(VyxTryRecord, finallySize));
  PatchWord(sizeField, CodePosition() - open.blockStart);
  open.block = next;
  open.blockStart = CodePosition();
  if (next == 3) tryStack_.pop_back();
  return true;
}

bool Assembler::Statement(const std::string& raw) {
  const std::string line = Trim(raw);
  if (line.empty()) return true;
  if (line.back() == ':' && line.find(' ') == std::string::npos) {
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
    PatchWord(open.bodySizeField, CodePosition() - open.bodyStart);
    return true;
  }
  if (word == "try") return TryStart(rest);
  if ((word == "catch" || word == "finally" || word == "endtry") && rest.empty()) return TryBlock(word);
  if (word == "raw") {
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

bool Assembler::Run(const std::string& source, std::vector<uint8_t>& data, std::vector<uint8_t>& constants,
                    std::string& error) {
  uint32_t version = 6;
  uint32_t frameTime = 33;
  // First pass: how many frames and blocks, for the size of the tables before the code.
  uint32_t frameCount = 0, blockCount = 0, soundCount = 0;
  {
    std::istringstream in(source);
    std::string l;
    while (std::getline(in, l)) {
      const std::string t = Lower(Trim(l.substr(0, l.find('#'))));
      if (t == "frame") ++frameCount;
      if (t == "actions") ++blockCount;
      if (t.rfind("sound ", 0) == 0) ++soundCount;
    }
  }
  if (frameCount == 0) {
    error = "the movie has no frame";
    return false;
  }
  // The layout: header, root record, character table (the root alone), frame table,
  // each frame's control list, the action controls, the code, then the data area.
  const uint32_t root = kHeaderSize;
  const uint32_t characterTable = root + sizeof(VyxMovieRoot);
  const uint32_t frameTable = characterTable + 4 * (1 + soundCount);
  const uint32_t controlArrays = frameTable + sizeof(VyxFrameEntry) * frameCount;
  const uint32_t controls = controlArrays + 4 * blockCount;
  codeBase_ = controls + sizeof(VyxControlAction) * blockCount;

  std::istringstream in(source);
  std::string l;
  bool inBlock = false;
  while (std::getline(in, l)) {
    ++line_;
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
      if (lower == "frame") {
        frames_.emplace_back();
      } else if (lower == "actions") {
        if (frames_.empty()) return (error = "line " + std::to_string(line_) + ": actions before any frame", false);
        inBlock = true;
        labels_.clear();
        frames_.back().push_back(CodePosition());
      } else if (lower.rfind("version ", 0) == 0) {
        version = static_cast<uint32_t>(std::strtoul(t.c_str() + 8, nullptr, 10));
      } else if (lower.rfind("frametime ", 0) == 0) {
        frameTime = static_cast<uint32_t>(std::strtoul(t.c_str() + 10, nullptr, 10));
      } else if (lower.rfind("sound ", 0) == 0) {
        std::string name;
        if (!Unquote(Trim(t.substr(6)), name)) return (error = "line " + std::to_string(line_) + ": sound takes a quoted name", false);
        exports_.push_back({name, ++soundCount_});
      } else if (lower.rfind("export ", 0) == 0) {
        const std::string rest = Trim(t.substr(7));
        const size_t close = rest.rfind('"');
        std::string name;
        if (close == std::string::npos || !Unquote(rest.substr(0, close + 1), name)) {
          return (error = "line " + std::to_string(line_) + ": export takes a quoted name and a character", false);
        }
        exports_.push_back({name, static_cast<uint32_t>(std::strtoul(rest.c_str() + close + 1, nullptr, 10))});
      } else {
        return (error = "line " + std::to_string(line_) + ": unknown line \"" + t + "\"", false);
      }
      continue;
    }
    if (lower == "end") {
      if (!functionStack_.empty()) return (error = "line " + std::to_string(line_) + ": a function is still open", false);
      if (!tryStack_.empty()) return (error = "line " + std::to_string(line_) + ": a try is still open", false);
      Byte(kVyxOpEnd);
      for (const BranchFixup& b : branches_) {
        auto found = labels_.find(b.label);
        if (found == labels_.end()) return (error = "line " + std::to_string(b.line) + ": no label " + b.label, false);
        PatchWord(b.at, found->second - (b.at + 4));
      }
      branches_.clear();
      inBlock = false;
      continue;
    }
    if (!Statement(t)) {
      error = error_;
      return false;
    }
  }
  if (inBlock) return (error = "the last action block has no end", false);
  if (version > 9) return (error = "the version must be one digit", false);

  const uint32_t areaBase = (CodePosition() + 3) & ~3u;
  data.assign(areaBase + area_.size(), 0);
  std::memcpy(data.data(), kHeaderName, sizeof kHeaderName);
  data[kVyxVersionMarkOffset] = kVyxVersionMark;
  data[kVyxVersionMarkOffset + 1] = static_cast<uint8_t>('0' + version);
  if (!code_.empty()) std::memcpy(data.data() + codeBase_, code_.data(), code_.size());
  if (!area_.empty()) std::memcpy(data.data() + areaBase, area_.data(), area_.size());
  for (const DataFixup& f : fixups_) StoreBE32(data.data() + f.at, areaBase + f.offset);
  for (const auto& [word, offset] : areaFixups_) StoreBE32(data.data() + areaBase + word, areaBase + offset);
  // Sound characters, then the export table, then its names, after the data area.
  while (data.size() % 4 != 0) data.push_back(0);
  for (uint32_t i = 1; i <= soundCount_; ++i) {
    const uint32_t at = static_cast<uint32_t>(data.size());
    data.resize(at + sizeof(VyxCharacterSound), 0);
    VyxCharacterSound& sound = VyxRecordAt<VyxCharacterSound>(data.data(), at);
    sound.header.type = kVyxCharacterSound;
    sound.index = i;
    StoreBE32(data.data() + characterTable + 4 * i, at);
  }
  const uint32_t exportTable = static_cast<uint32_t>(data.size());
  data.resize(exportTable + sizeof(VyxExportEntry) * exports_.size(), 0);
  for (size_t e = 0; e < exports_.size(); ++e) {
    const uint32_t name = static_cast<uint32_t>(data.size());
    data.insert(data.end(), exports_[e].first.begin(), exports_[e].first.end());
    data.push_back(0);
    while (data.size() % 4 != 0) data.push_back(0);
    VyxExportEntry& entry = VyxRecordAt<VyxExportEntry>(data.data(), exportTable + static_cast<uint32_t>(sizeof(VyxExportEntry) * e));
    entry.name = name;
    entry.character = exports_[e].second;
  }
  VyxMovieRoot& movie = VyxRecordAt<VyxMovieRoot>(data.data(), root);
  movie.exportCount = static_cast<uint32_t>(exports_.size());
  movie.exportTable = exports_.empty() ? 0 : exportTable;
  movie.header.type = kVyxCharacterMovie;
  movie.frameCount = frameCount;
  movie.frameTable = frameTable;
  movie.characterCount = 1 + soundCount_;
  movie.characterTable = characterTable;
  movie.frameDuration = frameTime;
  StoreBE32(data.data() + characterTable, root);
  uint32_t block = 0;
  for (uint32_t f = 0; f < frameCount; ++f) {
    const auto& streams = frames_[f];
    VyxFrameEntry& frame = VyxRecordAt<VyxFrameEntry>(data.data(), frameTable + sizeof(VyxFrameEntry) * f);
    frame.controlCount = static_cast<uint32_t>(streams.size());
    frame.controls = streams.empty() ? 0 : controlArrays + 4 * block;
    for (uint32_t stream : streams) {
      const uint32_t at = controls + static_cast<uint32_t>(sizeof(VyxControlAction)) * block;
      StoreBE32(data.data() + controlArrays + 4 * block, at);
      VyxControlAction& control = VyxRecordAt<VyxControlAction>(data.data(), at);
      control.type = kVyxControlAction;
      control.stream = stream;
      ++block;
    }
  }

  const uint32_t itemTable = sizeof(VyxConstFileHeader);
  constants.assign(itemTable + sizeof(VyxConstItem) * items_.size(), 0);
  VyxConstFileHeader& header = VyxRecordAt<VyxConstFileHeader>(constants.data(), 0);
  header.root = root;
  header.itemTable = itemTable;
  for (size_t i = 0; i < items_.size(); ++i) {
    uint32_t value = items_[i].value;
    if (items_[i].type == kVyxItemString) {
      value = static_cast<uint32_t>(constants.size());
      constants.insert(constants.end(), items_[i].text.begin(), items_[i].text.end());
      constants.push_back(0);
    }
    VyxConstItem& item = VyxRecordAt<VyxConstItem>(constants.data(), itemTable + static_cast<uint32_t>(sizeof(VyxConstItem) * i));
    item.type = items_[i].type;
    item.value = value;
  }
  return true;
}

}  // namespace

bool AssembleVyx(const std::string& source, std::vector<uint8_t>& data, std::vector<uint8_t>& constants,
                 std::string& error) {
  Assembler assembler;
  return assembler.Run(source, data, constants, error);
}

}  // namespace kestrel::tools
