/*
 * Turns a parsed model into a 32-bit little-endian ELF relocatable object for MIPS, and builds the
 * texture record that model sources embed. Everything is appended to one buffer: section data,
 * symbols, symbol names, relocation tables and section names, with each block's offset noted in a
 * SectionOut. The section table follows from those notes, and the ELF header is filled in last, in
 * space kept at the front. Header positions matter, because symbols, links and relocation tables
 * refer to sections by index.
 */
#include "tools/writers/ModelWriter.h"

#include <algorithm>

#include "platform/arena/ByteSwap.h"
#include "tools/writers/ByteAppend.h"

namespace kestrel::tools {

namespace {

// The ELF header is 16 identification bytes plus the 36 bytes that WriteHeader collects; a section
// header is ten 32-bit words.
constexpr uint32_t kHeaderBytes = 52;
constexpr uint32_t kSectionHeaderBytes = 40;

// Initialised by position below, so the order of the fields must not change. A default one serves
// as the empty section 0.
struct SectionOut {
  uint32_t name = 0, type = 0, flags = 0, offset = 0, size = 0, link = 0, info = 0, alignment = 1, entrySize = 0;
};

void Pad(std::vector<uint8_t>& out, size_t alignment) {
  while (out.size() % alignment != 0) out.push_back(0);
}

// Returns the offset at which the text starts. Tables begin with a single zero byte, so offset 0
// reads as the empty name; equal texts are stored again, not shared.
uint32_t AddString(std::vector<uint8_t>& table, const std::string& text) {
  const auto at = static_cast<uint32_t>(table.size());
  table.insert(table.end(), text.begin(), text.end());
  table.push_back(0);
  return at;
}

// The offset is taken after the padding, so it is the aligned start of the block.
uint32_t Append(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes, size_t alignment) {
  Pad(out, alignment);
  const auto at = static_cast<uint32_t>(out.size());
  out.insert(out.end(), bytes.begin(), bytes.end());
  return at;
}

// Entry 0 must be empty in ELF, so the model's symbol i becomes entry i + 1; WriteModelFile adds
// the same 1 in its relocations. Each entry is 16 bytes. Texts go into `names`, which has to be
// appended to the file afterwards.
std::vector<uint8_t> SymbolTable(const ModelSource& model, std::vector<uint8_t>& names) {
  std::vector<uint8_t> table(16, 0);  // symbol 0
  for (const ModelSymbol& s : model.symbols) {
    // The type becomes part of the name: type "Model" and name "hero" give "__Model:::hero".
    const std::string text = s.type.empty() ? s.name : "__" + s.type + ":::" + s.name;
    AppendLE32(table, AddString(names, text));
    AppendLE32(table, s.value);
    AppendLE32(table, s.size);
    table.push_back(static_cast<uint8_t>(0x10 | (s.kind & 0xF)));  // global binding
    table.push_back(0);
    // Section numbers also shift by one for the empty section 0, and a negative section becomes 0,
    // which ELF defines as undefined.
    AppendLE16(table, static_cast<uint16_t>(s.section >= 0 ? s.section + 1 : 0));
  }
  return table;
}

// Overwrites the first 52 bytes of `out`, which must already be there.
void WriteHeader(std::vector<uint8_t>& out, uint32_t sectionTable, uint32_t count, uint32_t nameIndex) {
  // After the magic come 32-bit class, little-endian data and version 1; the other bytes are zero.
  const uint8_t ident[16] = {0x7F, 'E', 'L', 'F', 1, 1, 1};
  std::copy(ident, ident + 16, out.begin());
  std::vector<uint8_t> rest;
  AppendLE16(rest, 1);   // relocatable
  AppendLE16(rest, 8);   // machine
  AppendLE32(rest, 1);   // version
  AppendLE32(rest, 0);   // entry
  AppendLE32(rest, 0);   // program headers
  AppendLE32(rest, sectionTable);
  AppendLE32(rest, 0);   // flags
  AppendLE16(rest, kHeaderBytes);
  AppendLE16(rest, 0);
  AppendLE16(rest, 0);
  AppendLE16(rest, kSectionHeaderBytes);
  AppendLE16(rest, static_cast<uint16_t>(count));
  AppendLE16(rest, static_cast<uint16_t>(nameIndex));
  std::copy(rest.begin(), rest.end(), out.begin() + 16);
}

}  // namespace

std::vector<uint8_t> WriteModelFile(const ModelSource& model, ModelFileLayout* layout, std::string* error) {
  // A copy, because the addends are written into the section data and the caller's model must stay
  // unchanged.
  std::vector<ModelSection> sections = model.sections;
  std::vector<std::vector<uint8_t>> relocationTables(sections.size());
  for (const ModelRelocation& r : model.relocations) {
    // The sum is made in 64 bits, since an offset near the 32-bit limit would wrap round and pass
    // the test. A relocation that fails is left out and the file is still returned, so `error` is
    // the only sign of it.
    const bool valid = r.section >= 0 && static_cast<size_t>(r.section) < sections.size() && r.symbol >= 0 &&
                       static_cast<size_t>(r.symbol) < model.symbols.size() &&
                       uint64_t{r.offset} + 4 <= sections[r.section].data.size();
    if (!valid) {
      if (error) *error = "relocation names a missing section or symbol, or lies outside its section";
      continue;
    }
    // Relocation entries of this form have no addend field, so the addend is stored in the
    // relocated word itself, replacing what was there.
    StoreLE32(sections[r.section].data.data() + r.offset, r.addend);
    AppendLE32(relocationTables[r.section], r.offset);
    // The symbol index sits above the 8-bit kind: model symbol 2 with kind 5 gives 0x305.
    AppendLE32(relocationTables[r.section], static_cast<uint32_t>(r.symbol + 1) << 8 | r.type);
  }

  std::vector<uint8_t> out(kHeaderBytes, 0);
  std::vector<uint8_t> sectionNames(1, 0);
  // Starts with the empty section 0, which makes the model's section i header i + 1.
  std::vector<SectionOut> headers(1);
  ModelFileLayout l;
  for (const ModelSection& s : sections) {
    SectionOut h;
    h.name = AddString(sectionNames, s.name);
    h.type = s.type;
    // For type 1 (program data) 3 means writable and loaded; other types get no flags.
    h.flags = s.type == 1 ? 3 : 0;
    h.offset = Append(out, s.data, 32);
    h.size = static_cast<uint32_t>(s.data.size());
    h.alignment = 32;
    l.sectionData.push_back(h.offset);
    headers.push_back(h);
  }
  std::vector<uint8_t> symbolNames(1, 0);
  const std::vector<uint8_t> symbols = SymbolTable(model, symbolNames);
  const auto symbolIndex = static_cast<uint32_t>(headers.size());
  // The link is symbolIndex + 1, so the string table must be the very next header. The info value
  // 1 is the index of the first global symbol, as only the empty entry precedes them.
  SectionOut symtab{AddString(sectionNames, ".symtab"), 2, 0, Append(out, symbols, 4),
                    static_cast<uint32_t>(symbols.size()), symbolIndex + 1, 1, 4, 16};
  l.symbolTable = symtab.offset;
  headers.push_back(symtab);
  SectionOut strtab{AddString(sectionNames, ".strtab"), 3, 0, Append(out, symbolNames, 1),
                    static_cast<uint32_t>(symbolNames.size()), 0, 0, 1, 0};
  l.symbolNames = strtab.offset;
  headers.push_back(strtab);
  for (size_t i = 0; i < sections.size(); ++i) {
    // Sections without relocations get no table, so layout.relocationTables is not indexed by
    // section number.
    if (relocationTables[i].empty()) continue;
    // The link names the symbol table and the info value the section being relocated.
    SectionOut rel{AddString(sectionNames, ".rel" + sections[i].name), 9, 0, Append(out, relocationTables[i], 4),
                   static_cast<uint32_t>(relocationTables[i].size()), symbolIndex, static_cast<uint32_t>(i + 1), 4, 8};
    l.relocationTables.push_back(rel.offset);
    headers.push_back(rel);
  }
  const auto nameIndex = static_cast<uint32_t>(headers.size());
  // This table holds its own name, so the name is added first, and offset and size are set only
  // once the table is complete.
  SectionOut shstrtab{AddString(sectionNames, ".shstrtab"), 3, 0, 0, 0, 0, 0, 1, 0};
  shstrtab.offset = Append(out, sectionNames, 1);
  shstrtab.size = static_cast<uint32_t>(sectionNames.size());
  headers.push_back(shstrtab);

  Pad(out, 4);
  l.sectionTable = static_cast<uint32_t>(out.size());
  l.sectionCount = static_cast<uint32_t>(headers.size());
  for (const SectionOut& h : headers) {
    // The literal 0 is the address field, which SectionOut leaves out.
    for (uint32_t v : {h.name, h.type, h.flags, 0u, h.offset, h.size, h.link, h.info, h.alignment, h.entrySize})
      AppendLE32(out, v);
  }
  WriteHeader(out, l.sectionTable, l.sectionCount, nameIndex);
  if (layout) *layout = l;
  return out;
}

// Image and palette names are cut to four bytes, and shorter ones are padded by the zeros already
// there. The word at 40 is set only when a palette is named. Numbers are big-endian here, unlike
// the ELF structures around the record.
std::vector<uint8_t> TextureRecord(const std::string& image, bool wrapU, bool wrapV, const std::string& palette) {
  std::vector<uint8_t> record(88, 0);
  std::copy_n(image.begin(), std::min<size_t>(image.size(), 4), record.begin() + 4);
  StoreBE32(record.data() + 28, wrapU ? 1 : 0);
  StoreBE32(record.data() + 32, wrapV ? 1 : 0);
  if (!palette.empty()) {
    StoreBE32(record.data() + 40, 1);
    std::copy_n(palette.begin(), std::min<size_t>(palette.size(), 4), record.begin() + 44);
  }
  return record;
}

}  // namespace kestrel::tools
