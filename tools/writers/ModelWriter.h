#pragma once
// Writes model files: relocatable objects in the ELF layout with little-endian headers,
// as the model loader reads them. Section data is written as given (big-endian model
// data); each relocated word holds its addend little-endian, as the content tools
// leave it. Sections are numbered from 1 in the order given, then ".symtab",
// ".strtab", one ".rel" section per section with relocations, and ".shstrtab".
// Symbols are numbered from 1 (0 is the empty symbol).

#include <cstdint>
#include <string>
#include <vector>

namespace kestrel::tools {

struct ModelSection {
  std::string name = ".data";
  uint32_t type = 1;  // program data
  std::vector<uint8_t> data;
};

struct ModelSymbol {
  std::string name;
  std::string type;    // empty: no type; else written as "__" type ":::" name
  int section = -1;    // index into ModelSource::sections; -1: undefined
  uint32_t value = 0;  // offset in its section
  uint32_t size = 0;
  uint8_t kind = 1;    // 0 no type, 1 object, 2 function, 3 section
};

struct ModelRelocation {
  int section = 0;      // index into ModelSource::sections
  uint32_t offset = 0;  // of the relocated word in that section
  int symbol = 0;       // index into ModelSource::symbols
  uint8_t type = 2;     // MIPS numbering: 2 = 32-bit word
  uint32_t addend = 0;  // stored little-endian at the word
};

struct ModelSource {
  std::vector<ModelSection> sections;
  std::vector<ModelSymbol> symbols;
  std::vector<ModelRelocation> relocations;
};

// Where the parts of a written file lie (for tests that damage one).
struct ModelFileLayout {
  uint32_t sectionTable = 0;
  uint32_t sectionCount = 0;
  uint32_t symbolTable = 0;   // file offset of symbol 0
  uint32_t symbolNames = 0;
  std::vector<uint32_t> sectionData;        // file offset of each source section's data
  std::vector<uint32_t> relocationTables;   // file offset of each ".rel" section's entries, in order
};

// The file. Relocations naming a section or symbol that does not exist, or a word
// outside its section, are dropped with `error` set; the rest is still written.
std::vector<uint8_t> WriteModelFile(const ModelSource& model, ModelFileLayout* layout = nullptr,
                                    std::string* error = nullptr);

// An 88-byte texture record: image name at 4, clamp flags at 28 and 32 (1 = wrap),
// palette flag at 40 and palette name at 44. Names are four characters, zero-padded.
std::vector<uint8_t> TextureRecord(const std::string& image, bool wrapU, bool wrapV,
                                   const std::string& palette = "");

// The kestrel-pack "model" source: one directive a line, '#' starts a comment,
// numbers in decimal or 0x hex.
//   section NAME [TYPE]        starts a section (type 1 by default)
//   bytes HEX...               appends bytes given as hex pairs
//   word N...  half N...       appends big-endian 32- or 16-bit values
//   float F...                 appends big-endian floats
//   ascii TEXT                 appends the characters of TEXT (no terminator)
//   fill COUNT BYTE            appends COUNT copies of BYTE
//   align N                    pads with zeros to a multiple of N
//   symbol TYPE NAME [SIZE]    defines NAME at the current offset; TYPE "-" for none
//   extern TYPE NAME...        an undefined symbol; NAME runs to the end of the line
//   reloc KIND SYMBOL [ADDEND] appends a relocated word; KIND a number or R_MIPS_NONE,
//                              R_MIPS_16, R_MIPS_32, R_MIPS_REL32, R_MIPS_26,
//                              R_MIPS_HI16, R_MIPS_LO16; SYMBOL must be declared
//                              somewhere in the source (before or after)
//   texture NAME IMAGE [wrap|clamp] [wrap|clamp] [clut=NAME]
//                              a texture record, defined as NAME of type "ZQGL::TAR"
// What drawing reads. REF below is a symbol, SYMBOL+N, or "-" (a null word); every
// REF is a 32-bit relocated word. Tables and records start at a multiple of 4.
//   string LABEL TEXT          TEXT and a zero byte, defined as LABEL
//   pointers REF...            relocated words
//   primitive LABEL METHOD PROGRAM COUNT:REF...
//                              a primitive defined as LABEL: the render method's
//                              record (an undefined symbol named METHOD unless the
//                              source declares it), the draw program (REF; "-" for
//                              the method's default) and one (count, data) entry per
//                              field of the method, in its field order
//   pcode ENTRY [; ENTRY]...   draw-program bytes, one or more entries a line:
//                                end | nop | variation FIELD STRIDE | bind K |
//                                upload FIELD:SIZE... | reserve COUNT:SIZE... |
//                                reservevar FIELD:SIZE... | index8 K |
//                                displaylist ADDRESS|SYMBOL SIZE
//                              the lists get their end marker written; a program
//                              is its entries up to "end" (use bytes for anything
//                              else, e.g. a damaged program)
//   primtable REF... [| REF...]...
//                              primitive table: an unused word, then a count and the
//                              primitives of each list; lists separated by "|" are
//                              the parts' lists, in part order
//   parttable MASK[:BOX]...    part table: an unused word, then per part the 16-bit
//                              offset in words from the table to its bounding box
//                              (0: none) and its 16-bit selection mask; BOX is
//                              MINX,MINY,MINZ,MAXX,MAXY,MAXZ, written after the table
//   texentry NAME TEXTURE[*]...
//                              a texture-table entry: name (REF to a string), count,
//                              the textures (REFs; "*" marks one with an object per
//                              variation, 96 bytes apart) and their bit field;
//                              "texentry -" ends the table
//   values REF:VALUE...        value list: a count, then (target, 32-bit value) pairs
//   variable NAME FLAGS [VALUE]
//                              a 16-byte variable: name REF at 0, 16-bit flags at 6,
//                              value REF at 8 ("-" or absent: none)
//   model NAME KEY=VALUE...    a 224-byte model record defined as NAME of type
//                              "Model": identity matrix and draw enable 1 unless set.
//                              Pointer keys (REF): variables children own product
//                              next names (geometry name table) textures parts prims
//                              values. Number keys: varcount partcount namecount
//                              variation enable frame. Also
//                              sphere=X,Y,Z,RADIUS and matrix=16 floats row by row
// Replaces `model`. False with `error` set ("line N: ...") on a line it cannot read.
bool ParseModelSource(const std::string& text, ModelSource& model, std::string& error);

// Draw-program bytes from entries written as the pcode directive takes them,
// separated by ';' (display-list addresses as numbers). False with `error` set.
bool DrawProgramBytes(const std::string& entries, std::vector<uint8_t>& out, std::string& error);

}  // namespace kestrel::tools
