// The model source's "model" directive (the 224-byte model record) and its draw
// program encoder ("pcode" and DrawProgramBytes).

#include <bit>
#include <cstdlib>
#include <map>

#include "tools/writers/ModelDirectives.h"
#include "tools/writers/ModelWriter.h"

namespace kestrel::tools {

namespace {

// Overwrites four bytes in place, high byte first, so the record must already reach offset + 4.
// Put(record, 200, 1) leaves bytes 200 to 202 zero and sets byte 203 to 1.
void Put(std::vector<uint8_t>& record, uint32_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) record[offset + i] = static_cast<uint8_t>(value >> (8 * (3 - i)));
}

void PutFloat(std::vector<uint8_t>& record, uint32_t offset, float value) {
  Put(record, offset, std::bit_cast<uint32_t>(value));
}

// "a,b,c" as exactly `count` floats.
bool Floats(const std::string& text, size_t count, std::vector<float>& out) {
  out.clear();
  size_t at = 0;
  // Running while `at` equals the size gives the text after a final comma its own round, where the
  // empty item is refused: "1,2," fails instead of counting as two. An empty text fails the same
  // way. After the last real item `at` is size + 1 and the loop ends.
  while (at <= text.size()) {
    const size_t comma = std::min(text.find(',', at), text.size());
    const std::string item = text.substr(at, comma - at);
    char* end = nullptr;
    const float value = std::strtof(item.c_str(), &end);
    if (item.empty() || *end != 0) return false;
    out.push_back(value);
    at = comma + 1;
  }
  return out.size() == count;
}

// Keys naming a pointer word of the record, with its offset.
const std::map<std::string, uint32_t>& PointerKeys() {
  // The offsets here and in NumberKeys must stay clear of each other, of the matrix at 12 to 75
  // and of the sphere at 140 to 155. None may exceed 220, the last whole word of the 224-byte
  // record.
  static const std::map<std::string, uint32_t> keys = {
      {"variables", 0}, {"children", 164}, {"own", 168},     {"product", 172},   {"next", 176},
      {"names", 184},    {"textures", 188}, {"parts", 196},   {"prims", 204},   {"values", 208},
  };
  return keys;
}

// Keys naming a number word of the record, with its offset.
const std::map<std::string, uint32_t>& NumberKeys() {
  static const std::map<std::string, uint32_t> keys = {
      {"varcount", 4}, {"partcount", 156}, {"namecount", 180}, {"variation", 192}, {"enable", 200}, {"frame", 220},
  };
  return keys;
}

// Numbers and floats go straight into the record. Pointers are only collected by offset, because
// their relocations need the record's place in the section, which is known after all options are
// read. A repeated number key keeps its last value.
bool RecordKey(const std::string& key, const std::string& value, std::vector<uint8_t>& record,
               std::map<uint32_t, std::string>& pointers, std::string& why) {
  long long number = 0;
  std::vector<float> floats;
  if (const auto p = PointerKeys().find(key); p != PointerKeys().end()) {
    // A null adds no entry, so the word stays zero and gets no relocation.
    if (value != "-" && value != "0") pointers[p->second] = value;
  } else if (const auto n = NumberKeys().find(key); n != NumberKeys().end()) {
    if (!ParseNumber(value, number)) return why = "model: " + key + " takes a number", false;
    Put(record, n->second, static_cast<uint32_t>(number));
  } else if (key == "sphere") {
    if (!Floats(value, 4, floats)) return why = "model: sphere=X,Y,Z,RADIUS", false;
    // The four values fill offsets 140, 144, 148 and 152.
    for (int i = 0; i < 4; ++i) PutFloat(record, 140 + 4 * i, floats[i]);
  } else if (key == "matrix") {
    if (!Floats(value, 16, floats)) return why = "model: matrix takes 16 floats, row by row", false;
    // Row by row means that the value at row 1, column 2 (counted from 0) has index 6 and goes to
    // offset 36.
    for (int i = 0; i < 16; ++i) PutFloat(record, 12 + 4 * i, floats[i]);
  } else {
    return why = "model: unknown key " + key, false;
  }
  return true;
}

}  // namespace

// Builds the record aside with its defaults, lets the options overwrite them, and touches the
// section only once the whole line is accepted.
bool ModelRecordDirective(std::istringstream& in, ModelParse& parse, std::string& why) {
  std::string name, option;
  if (!(in >> name)) return why = "expected: model NAME KEY=VALUE...", false;
  std::vector<uint8_t> record(224, 0);
  // The diagonal entries lie five floats apart, at offsets 12, 32, 52 and 72. A matrix option
  // replaces all sixteen values.
  for (int i = 0; i < 4; ++i) PutFloat(record, 12 + 20 * i, 1.0f);  // identity matrix
  Put(record, 200, 1);                                             // drawn
  std::map<uint32_t, std::string> pointers;
  while (in >> option) {
    // Splits at the first '=', so a value may contain further ones.
    const size_t equals = option.find('=');
    if (equals == std::string::npos) return why = "model: options are KEY=VALUE", false;
    if (!RecordKey(option.substr(0, equals), option.substr(equals + 1), record, pointers, why)) return false;
  }
  std::vector<uint8_t>& data = parse.Data();
  while (data.size() % 4 != 0) data.push_back(0);
  // Taken after the padding: both the symbol and the relocations below count from this offset.
  const auto start = static_cast<uint32_t>(data.size());
  parse.model.symbols.push_back({name, "Model", parse.CurrentSection(), start, 224, 1});
  data.insert(data.end(), record.begin(), record.end());
  // Runs after the record is in the section, since RelocateAt expects the word to exist. With the
  // record at 64, "children" (164) is relocated at 228. The map yields the offsets in ascending
  // order.
  for (const auto& [offset, target] : pointers) {
    const size_t plus = target.rfind('+');
    long long addend = 0;
    // Follows the same NAME+N rule as ParseReference: without a number after the last '+', the
    // whole target is the symbol name.
    const bool hasAddend = plus != std::string::npos && plus > 0 && ParseNumber(target.substr(plus + 1), addend);
    parse.RelocateAt(start + offset, hasAddend ? target.substr(0, plus) : target, static_cast<uint32_t>(addend));
  }
  return true;
}

