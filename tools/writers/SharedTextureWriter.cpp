/*
 * Packs whole shape files into one block behind a table of offsets. ParseSharedTextureSource
 * collects the files' bytes through a loader the caller supplies, so it does no file access
 * itself, and BuildSharedTextureBlock then copies them in the same order.
 */
#include "tools/writers/SharedTextureWriter.h"

#include <sstream>

#include "tools/writers/SourceText.h"

namespace kestrel::tools {

namespace {

constexpr size_t kFileAlignment = 32;

void PutLE32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

std::vector<uint8_t> BuildSharedTextureBlock(const std::vector<std::vector<uint8_t>>& shapeFiles) {
  std::vector<uint8_t> block(8 + 4 * shapeFiles.size(), 0);
  PutLE32(block, 4, static_cast<uint32_t>(shapeFiles.size()));
  for (size_t i = 0; i < shapeFiles.size(); ++i) {
    // Padding comes before the offset is recorded, so the table points at the aligned start. With
    // one file the table ends at 12 and the file starts at 32. No padding follows the last file.
    block.resize((block.size() + kFileAlignment - 1) / kFileAlignment * kFileAlignment, 0);
    PutLE32(block, 8 + 4 * i, static_cast<uint32_t>(block.size()));
    block.insert(block.end(), shapeFiles[i].begin(), shapeFiles[i].end());
  }
  return block;
}

bool ParseSharedTextureSource(const std::string& text, const SharedTextureFileLoader& loadFile,
                              std::vector<std::vector<uint8_t>>& shapeFiles, std::string& error) {
  shapeFiles.clear();
  SourceLines lines(text);
  std::string word;
  std::istringstream in;
  while (lines.Next(word, in)) {
    if (word != "shapes") return error = lines.Error("unknown directive " + word), false;
    std::string file;
    if (!(in >> file)) return error = lines.Error("shapes needs a file"), false;
    std::vector<uint8_t> bytes;
    // `error` carries the loader's message in and the message with its line out.
    if (!loadFile(file, bytes, error)) return error = lines.Error(error), false;
    shapeFiles.push_back(std::move(bytes));
  }
  return true;
}

}  // namespace kestrel::tools
