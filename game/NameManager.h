#pragma once
// The level's table of non-player-character name ids, loaded from the level resource
// stream (type "NameTableType"). Each record of the table comes from one field
// "Name" holding two ids; the table keeps at most 60 records, sorted by their
// first id once each resource has been read, and the index of the current mission's
// first record. One instance for the run (GameplayStatManager::InitClass creates and
// registers it). Main thread only, like every level-stream handler.

#include <cstdint>

#include "core/ClassAllocation.h"
#include "core/MemoryLibrary.h"
#include "core/NameCrc.h"
#include "core/ResourceManager.h"

// One name-table entry. Held only in the name manager (not a file or persistent
// record), so its words are native.
struct NPCID {
  uint32_t firstId = 0;   // the sort key: the field's second id
  uint32_t secondId = 0;  // the field's first id
  uint32_t word2 = 0;     // not set by the loader
  uint32_t word3 = 0;     // not set by the loader
  uint8_t byte = 0;       // not set by the loader
  uint8_t loaded = 0;     // 1 once the record has been read from the stream
};
static_assert(sizeof(NPCID) == 20);

class NameManager : public Vantor::ResourceManager::Handler {
  CORE_CLASS_ALLOCATION(MEMFLAG_CLASS_ALIGN)

 public:
  static constexpr int kMaxRecords = 60;
  // The field of a "NameTableType" resource that adds a record.
  static constexpr uint32_t kNameFieldId = NameCrc("Name");
  // Records per mission, and where campaign 1's missions start in the table.
  static constexpr int kRecordsPerMission = 3;
  static constexpr int kCampaignOneFirstIndex = 12;

  NameManager() = default;

  void ProcessField(const Vantor::ResourceManager::Id& type, int resource,
                    const Vantor::ResourceManager::Field& field) override;
  void EndResource(const Vantor::ResourceManager::Id& type, int resource) override;

  // Appends a record; false (nothing added) once the table holds 60.
  bool AddNewNPCID(uint32_t firstId, uint32_t secondId);

  int GetCount() const { return m_count; }
  // Record i (0 .. count - 1); null for any other index.
  const NPCID* GetRecord(int index) const;
  int GetFirstIndex() const { return m_firstIndex; }
  uint8_t GetFlag() const { return m_flag; }
  void SetFlag(uint8_t flag) { m_flag = flag; }

  // Empties the table: record count, first index and flag back to 0.
  void Clear();

 private:
  void SortRecords();

  NPCID m_records[kMaxRecords] = {};
  int16_t m_count = 0;
  int16_t m_firstIndex = 0;  // 3 x current mission, + 12 in campaign 1
  uint8_t m_flag = 0;
};
