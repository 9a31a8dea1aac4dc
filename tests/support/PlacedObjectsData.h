#pragma once
// A level's placed script objects for a test or a benchmark: property records made by
// the placed-object writers (a "scriptobject" line's words: NAME CLASS X Y Z HEADING
// [FIELD=KIND:VALUE...]), written as the level writer writes them (the property-data
// block and its proximity tree, tools/writers/PropertyDataWriter.h) and loaded as the
// current level's property data the way a level load does. The blocks live as long as
// this object; when it goes, the level's property data is forgotten (level end). A
// record or block the writers refuse makes Load false, with Error() saying why.

#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "game/Services.h"
#include "scriptobjects/LevelPropertyData.h"
#include "scriptobjects/LevelPropertyDataFields.h"
#include "tools/writers/PlacedTriggerWriter.h"
#include "tools/writers/PropertyDataWriter.h"

namespace testsupport {

class PlacedObjectsData {
 public:
  PlacedObjectsData() = default;
  ~PlacedObjectsData() { Unload(); }
  PlacedObjectsData(const PlacedObjectsData&) = delete;
  PlacedObjectsData& operator=(const PlacedObjectsData&) = delete;

  // A "scriptobject" line's words after the word itself.
  void AddLine(const std::string& line) {
    std::istringstream in(line);
    std::string name, scriptClass, word;
    in >> name >> scriptClass;
    std::vector<std::string> words;
    while (in >> word) words.push_back(word);
    Add(name, scriptClass, words);
  }
  void Add(const std::string& name, const std::string& scriptClass, const std::vector<std::string>& words) {
    kestrel::tools::PropertyRecordSource record;
    std::string error;
    if (!kestrel::tools::MakePlacedObjectRecord(name, scriptClass, words, record, error)) {
      if (m_error.empty()) m_error = error;
      return;
    }
    Add(std::move(record));
  }
  void Add(kestrel::tools::PropertyRecordSource record) { m_source.records.push_back(std::move(record)); }
  kestrel::tools::PropertyDataSource& Source() { return m_source; }

  // Writes the records added so far and loads them as the level's property data, as a
  // level's first load does (a level loaded before is forgotten first). False when a
  // record could not be made or the blocks not written.
  bool Load() {
    FreePropertyMemory();
    kestrel::tools::PropertyDataSource source = m_source;
    m_block.clear();
    m_tree.clear();
    m_loaded = true;
    if (!m_error.empty()) return false;
    if (!source.records.empty() && !kestrel::tools::WritePlacedObjectsData(source, m_block, m_tree, m_error)) return false;
    auto& services = kestrel::game::g_services;
    const auto levelDataAsset = services.levelDataAsset;
    s_loading = this;
    services.levelDataAsset = &LevelAsset;
    LoadPropertyAndPBSPData(false);
    services.levelDataAsset = levelDataAsset;
    s_loading = nullptr;
    return true;
  }
  const std::string& Error() const { return m_error; }
  // Forgets the records and, when loaded, the level's property data.
  void Unload() {
    m_source = kestrel::tools::PropertyDataSource{};
    m_error.clear();
    if (!m_loaded) return;
    FreePropertyMemory();
    m_loaded = false;
  }

 private:
  static void* LevelAsset(uint32_t id, uint32_t* size) {
    std::vector<uint8_t>* block = nullptr;
    if (s_loading != nullptr && id == LevelPropertyDataField::kPropertyBlock) block = &s_loading->m_block;
    if (s_loading != nullptr && id == LevelPropertyDataField::kProximityTree) block = &s_loading->m_tree;
    *size = block != nullptr ? static_cast<uint32_t>(block->size()) : 0;
    return *size != 0 ? block->data() : nullptr;
  }

  static inline PlacedObjectsData* s_loading = nullptr;
  kestrel::tools::PropertyDataSource m_source;
  std::vector<uint8_t> m_block;
  std::vector<uint8_t> m_tree;
  std::string m_error;
  bool m_loaded = false;
};

}  // namespace testsupport
