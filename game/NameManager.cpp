#include "game/NameManager.h"

#include "core/Print.h"
#include "game/Services.h"

namespace RM = Vantor::ResourceManager;

// Handlers are not told the stream's file name; the level's stream is always this
// file of the level folder.
static constexpr const char* kStreamName = "level_a.str";

void NameManager::ProcessField(const RM::Id&, int resource, const RM::Field& field) {
  if (field.GetID() != kNameFieldId) return;
  // The two ids are the field's first two big-endian words; a shorter field would
  // read as ids of 0, so it is refused.
  if (field.GetSize() < 8) {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "%s: name table resource 0x%08X: name field holds %u bytes, needs 8; "
                 "ignored\n",
                 kStreamName, static_cast<uint32_t>(resource), field.GetSize());
    return;
  }
  if (!AddNewNPCID(field.GetCRC(1), field.GetCRC(0))) {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "%s: name table resource 0x%08X: more than %d names; 0x%08X ignored\n",
                 kStreamName, static_cast<uint32_t>(resource), kMaxRecords,
                 field.GetCRC(1));
  }
}

void NameManager::EndResource(const RM::Id&, int) {
  SortRecords();
  int campaign = -1;
  int mission = -1;
  if (kestrel::game::g_services.currentCampaignMission != nullptr) {
    kestrel::game::g_services.currentCampaignMission(&campaign, &mission);
  }
  int first = kRecordsPerMission * mission;
  if (campaign == 1) first += kCampaignOneFirstIndex;
  m_firstIndex = static_cast<int16_t>(first);
}

bool NameManager::AddNewNPCID(uint32_t firstId, uint32_t secondId) {
  if (m_count < 0 || m_count >= kMaxRecords) return false;
  NPCID& record = m_records[m_count];
  record = NPCID{};
  record.firstId = firstId;
  record.secondId = secondId;
  record.loaded = 1;
  ++m_count;
  return true;
}

const NPCID* NameManager::GetRecord(int index) const {
  if (index < 0 || index >= m_count) return nullptr;
  return &m_records[index];
}

void NameManager::Clear() {
  m_count = 0;
  m_firstIndex = 0;
  m_flag = 0;
}

// Ascending by first id, unsigned; at most 60 records, so an insertion sort (stable,
// no scratch memory).
void NameManager::SortRecords() {
  for (int i = 1; i < m_count; ++i) {
    const NPCID moving = m_records[i];
    int j = i;
    while (j > 0 && m_records[j - 1].firstId > moving.firstId) {
      m_records[j] = m_records[j - 1];
      --j;
    }
    m_records[j] = moving;
  }
}
