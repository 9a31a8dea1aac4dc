#include "tools/writers/VyxWriter.h"

#include <bit>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <map>
#include <sstream>

#include "platform/arena/ByteSwap.h"

namespace kestrel::tools {

namespace {

struct OpcodeName {
  const char* name;
  uint8_t code;
};

// The opcodes written by name alone (no operands).
constexpr OpcodeName kPlainOpcodes[] = {
    {"end", 0x00}, {"nextframe", 0x04}, {"prevframe", 0x05}, {"play", 0x06}, {"stop", 0x07},
    {"togglequality", 0x08}, {"stopsounds", 0x09}, {"add", 0x0A}, {"subtract", 0x0B}, {"multiply", 0x0C},
    {"divide", 0x0D}, {"equals", 0x0E}, {"lessthan", 0x0F}, {"and", 0x10}, {"or", 0x11}, {"not", 0x12},
    {"stringequals", 0x13}, {"stringlength", 0x14}, {"substring", 0x15}, {"pop", 0x17}, {"tointeger", 0x18},
    {"getvariable", 0x1C}, {"setvariable", 0x1D}, {"settarget2", 0x20}, {"stringadd", 0x21},
    {"getproperty", 0x22}, {"setproperty", 0x23}, {"clonesprite", 0x24}, {"removesprite", 0x25},
    {"trace", 0x26}, {"startdragmovie", 0x27}, {"stopdragmovie", 0x28}, {"stringlessthan", 0x29},
    {"throw", 0x2A}, {"castop", 0x2B}, {"implementsop", 0x2C}, {"random", 0x30}, {"mblength", 0x31},
    {"chartoascii", 0x32}, {"asciitochar", 0x33}, {"gettimer", 0x34}, {"mbsubstring", 0x35},
    {"mbchartoascii", 0x36}, {"mbasciitochar", 0x37}, {"delete", 0x3A}, {"delete2", 0x3B},
    {"definelocal", 0x3C}, {"callfunction", 0x3D}, {"return", 0x3E}, {"modulo", 0x3F}, {"newobject", 0x40},
    {"definelocal2", 0x41}, {"initarray", 0x42}, {"initobject", 0x43}, {"typeof", 0x44}, {"targetpath", 0x45},
    {"enumerate", 0x46}, {"add2", 0x47}, {"lessthan2", 0x48}, {"equals2", 0x49}, {"tonumber", 0x4A},
    {"tostring", 0x4B}, {"pushduplicate", 0x4C}, {"stackswap", 0x4D}, {"getmember", 0x4E},
    {"setmember", 0x4F}, {"increment", 0x50}, {"decrement", 0x51}, {"callmethod", 0x52}, {"newmethod", 0x53},
    {"instanceof", 0x54}, {"enumerate2", 0x55}, {"pushthis", 0x56}, {"pushglobal", 0x58}, {"push0", 0x59},
    {"push1", 0x5A}, {"callfuncandpop", 0x5B}, {"callfuncsetvar", 0x5C}, {"callmethodpop", 0x5D},
    {"callmethodsetvar", 0x5E}, {"bitand", 0x60}, {"bitor", 0x61}, {"bitxor", 0x62}, {"bitlshift", 0x63},
    {"bitrshift", 0x64}, {"biturshift", 0x65}, {"strictequals", 0x66}, {"greater", 0x67}, {"extends", 0x69},
    {"pushthisvariable", 0x70}, {"pushglobalvariable", 0x71}, {"pushzerosetvar", 0x72}, {"pushtrue", 0x73},
    {"pushfalse", 0x74}, {"pushnull", 0x75}, {"pushundefined", 0x76}, {"waitforframe", 0x8A},
    {"geturl2", 0x9A}, {"callframe", 0x9E}};

constexpr uint32_t kHeaderSize = 16;
constexpr uint32_t kRootRecordSize = 8 + 0x34;
constexpr uint32_t kConstantsHeader = 32;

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
  void PatchWord(uint32_t codeAt, uint32_t w) { StoreBE32(code_.data() + (codeAt - codeBase_), w); }
  void DataWordRef(uint32_t offset) {
    fixups_.push_back({CodePosition(), offset});
    Word(0);
  }
  uint32_t DataText(const std::string& text);
  uint32_t DataWords(const std::vector<uint32_t>& words, std::vector<std::pair<size_t, uint32_t>> textRefs = {});
  uint32_t AddItem(const std::string& token);
  bool Statement(const std::string& line);
  bool ItemList(uint8_t opcode, const std::string& rest);
  bool FunctionStart(bool two, const std::string& rest);

