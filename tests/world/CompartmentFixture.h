#pragma once
// Compartment images built by the compartment writer from a source text whose "model"
// lines name model sources held by the test, placed in console memory as the world
// object loads them.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/VOP.h"
#include "tests/render/StaticMeshFixture.h"
#include "tools/writers/CompartmentWriter.h"
#include "world/CompartmentImage.h"

namespace cpttest {

// A model module with a unit bounding sphere and the given variable lines (pairs of
// name and flags).
inline std::string ModelSource(const std::vector<std::pair<std::string, int>>& variables = {}) {
  std::string source = "section .data\nmodel m sphere=0,0,0,1";
  if (!variables.empty()) source += " variables=vars varcount=" + std::to_string(variables.size());
  source += "\n";
  if (variables.empty()) return source;
  source += "symbol - vars\n";
  for (size_t i = 0; i < variables.size(); ++i)
    source += "variable n" + std::to_string(i) + " " + std::to_string(variables[i].second) + "\n";
  for (size_t i = 0; i < variables.size(); ++i) source += "string n" + std::to_string(i) + " " + variables[i].first + "\n";
  return source;
}

// The image of a compartment source; `models` maps the file names of its model lines
// to model sources.
inline std::vector<uint8_t> Image(const std::string& text, const std::map<std::string, std::string>& models = {}) {
  const kestrel::tools::CompartmentFileLoader load = [&](const std::string& file, bool model,
                                                         std::vector<uint8_t>& bytes, std::string& error) {
    auto found = models.find(file);
    if (!model || found == models.end()) return error = "no file " + file, false;
    bytes = meshtest::ModelFile(found->second);
    return true;
  };
  kestrel::tools::CompartmentSource source;
  std::vector<uint8_t> image;
  std::string error;
  EXPECT_TRUE(kestrel::tools::ParseCompartmentSource(text, load, source, error)) << error;
  EXPECT_TRUE(kestrel::tools::WriteCompartmentImage(source, image, error)) << error;
  return image;
}

// Console-memory copies of images, freed with the fixture.
class PlacedImages {
 public:
  PlacedImages() { VOP_startmemory(); }
  ~PlacedImages() {
    for (void* block : m_blocks) VOP_free(block);
  }
  PlacedImages(const PlacedImages&) = delete;
  PlacedImages& operator=(const PlacedImages&) = delete;

  CPTHeader* Place(const std::vector<uint8_t>& bytes) {
    void* block = VOP_alloc("test compartment image", static_cast<int32_t>(bytes.size()), 0);
    std::memcpy(block, bytes.data(), bytes.size());
    m_blocks.push_back(block);
    return static_cast<CPTHeader*>(block);
  }

 private:
  std::vector<void*> m_blocks;
};

}  // namespace cpttest
