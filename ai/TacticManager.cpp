/*
 * Builds the level's tactics lists and finds them by CRC. The resource callbacks work in order:
 * Notify makes room for the announced number of lists, then for each record BeginResource picks
 * the next free list, ProcessField turns tactic names into shared tactic objects, and EndResource
 * counts the list as filled. m_current is the list being read and is null between records.
 * Searches cover the first m_filled lists only.
 */
#include "ai/TacticManager.h"

#include <new>

#include "ai/AmbientICSTactic.h"
#include "ai/CloseCombatTactic.h"
#include "ai/CoverPointTactic.h"
#include "ai/CreativeManager.h"
#include "ai/FixedFireTactic.h"
#include "ai/GrenadeReactionsTactic.h"
#include "ai/HotSpotTactic.h"
#include "ai/MMGTactic.h"
#include "ai/TacticPathFinder.h"
#include "ai/TacticVehiclePathFinder.h"
#include "ai/TacticsList.h"
#include "ai/TacticsListFields.h"
#include "core/Print.h"
#include "core/VOP.h"

namespace {

namespace RM = Vantor::ResourceManager;

constexpr const char* kAllocationTag = "tactic_manager.cpp";
constexpr uint32_t kAllocationFlags = 0x400;

TacticManager* s_TacticManagerInstance = nullptr;

}  // namespace

// Creates and registers the manager once; later calls return at once.
void TacticManager::InitClass() {
  if (s_TacticManagerInstance != nullptr) return;
  s_TacticManagerInstance = new TacticManager;
  RM::Register(s_TacticManagerInstance, RM::Id(TacticsListField::kTypeName));
}

// Frees the lists but keeps the registered instance, so GetInstance stays valid and a later Notify
// can fill it again.
void TacticManager::Shutdown() {
  if (s_TacticManagerInstance != nullptr) s_TacticManagerInstance->Free();
}

TacticManager* TacticManager::GetInstance() { return s_TacticManagerInstance; }

// Each key leads to a shared object the caller must not delete; the variant keys pick the same
// kind of tactic with one option bit set. The result is null if neither this table nor the
// scripted tactics know the name, so the scripted manager has to exist before lists that name its
// tactics are read.
ITactic* TacticManager::GetTacticByCRC(unsigned int crc) {
  switch (crc) {
    case FixedFireTactic::kRegistryKey:
      return FixedFireTactic::GetInstance();
    case FixedFireTactic::kNoGrenadesKey:
      return FixedFireTactic::GetVariantInstance(FixedFireTactic::kNoGrenadesBit);
    case FixedFireTactic::kRecentTargetKey:
      return FixedFireTactic::GetVariantInstance(FixedFireTactic::kRecentTargetBit);
    case TacticPathFinder::kRegistryKey:
      return TacticPathFinder::GetInstance();
    case TacticVehiclePathFinder::kRegistryKey:
      return TacticVehiclePathFinder::GetInstance();
    case CloseCombatTactic::kRegistryKey:
      return CloseCombatTactic::GetInstance();
    case AI::AmbientICSTactic::kRegistryKey:
      return AI::AmbientICSTactic::GetInstance();
    case AI::AmbientICSTactic::kVariantKey:
      return AI::AmbientICSTactic::GetVariantInstance();
    case HotSpotTactic::kRegistryKey:
      return HotSpotTactic::GetInstance();
    case AI::Creative::GrenadeReactionsTactic::kRegistryKey:
      return AI::Creative::GrenadeReactionsTactic::GetInstance();
    case AI::MMGTactic::kRegistryKey:
      return AI::MMGTactic::GetInstance();
    case CoverPointTactic::kRegistryKey:
      return CoverPointTactic::GetInstance();
    case CoverPointTactic::kNoThrowKey:
      return CoverPointTactic::GetVariantInstance(CoverPointTactic::kNoThrowBit);
    default:
      break;
  }
  // Any other name may be a scripted tactic's.
  AI::Creative::Manager* scripted = AI::Creative::Manager::GetSingleton();
  return scripted != nullptr ? scripted->GetTactic(crc) : nullptr;
}

// An unknown CRC gets the first list: with lists A, B and C filled, asking for D returns A. Null
// means that no list is filled.
TacticsList* TacticManager::GetTacticList(unsigned int crc, const char*) const {
  if (m_filled == 0) return nullptr;
  for (int32_t i = 0; i < m_filled; ++i) {
    if (m_lists[i].GetCrc() == crc) return &m_lists[i];
  }
  return &m_lists[0];
}

void TacticManager::Free() {
  if (m_lists != nullptr) {
    // Notify constructs m_count lists, so that many are destroyed, filled or not. They were built
    // in a raw VOP block, hence the explicit destructor calls. Pointers handed out by
    // GetTacticList are dead after this.
    for (int32_t i = 0; i < m_count; ++i) m_lists[i].~TacticsList();
    VOP_free(m_lists);
  }
  m_lists = nullptr;
  m_count = 0;
  m_filled = 0;
  m_current = nullptr;
}

void TacticManager::Notify(const RM::Id&, const RM::NotifyParams& params) {
  // The old lists go first, so an empty announcement or a failed allocation leaves none. m_count
  // is then 0, and BeginResource refuses each record that follows.
  Free();
  if (params.count <= 0) return;
  // Computed in 64 bits because VOP_alloc takes a 32-bit size. With 136-byte lists, 20 million of
  // them need 2,720,000,000 bytes, more than INT32_MAX, and count as no memory instead of wrapping
  // to a wrong size.
  const int64_t bytes = int64_t{params.count} * static_cast<int64_t>(sizeof(TacticsList));
  void* memory = bytes <= INT32_MAX ? VOP_alloc(kAllocationTag, static_cast<int32_t>(bytes), kAllocationFlags) : nullptr;
  if (memory == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "TacticManager: no memory for %d tactics lists; none are kept\n", params.count);
    return;
  }
  m_lists = static_cast<TacticsList*>(memory);
  for (int32_t i = 0; i < params.count; ++i) new (&m_lists[i]) TacticsList();
  m_count = params.count;
}

bool TacticManager::BeginResource(const RM::Id&, int resource) {
  // A refused record leaves this null, so its fields are ignored and EndResource does not count
  // it. After an announcement of 2, the third record finds m_filled at 2 and is refused.
  m_current = nullptr;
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
    // The limit counts the names in the field, unknown ones included, so the 17th name ends the
    // reading even if some before it were skipped.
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
    // The list can be full before the 17th name when the record carries more than one tactic
    // field, since each field adds to the same list.
    if (!m_current->AddTactic(tactic)) {
      PRINT_string(PRINT_CHANNEL_ALERT, "TacticManager: tactics list %08X holds %d tactics; tactic %08X is left out\n",
                   m_current->GetCrc(), TacticsList::kMaxTactics, name);
    }
  }
}

void TacticManager::EndResource(const RM::Id&, int) {
  if (m_current == nullptr) return;
  m_current = nullptr;
  // Counted only here, so GetTacticList never returns a list whose record is still being read.
  ++m_filled;
}