namespace {

// "A:B" pairs as (8-bit, 8-bit) or (16-bit, 8-bit) operands, then the list's end.
bool PairList(std::istringstream& in, std::vector<uint8_t>& out, bool wideCount, std::string& why) {
  // Reads pairs up to the end of the entry, so none at all is allowed. "upload 0:3 1:4" encodes as
  // 03 00 03 01 04 FF 00, and "reserve 256:2" as 05 01 00 02 00 00 00.
  std::string word;
  while (in >> word) {
    const size_t colon = word.find(':');
    long long a = 0, b = 0;
    if (colon == std::string::npos || !ParseNumber(word.substr(0, colon), a) || !ParseNumber(word.substr(colon + 1), b))
      return why = "pcode: operands are A:B", false;
    PutBigEndian(out, static_cast<uint32_t>(a), wideCount ? 2 : 1);
    out.push_back(static_cast<uint8_t>(b));
  }
  // The end mark is as long as one more pair of its kind, with 0 or FF standing where A would be.
  if (wideCount) PutBigEndian(out, 0, 3);  // a 16-bit 0 and one further byte
  else PutBigEndian(out, 0xFF00, 2);       // 0xFF and one further byte
  return true;
}

// Takes the next word of the entry and keeps the low `bytes` bytes of its value, high byte first.
bool NumberOperand(std::istringstream& in, std::vector<uint8_t>& out, int bytes, std::string& why) {
  std::string word;
  long long value = 0;
  if (!(in >> word) || !ParseNumber(word, value)) return why = "pcode: number expected", false;
  PutBigEndian(out, static_cast<uint32_t>(value), bytes);
  return true;
}

// One entry. A display-list entry whose address is a symbol leaves it in `symbol`
// with the address bytes still to be written by the caller.
bool EncodeEntry(std::istringstream& in, std::vector<uint8_t>& out, std::string* symbol, std::string& why) {
  // Each branch writes the opcode byte first and then its operands, using the comma operator to
  // return the operands' result. After a failure `out` may therefore end in a partial entry.
  std::string kind;
  if (!(in >> kind)) return why = "pcode: entry expected", false;
  if (kind == "end") return out.push_back(0), true;
  if (kind == "nop") return out.push_back(1), true;
  // The && keeps the operands in order and stops after a bad first one. "variation 2 16" gives 02
  // 02 00 00 00 10.
  if (kind == "variation") return out.push_back(2), NumberOperand(in, out, 1, why) && NumberOperand(in, out, 4, why);
  if (kind == "upload") return out.push_back(3), PairList(in, out, false, why);
  if (kind == "bind") return out.push_back(4), NumberOperand(in, out, 1, why);
  if (kind == "reserve") return out.push_back(5), PairList(in, out, true, why);
  if (kind == "reservevar") return out.push_back(6), PairList(in, out, false, why);
  if (kind == "index8") return out.push_back(8), NumberOperand(in, out, 1, why);
  if (kind == "displaylist") {
    out.push_back(7);
    std::string address;
    long long value = 0;
    if (!(in >> address)) return why = "pcode: displaylist ADDRESS SIZE", false;
    // A numeric address is tried first, so only text that is not a number is treated as a symbol.
    if (ParseNumber(address, value)) PutBigEndian(out, static_cast<uint32_t>(value), 4);
    else if (symbol != nullptr) *symbol = address;
    else return why = "pcode: a display-list symbol needs a model source", false;
    // Returning here leaves the size unread in `in`; reading it now would put it in the bytes
    // ahead of the address.
    if (symbol != nullptr && !symbol->empty()) return true;  // the caller writes address and size
    return NumberOperand(in, out, 4, why);
  }
  return why = "pcode: unknown entry " + kind, false;
}

}  // namespace

// Encodes without a model source, so there is nothing to relocate against and symbolic addresses
// are refused. Bytes are appended to `out`. A ';' at the very end adds no entry, but a blank
// piece, as in "end; ", is an error.
bool DrawProgramBytes(const std::string& entries, std::vector<uint8_t>& out, std::string& error) {
  std::istringstream all(entries);
  std::string entry;
  while (std::getline(all, entry, ';')) {
    std::istringstream in(entry);
    if (!EncodeEntry(in, out, nullptr, error)) return false;
  }
  return true;
}

// Appends the entries directly to the section without aligning or naming them, so a symbol
// directive has to precede the line if the program is to be referenced.
bool DrawProgramDirective(std::istringstream& in, ModelParse& parse, std::string& why) {
  std::string entry;
  while (std::getline(in, entry, ';')) {
    std::istringstream one(entry);
    std::string symbol;
    if (!EncodeEntry(one, parse.Data(), &symbol, why)) return false;
    if (symbol.empty()) continue;
    // Relocate adds the four address bytes right after the opcode, and the size is then read from
    // the same entry stream, which stands just past the address. The order of these two calls is
    // the order in the file. The name is taken whole, with no "+N" form.
    parse.Relocate(symbol, 0);
    if (!NumberOperand(one, parse.Data(), 4, why)) return false;
  }
  return true;
}

}  // namespace kestrel::tools
