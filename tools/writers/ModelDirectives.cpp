// The model source's directives for what drawing reads: primitives, draw programs,
// model records and the tables they point at. The layouts are described with the
// directives in ModelWriter.h.

#include "tools/writers/ModelDirectives.h"

#include <bit>
#include <cstdlib>

namespace kestrel::tools {

// Emits the low `bytes` bytes of `v`, highest first, and drops the rest: 0x12345 in 2 bytes gives
// 23 45. `bytes` may be at most 4, since a larger count would shift a 32-bit value by 32 or more.
void PutBigEndian(std::vector<uint8_t>& data, uint32_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) data.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Reserves four zero bytes and records a relocation for them. The addend is not in the data yet;
// WriteModelFile stores it when the file is built.
void ModelParse::Relocate(const std::string& symbol, uint32_t addend, uint8_t kind, bool method) {
  Data().insert(Data().end(), 4, 0);
  RelocateAt(static_cast<uint32_t>(Data().size() - 4), symbol, addend, kind, method);
}

// The relocation gets symbol -1 as a placeholder, which WriteModelFile would refuse, so
// ResolvePending has to run in between. Whatever the word at `offset` holds is later overwritten
// by the addend.
void ModelParse::RelocateAt(uint32_t offset, const std::string& symbol, uint32_t addend, uint8_t kind,
                            bool method) {
  // The index is the size before the push below, that is, the slot the new relocation will take.
  // Swapping the two pushes would make each pending entry point one too far.
  pending.push_back({model.relocations.size(), symbol, method, line});
  model.relocations.push_back({CurrentSection(), offset, -1, kind, addend});
}

// Fills in the symbol index of each waiting relocation by a linear search on the name alone,
// without the type. When a name is defined twice, the first definition wins.
bool ModelParse::ResolvePending(std::string& error) {
  for (const PendingRelocation& p : pending) {
    int index = -1;
    for (size_t i = 0; i < model.symbols.size() && index < 0; ++i)
      if (model.symbols[i].name == p.symbol) index = static_cast<int>(i);
    // Methods may live outside the source, so an unknown one is added as an undefined symbol.
    // Later references to the same method then find that entry and share it.
    if (index < 0 && p.method) {
      model.symbols.push_back({p.symbol, "", -1, 0, 0, 0});
      index = static_cast<int>(model.symbols.size()) - 1;
    }
    // Stops at the first unknown name and leaves `pending` as it is; relocations handled before it
    // already have their symbols.
    if (index < 0) {
      error = "line " + std::to_string(p.line) + ": reloc: symbol " + p.symbol + " is not declared";
      return false;
    }
    model.relocations[p.relocation].symbol = index;
  }
  pending.clear();
  return true;
}

namespace {

// "NAME" or "NAME+N"; "-" and "0" stand for a null word.
struct Reference {
  std::string symbol;  // empty: null
  uint32_t addend = 0;
};

// Splits "verts+16" into symbol "verts" and addend 16. When the text after the last '+' is not a
// number, or the '+' is the first character, the whole text is the name. Only an empty text fails.
bool ParseReference(const std::string& text, Reference& out) {
  out = {};
  if (text.empty()) return false;
  if (text == "-" || text == "0") return true;
  const size_t plus = text.rfind('+');
  long long addend = 0;
  // Searching from the end leaves an earlier '+' inside the name.
  if (plus != std::string::npos && plus > 0 && ParseNumber(text.substr(plus + 1), addend)) {
    out.symbol = text.substr(0, plus);
    out.addend = static_cast<uint32_t>(addend);
  } else {
    out.symbol = text;
  }
  return true;
}

// Adds exactly four bytes either way, so null references do not shift the fields after them. A
// null gets a zero word and no relocation; anything else gets an R_MIPS_32 one.
void PutReference(ModelParse& parse, const Reference& r, bool method = false) {
  if (r.symbol.empty()) PutBigEndian(parse.Data(), 0, 4);
  else parse.Relocate(r.symbol, r.addend, 2, method);
}

void Align4(std::vector<uint8_t>& data) {
  while (data.size() % 4 != 0) data.push_back(0);
}

// The symbol starts at the current end of the data, so call this after any alignment and before
// writing the bytes it names.
void Define(ModelParse& parse, const std::string& name, const std::string& type, uint32_t size) {
  parse.model.symbols.push_back({name, type, parse.CurrentSection(), static_cast<uint32_t>(parse.Data().size()),
                                 size, 1});
}

// primitive LABEL METHOD PROGRAM COUNT:DATA...
bool Primitive(std::istringstream& in, ModelParse& parse, std::string& why) {
  std::string label, method, program, field;
  Reference programRef, dataRef;
  if (!(in >> label >> method >> program) || !ParseReference(program, programRef))
    return why = "expected: primitive LABEL METHOD PROGRAM COUNT:DATA...", false;
  Align4(parse.Data());
  Define(parse, label, "", 0);
  // METHOD is used as written, without the null or "+N" forms. The true flag lets ResolvePending
  // declare it when the source does not define it.
  PutReference(parse, {method, 0}, true);
  PutReference(parse, programRef);
  while (in >> field) {
    // The first colon ends the count, so the data name may contain colons itself: "3:Foo::verts+8"
    // is count 3 and reference Foo::verts+8.
    const size_t colon = field.find(':');
    long long count = 0;
    if (colon == std::string::npos || !ParseNumber(field.substr(0, colon), count) ||
        !ParseReference(field.substr(colon + 1), dataRef))
      return why = "primitive: fields are COUNT:DATA", false;
    PutBigEndian(parse.Data(), static_cast<uint32_t>(count), 4);
    PutReference(parse, dataRef);
  }
  return true;
}

// pointers REF... : relocated words.
bool Pointers(std::istringstream& in, ModelParse& parse, std::string& why) {
  std::string word;
  Reference r;
  // Unlike primitive, this neither aligns nor defines a symbol: the words go wherever the data
  // ends. After a string, an align directive is needed to put them on a four-byte boundary.
  while (in >> word) {
    if (!ParseReference(word, r)) return why = "pointers: symbol names expected", false;
    PutReference(parse, r);
  }
  return true;
}

// primtable REF... [| REF...]... : one list, or one per part separated by '|'.
bool PrimitiveTable(std::istringstream& in, ModelParse& parse, std::string& why) {
  // Starts with one list, so a line without '|' still gets a count, even if it is 0. The lists are
  // collected first because each count is written ahead of its references. "A B | C" becomes the
  // words 0, 2, A, B, 1, C.
  std::vector<std::vector<Reference>> lists(1);
  std::string word;
  while (in >> word) {
    if (word == "|") {
      lists.emplace_back();
      continue;
    }
    Reference r;
    if (!ParseReference(word, r)) return why = "primtable: symbol names expected", false;
    lists.back().push_back(r);
  }
  Align4(parse.Data());
  PutBigEndian(parse.Data(), 0, 4);
  for (const auto& list : lists) {
    PutBigEndian(parse.Data(), static_cast<uint32_t>(list.size()), 4);
    for (const Reference& r : list) PutReference(parse, r);
  }
  return true;
}

// parttable MASK[:MINX,MINY,MINZ,MAXX,MAXY,MAXZ]... : a first word, then per part
// the 16-bit offset in words from the table's start to its bounding box (0: none)
// and the 16-bit mask; the boxes follow the table, in part order.
bool PartTable(std::istringstream& in, ModelParse& parse, std::string& why) {
  struct Part {
    uint32_t mask;
    std::vector<float> box;
  };
  std::vector<Part> parts;
  std::string word;
  while (in >> word) {
    const size_t colon = word.find(':');
    long long mask;
    // Without a colon, substr takes the whole word, so a bare mask and a mask with a box share
    // this check.
    if (!ParseNumber(word.substr(0, colon), mask)) return why = "parttable: masks expected", false;
    Part part{static_cast<uint32_t>(mask), {}};
    if (colon != std::string::npos) {
      std::istringstream values(word.substr(colon + 1));
      std::string value;
      while (std::getline(values, value, ',')) {
        char* end = nullptr;
        const float f = std::strtof(value.c_str(), &end);
        // strtof must have consumed the whole item, so "1.5x" is refused rather than read as 1.5.
        if (value.empty() || *end != '\0') return why = "parttable: a box is six numbers", false;
        part.box.push_back(f);
      }
      if (part.box.size() != 6) return why = "parttable: a box is six numbers", false;
    }
    parts.push_back(std::move(part));
  }
  Align4(parse.Data());
  PutBigEndian(parse.Data(), 0, 4);
  // The boxes begin after the first word and one word per part. With three parts of which the
  // first and last have boxes, this starts at 4; the offsets are 4, 0 and 10, so the boxes lie at
  // bytes 16 and 40 of the table.
  uint32_t boxWord = 1 + static_cast<uint32_t>(parts.size());
  for (const Part& part : parts) {
    // The offset has to fit its 16-bit field. A real one is at least 2, which keeps 0 free to mean
    // no box.
    if (!part.box.empty() && boxWord > 0xFFFF) return why = "parttable: boxes lie too far from the table", false;
    PutBigEndian(parse.Data(), part.box.empty() ? 0 : boxWord, 2);
    PutBigEndian(parse.Data(), part.mask, 2);
    if (!part.box.empty()) boxWord += 6;
  }
  // Must visit the parts in the same order as the loop above, which has already fixed where each
  // box lies. A part without a box writes nothing.
  for (const Part& part : parts)
    for (float f : part.box) PutBigEndian(parse.Data(), std::bit_cast<uint32_t>(f), 4);
  return true;
}

// texentry NAME TEXTURE[*]... : '*' marks a texture with one object per variation;
// "texentry -" ends the table.
bool TextureEntry(std::istringstream& in, ModelParse& parse, std::string& why) {
  std::string name, word;
  Reference nameRef;
  if (!(in >> name) || !ParseReference(name, nameRef)) return why = "expected: texentry NAME TEXTURE...", false;
  Align4(parse.Data());
  PutReference(parse, nameRef);
  // A null name closes the table with a single zero word; textures named after it on the line are
  // not read.
  if (nameRef.symbol.empty()) return true;
  std::vector<Reference> textures;
  std::vector<bool> perVariation;
  while (in >> word) {
    // A lone "*" is taken as a name, since removing the mark would leave nothing to refer to.
    const bool star = word.size() > 1 && word.back() == '*';
    Reference r;
    if (!ParseReference(star ? word.substr(0, word.size() - 1) : word, r)) return why = "texentry: bad texture", false;
    textures.push_back(r);
    perVariation.push_back(star);
  }
  PutBigEndian(parse.Data(), static_cast<uint32_t>(textures.size()), 4);
  for (const Reference& r : textures) PutReference(parse, r);
  // The count appears again as 16 bits before the flags, which hold one bit per texture, lowest
  // bit first. Ten textures with numbers 0 and 9 marked give 00 0A 01 02.
  PutBigEndian(parse.Data(), static_cast<uint32_t>(textures.size()), 2);
  std::vector<uint8_t> bits((textures.size() + 7) / 8, 0);
  for (size_t i = 0; i < perVariation.size(); ++i)
    if (perVariation[i]) bits[i / 8] |= static_cast<uint8_t>(1u << (i % 8));
  parse.Data().insert(parse.Data().end(), bits.begin(), bits.end());
  // The flag bytes can end in the middle of a word, so pad to let whatever follows start on a
  // boundary.
  Align4(parse.Data());
  return true;
}

// values TARGET:VALUE... : a count, then (target, value) pairs.
bool Values(std::istringstream& in, ModelParse& parse, std::string& why) {
  std::vector<std::pair<Reference, uint32_t>> pairs;
  std::string word;
  while (in >> word) {
    // Here the last colon separates the pair, as the target name may contain colons: "Foo::x:5" is
    // target Foo::x and value 5.
    const size_t colon = word.rfind(':');
    Reference r;
    long long value = 0;
    if (colon == std::string::npos || !ParseReference(word.substr(0, colon), r) ||
        !ParseNumber(word.substr(colon + 1), value))
      return why = "values: pairs are TARGET:VALUE", false;
    pairs.push_back({r, static_cast<uint32_t>(value)});
  }
  Align4(parse.Data());
  // The pairs were gathered first because their count precedes them. A line with no pairs writes
  // just a zero count.
  PutBigEndian(parse.Data(), static_cast<uint32_t>(pairs.size()), 4);
  for (const auto& [target, value] : pairs) {
    PutReference(parse, target);
    PutBigEndian(parse.Data(), value, 4);
  }
  return true;
}

// variable NAME FLAGS [VALUE] : 16 bytes, the name pointer at 0, the flags at 6 and the
// value pointer at 8.
bool Variable(std::istringstream& in, ModelParse& parse, std::string& why) {
  std::string name, flags, valueText = "-";
  Reference r, valueRef;
  long long value = 0;
  if (!(in >> name >> flags) || !ParseReference(name, r) || !ParseNumber(flags, value))
    return why = "expected: variable NAME FLAGS [VALUE]", false;
  in >> valueText;
  // When VALUE is left out, the extraction fails and leaves the initial "-", which gives a null
  // pointer.
  if (!ParseReference(valueText, valueRef)) return why = "variable: VALUE is a REF", false;
  Align4(parse.Data());
  PutReference(parse, r);
  PutBigEndian(parse.Data(), 0, 2);
  // Only the low 16 bits of FLAGS are kept; the zero half-word before them completes the word at
  // offset 4.
  PutBigEndian(parse.Data(), static_cast<uint32_t>(value), 2);
  PutReference(parse, valueRef);
  parse.Data().insert(parse.Data().end(), 4, 0);
  return true;
}

// string LABEL TEXT : TEXT and a zero byte, defined as LABEL.
bool String(std::istringstream& in, ModelParse& parse, std::string& why) {
  std::string label, text;
  if (!(in >> label)) return why = "expected: string LABEL TEXT", false;
  std::getline(in >> std::ws, text);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.pop_back();
  // The size includes the closing zero. Strings are not aligned, so consecutive ones lie directly
  // behind each other.
  Define(parse, label, "", static_cast<uint32_t>(text.size() + 1));
  parse.Data().insert(parse.Data().end(), text.begin(), text.end());
  parse.Data().push_back(0);
  return true;
}

}  // namespace

// Tried by SectionDirective after its own words. `ok` is assigned only when the word is
// recognised, so on a false return it still holds the caller's value.
bool DrawingDirective(const std::string& word, std::istringstream& in, ModelParse& parse, std::string& why,
                      bool& ok) {
  if (word == "primitive") ok = Primitive(in, parse, why);
  else if (word == "pointers") ok = Pointers(in, parse, why);
  else if (word == "primtable") ok = PrimitiveTable(in, parse, why);
  else if (word == "parttable") ok = PartTable(in, parse, why);
  else if (word == "texentry") ok = TextureEntry(in, parse, why);
  else if (word == "values") ok = Values(in, parse, why);
  else if (word == "variable") ok = Variable(in, parse, why);
  else if (word == "string") ok = String(in, parse, why);
  else if (word == "model") ok = ModelRecordDirective(in, parse, why);
  else if (word == "pcode") ok = DrawProgramDirective(in, parse, why);
  else return false;
  return true;
}

}  // namespace kestrel::tools