  std::vector<uint8_t> code_;
  uint32_t codeBase_ = 0;
  std::vector<uint8_t> area_;  // item arrays, texts and parameter lists
  std::vector<DataFixup> fixups_;
  std::vector<std::pair<uint32_t, uint32_t>> areaFixups_;  // area word -> area offset
  std::vector<BranchFixup> branches_;
  std::map<std::string, uint32_t> labels_;
  std::vector<Item> items_;
  std::vector<uint32_t> functionStack_;  // body-size positions of open functions
  std::vector<std::vector<uint32_t>> frames_;  // stream starts per frame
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
    item = {1, 0, text};
  } else if (token == "true" || token == "false") {
    item = {5, token == "true" ? 1u : 0u, {}};
  } else if (token == "undefined") {
    item = {3, 0, {}};
  } else if (token.size() > 1 && (token[0] == 'r' || token[0] == 'c') && std::isdigit(static_cast<unsigned char>(token[1]))) {
    item = {token[0] == 'r' ? 4u : 8u, static_cast<uint32_t>(std::strtoul(token.c_str() + 1, nullptr, 10)), {}};
  } else if (token.find_first_of(".eE") != std::string::npos && token.find("0x") == std::string::npos) {
    item = {6, std::bit_cast<uint32_t>(std::strtof(token.c_str(), nullptr)), {}};
  } else {
    item = {7, static_cast<uint32_t>(static_cast<int32_t>(std::strtol(token.c_str(), nullptr, 0))), {}};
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
  Byte(two ? 0x8E : 0x9B);
  Align();
  if (name.empty()) {
    Word(0);
  } else {
    DataWordRef(DataText(name));
  }
  Word(count);
  if (two) Word((0u << 16) | (flags & 0xffff));
  if (count == 0) {
    Word(0);
  } else {
    DataWordRef(DataWords(words, refs));
  }
  functionStack_.push_back(CodePosition());
  Word(0);  // body size
  Word(0x98765432);
  Word(0x12345678);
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
  if (word == "push") return ItemList(0x96, rest);
  if (word == "constants") return ItemList(0x88, rest);
  if (word == "storeregister") {
    Byte(0x87);
    Align();
    Word(static_cast<uint32_t>(std::strtoul(rest.c_str(), nullptr, 0)));
    return true;
  }
  if (word == "branchalways" || word == "branchiftrue" || word == "branchiffalse") {
    Byte(word == "branchalways" ? 0x99 : word == "branchiftrue" ? 0x9D : 0xB8);
    Align();
    branches_.push_back({CodePosition(), rest, line_});
    Word(0);
    return true;
  }
  if (word == "geturl") {
    std::vector<std::string> tokens = Tokens(rest);
    std::string url, target;
    if (tokens.size() != 2 || !Unquote(tokens[0], url) || !Unquote(tokens[1], target)) {
      return Fail("geturl takes two quoted texts");
    }
    Byte(0x83);
    Align();
    DataWordRef(DataText(url));
    DataWordRef(DataText(target));
    return true;
  }
  if (word == "function" || word == "function2") return FunctionStart(word == "function2", rest);
  if (word == "endfunction") {
    if (functionStack_.empty()) return Fail("endfunction without a function");
    const uint32_t at = functionStack_.back();
    functionStack_.pop_back();
    PatchWord(at, CodePosition() - (at + 12));
    return true;
  }
  if (word == "raw") {
    for (const std::string& token : Tokens(rest)) Byte(static_cast<uint8_t>(std::strtoul(token.c_str(), nullptr, 0)));
    return true;
  }
  if (word == "op") {
    Byte(static_cast<uint8_t>(std::strtoul(rest.c_str(), nullptr, 0)));
    return true;
  }
  for (const OpcodeName& op : kPlainOpcodes) {
    if (word == op.name) {
      if (!rest.empty()) return Fail(word + " takes no operands");
      Byte(op.code);
      return true;
    }
  }
  return Fail("unknown statement \"" + word + "\"");
}

bool Assembler::Run(const std::string& source, std::vector<uint8_t>& data, std::vector<uint8_t>& constants,
                    std::string& error) {
  uint32_t version = 6;
  uint32_t frameTime = 33;
  // First pass: how many frames and blocks, for the size of the tables before the code.
  uint32_t frameCount = 0, blockCount = 0;
  {
    std::istringstream in(source);
    std::string l;
    while (std::getline(in, l)) {
      const std::string t = Lower(Trim(l.substr(0, l.find('#'))));
      if (t == "frame") ++frameCount;
      if (t == "actions") ++blockCount;
    }
  }
  if (frameCount == 0) {
    error = "the movie has no frame";
    return false;
  }
  const uint32_t root = kHeaderSize;
  const uint32_t characterTable = root + kRootRecordSize;
  const uint32_t frameTable = characterTable + 4;
  const uint32_t controlArrays = frameTable + 8 * frameCount;
  const uint32_t controls = controlArrays + 4 * blockCount;
  codeBase_ = controls + 8 * blockCount;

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
      } else {
        return (error = "line " + std::to_string(line_) + ": unknown line \"" + t + "\"", false);
      }
      continue;
    }
    if (lower == "end") {
      if (!functionStack_.empty()) return (error = "line " + std::to_string(line_) + ": a function is still open", false);
      Byte(0x00);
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
  std::memcpy(data.data(), "KVYXMOVI", 8);
  data[8] = ':';
  data[9] = static_cast<uint8_t>('0' + version);
  if (!code_.empty()) std::memcpy(data.data() + codeBase_, code_.data(), code_.size());
  if (!area_.empty()) std::memcpy(data.data() + areaBase, area_.data(), area_.size());
  for (const DataFixup& f : fixups_) StoreBE32(data.data() + f.at, areaBase + f.offset);
  for (const auto& [word, offset] : areaFixups_) StoreBE32(data.data() + areaBase + word, areaBase + offset);
  uint8_t* r = data.data() + root;
  StoreBE32(r, 9);
  StoreBE32(r + 8 + 0x00, frameCount);
  StoreBE32(r + 8 + 0x04, frameTable);
  StoreBE32(r + 8 + 0x0C, 1);
  StoreBE32(r + 8 + 0x10, characterTable);
  StoreBE32(r + 8 + 0x1C, frameTime);
  StoreBE32(data.data() + characterTable, root);
  uint32_t block = 0;
  for (uint32_t f = 0; f < frameCount; ++f) {
    const auto& streams = frames_[f];
    StoreBE32(data.data() + frameTable + 8 * f, static_cast<uint32_t>(streams.size()));
    StoreBE32(data.data() + frameTable + 8 * f + 4, streams.empty() ? 0 : controlArrays + 4 * block);
    for (uint32_t stream : streams) {
      const uint32_t control = controls + 8 * block;
      StoreBE32(data.data() + controlArrays + 4 * block, control);
      StoreBE32(data.data() + control, 1);
      StoreBE32(data.data() + control + 4, stream);
      ++block;
    }
  }

  constants.assign(kConstantsHeader + 8 * items_.size(), 0);
  StoreBE32(constants.data() + 20, root);
  StoreBE32(constants.data() + 28, kConstantsHeader);
  for (size_t i = 0; i < items_.size(); ++i) {
    uint8_t* item = constants.data() + kConstantsHeader + 8 * i;
    StoreBE32(item, items_[i].type);
    uint32_t value = items_[i].value;
    if (items_[i].type == 1) {
      value = static_cast<uint32_t>(constants.size());
      constants.insert(constants.end(), items_[i].text.begin(), items_[i].text.end());
      constants.push_back(0);
      item = constants.data() + kConstantsHeader + 8 * i;
    }
    StoreBE32(item + 4, value);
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
