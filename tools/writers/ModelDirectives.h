#pragma once
// The parser state shared by the model source's directives: relocations may name a
// symbol defined further down, so their symbols are looked up once the whole source
// has been read.

#include <sstream>
#include <string>
#include <vector>

#include "tools/writers/ModelWriter.h"
#include "tools/writers/SourceText.h"

namespace kestrel::tools {

struct ModelParse {
  struct PendingRelocation {
    size_t relocation;   // index into model.relocations
    std::string symbol;
    bool method;         // declared as an undefined symbol when the source does not define it
    int line;
  };

  explicit ModelParse(ModelSource& source) : model(source) {}

  ModelSource& model;
  int line = 0;
  std::vector<PendingRelocation> pending;

  int CurrentSection() const { return static_cast<int>(model.sections.size()) - 1; }
  std::vector<uint8_t>& Data() { return model.sections.back().data; }
  // Appends a 32-bit relocated word against `symbol` (R_MIPS_32).
  void Relocate(const std::string& symbol, uint32_t addend, uint8_t kind = 2, bool method = false);
  // Relocates the word already written at `offset` of the current section.
  void RelocateAt(uint32_t offset, const std::string& symbol, uint32_t addend, uint8_t kind = 2,
                  bool method = false);
  // Looks up every pending symbol; false with `error` set on one never declared.
  bool ResolvePending(std::string& error);
};

// Appends `v` big-endian in `bytes` bytes.
void PutBigEndian(std::vector<uint8_t>& data, uint32_t v, int bytes);

// "model NAME KEY=VALUE..." and "pcode ENTRY [; ENTRY]..." (ModelRecordDirectives.cpp).
bool ModelRecordDirective(std::istringstream& in, ModelParse& parse, std::string& why);
bool DrawProgramDirective(std::istringstream& in, ModelParse& parse, std::string& why);

// The directives that lay out what drawing reads (primitives, draw programs, model
// records and their tables). False when `word` is not one of them; otherwise `ok`
// says whether the line was well formed.
bool DrawingDirective(const std::string& word, std::istringstream& in, ModelParse& parse, std::string& why,
                      bool& ok);

}  // namespace kestrel::tools
