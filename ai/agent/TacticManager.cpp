/*
 * Turns the level stream's records into tactics lists that agents look up by CRC. Two stores work
 * together: a fixed table from key to getter, filled by registration, and an allocated array of
 * lists, replaced at each notification. For the array the handler calls run in the order Notify,
 * then BeginResource, ProcessField and EndResource for each record, with m_current joining the
 * last three. Names are resolved while a field is read, so a tactic registered afterwards does not
 * enter lists already built.
 */
#include "ai/agent/TacticManager.h"

#include <new>

#include "ai/agent/TacticsList.h"
#include "ai/agent/TacticsListFields.h"
#include "core/Print.h"
#include "core/VOP.h"

namespace {

namespace RM = Vantor::ResourceManager;

constexpr const char* kAllocationTag = "tactic_manager.cpp";
constexpr uint32_t kAllocationFlags = 0x400;

TacticManager* s_TacticManagerInstance = nullptr;

// The registration list: it lives as long as the program, apart from every level.
struct RegisteredTactic {
  uint32_t key = 0;
  TacticManager::TacticGetter getter = nullptr;
};
RegisteredTactic s_registered[TacticManager::kMaxRegisteredTactics];
// Entries below this count are in use, and their keys are unique because RegisterTactic replaces a
// known key in place.
int32_t s_registeredCount = 0;

}  // namespace

void TacticManager::InitClass() {
  if (s_TacticManagerInstance != nullptr) return;
  s_TacticManagerInstance = new TacticManager;
  RM::Register(s_TacticManagerInstance, RM::Id(TacticsListField::kTypeName));
}

// Frees the lists but keeps the manager and its registration with the stream, so a later
// notification can fill it again.
void TacticManager::Shutdown() {
  if (s_TacticManagerInstance != nullptr) s_TacticManagerInstance->Free();
}

TacticManager* TacticManager::GetInstance() { return s_TacticManagerInstance; }

bool TacticManager::RegisterTactic(uint32_t key, TacticGetter getter) {
  // Known keys are looked for before the room check, so replacing a getter works even when the
  // table is full.
  for (int32_t i = 0; i < s_registeredCount; ++i) {
    if (s_registered[i].key != key) continue;
    s_registered[i].getter = getter;
    return true;
  }
  if (s_registeredCount >= kMaxRegisteredTactics) {
    PRINT_string(PRINT_CHANNEL_ALERT, "TacticManager: %d tactics are registered already; tactic %08X is not\n",
                 kMaxRegisteredTactics, key);
    return false;
  }
  s_registered[s_registeredCount++] = {key, getter};
  return true;
}

ITactic* TacticManager::GetTacticByCRC(unsigned int crc) {
  for (int32_t i = 0; i < s_registeredCount; ++i) {
    // The getter runs at each lookup, so the table stores no tactic pointers and a null from the
    // getter reaches the caller as if the key were unknown.
    if (s_registered[i].key == crc) return s_registered[i].getter();
  }
  return nullptr;
}

TacticsList* TacticManager::GetTacticList(unsigned int crc, const char*) const {
  if (m_filled == 0) return nullptr;
  // The search stops at m_filled, so a list still being read is not found. The returned pointer
  // goes into the array and dangles after the next Notify or Shutdown.
  for (int32_t i = 0; i < m_filled; ++i) {
    if (m_lists[i].GetCrc() == crc) return &m_lists[i];
  }
  return &m_lists[0];
}

void TacticManager::Free() {
  if (m_lists != nullptr) {
    // The lists were built by placement new in raw memory, so their destructors are called by
    // hand. The loop runs to m_count and not m_filled, because Notify constructs each announced
    // list, used or not.
    for (int32_t i = 0; i < m_count; ++i) m_lists[i].~TacticsList();
    VOP_free(m_lists);
  }
  m_lists = nullptr;
  m_count = 0;
  m_filled = 0;
  m_current = nullptr;
}

void TacticManager::Notify(const RM::Id&, const RM::NotifyParams& params) {
  // The old lists go before the count is checked, so a level that announces none does not keep
  // those of the level before.
  Free();
  if (params.count <= 0) return;
  // The size is worked out in 64 bits because the allocator takes a 32-bit one. With 8-byte
  // pointers a list takes 136 bytes (16 × 8 + 4 + 4), so 15,790,321 lists would already pass
  // INT32_MAX and are handled like a failed allocation.
  const int64_t bytes = int64_t{params.count} * static_cast<int64_t>(sizeof(TacticsList));
  void* memory = bytes <= INT32_MAX ? VOP_alloc(kAllocationTag, static_cast<int32_t>(bytes), kAllocationFlags) : nullptr;
  if (memory == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "TacticManager: no memory for %d tactics lists; none are kept\n", params.count);
    return;
  }
  m_lists = static_cast<TacticsList*>(memory);
  for (int32_t i = 0; i < params.count; ++i) new (&m_lists[i]) TacticsList();
  // Set only once the lists exist. After a failed allocation the count stays 0, and BeginResource
  // refuses each record.
  m_count = params.count;
}

bool TacticManager::BeginResource(const RM::Id&, int resource) {
  m_current = nullptr;
  // With 3 lists announced, the fourth record finds m_filled at 3 and is refused. m_current is
  // then null, which makes ProcessField and EndResource pass over that record.
  if (m_filled >= m_count) {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "TacticManager: tactics list record %08X is beyond the %d the level stream announced; skipped\n",
                 static_cast<uint32_t>(resource), m_count);
    return false;
  }
  m_current = &m_lists[m_filled];
  m_current->SetCrc(static_cast<uint32_t>(resource));
  return true;
}

void TacticManager::ProcessField(const RM::Id&, int, const RM::Field& field) {
  if (m_current == nullptr || field.GetID() != TacticsListField::kTactic) return;
  const int32_t names = field.GetCount();
  for (int32_t i = 0; i < names; ++i) {
    const uint32_t name = field.GetCRC(i);
    // The index counts unknown names too. Of 20 names with 3 unknown among the first 16, the list
    // gets 13 and reading stops at the seventeenth.
    if (i >= TacticsList::kMaxTactics) {
      PRINT_string(PRINT_CHANNEL_ALERT,
                   "TacticManager: tactics list record %08X names %d tactics, more than %d; tactic %08X and those "
                   "after it are left out\n",
                   m_current->GetCrc(), names, TacticsList::kMaxTactics, name);
      return;
    }
    ITactic* tactic = GetTacticByCRC(name);
    if (tactic == nullptr) {
      // The level names a tactic this program does not make: a developer's note.
      SysPrintMsg("TacticManager: tactics list %08X: no tactic is known by %08X; left out\n", m_current->GetCrc(),
                  name);
      continue;
    }
    // This fails when the field comes more than once in a record: after 10 tactics from one field,
    // a second with 10 adds 6 and the other 4 are reported.
    if (!m_current->AddTactic(tactic)) {
      PRINT_string(PRINT_CHANNEL_ALERT, "TacticManager: tactics list %08X holds %d tactics; tactic %08X is left out\n",
                   m_current->GetCrc(), TacticsList::kMaxTactics, name);
    }
  }
}

void TacticManager::EndResource(const RM::Id&, int) {
  if (m_current == nullptr) return;
  m_current = nullptr;
  // Only now does the list become visible to GetTacticList, and the next record moves on to a new
  // slot.
  ++m_filled;
}
