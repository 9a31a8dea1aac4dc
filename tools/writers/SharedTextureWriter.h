#pragma once
// Builds the block of textures shared by every level: a word of 0, the entry count,
// then each entry's offset from the block's start to its shape file (".gsh", kestrel-pack
// gsh), all little-endian; the shape files follow on 32-byte boundaries.
//
// The kestrel-pack "sharedtex" source: one directive a line, '#' starts a comment:
//   shapes FILE      a shape file, relative to the source's folder, in entry order

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/ResourceTypeHandlers.h"

namespace kestrel::tools {

// The level-stream resource type the block travels under.
inline constexpr uint32_t kSharedTextureResourceType = Loading::ResourceManager::kSharedTextureType;

std::vector<uint8_t> BuildSharedTextureBlock(const std::vector<std::vector<uint8_t>>& shapeFiles);

using SharedTextureFileLoader = std::function<bool(const std::string& file, std::vector<uint8_t>& bytes, std::string& error)>;

// The shape files a source names, in order; false with "line N: what" on failure.
bool ParseSharedTextureSource(const std::string& text, const SharedTextureFileLoader& loadFile,
                              std::vector<std::vector<uint8_t>>& shapeFiles, std::string& error);

}  // namespace kestrel::tools
