/*
 * Gathers the level's archetype records into one table and looks them up by id. For each stream
 * entry Notify makes room, then a record comes as BeginResource, its ProcessField calls and
 * EndResource, which share m_current as the record being filled. A record counts for lookups only
 * once EndResource has raised m_filled. Shutdown empties the table but leaves the manager in place
 * and registered, so later records can fill it again.
 */
#include "ai/agent/CArchetypeManager.h"

#include <cmath>
#include <cstring>

#include "ai/agent/ArchetypeFields.h"
#include "core/MathFun.h"
#include "core/Print.h"
#include "core/VOP.h"

// Floats of the level's records are finite numbers, or refused where they are read.
using Vantor::ResourceManager::ReadFiniteFloat;

namespace AI::Archetype {
namespace {

namespace RM = Vantor::ResourceManager;

constexpr uint32_t kAllocationFlags = 0x400;
constexpr float kHalfDegreeInRadians = 0.5f * kestrel::core::kDegreesToRadians;

class CArchetypeManagerPrivate : public CArchetypeManager, public RM::Handler {
 public:
  ~CArchetypeManagerPrivate() override { Free(); }

  const Record* GetArchetype(unsigned int id, const char*) override {
    if (m_filled == 0) return nullptr;
    for (int i = 0; i < m_filled; ++i) {
      if (m_records[i].archetypeId == id) return &m_records[i];
    }
    // An unknown id still gets a record, so a caller that needs an exact match must compare
    // archetypeId itself.
    return &m_records[0];
  }
  int GetNumArchetypes() const override { return m_filled; }

  // Each stream entry of the type announces its records: the table grows by them,
  // keeping the records already read, so a type split over two entries keeps all.
  void Notify(const RM::Id&, const RM::NotifyParams& params) override {
    if (params.count <= 0) return;
    const int64_t total = int64_t{m_count} + params.count;
    // The size is worked out in 64 bits, so a huge count is refused rather than wrapped. Entries
    // add up: 3 records announced, then 2 more, give a table of 5. The limit on bytes also keeps
    // total within int32_t for m_count.
    const int64_t bytes = total * static_cast<int64_t>(sizeof(Record));
    void* memory = bytes <= INT32_MAX ? VOP_alloc("Archetype.cpp", static_cast<int32_t>(bytes), kAllocationFlags)
                                      : nullptr;
    // On failure the old table and its count stay; records beyond it are turned away by
    // BeginResource.
    if (memory == nullptr) {
      PRINT_string(PRINT_CHANNEL_ALERT, "Archetypes: no memory for %d more archetype records; they are skipped\n",
                   params.count);
      return;
    }
    std::memset(memory, 0, static_cast<size_t>(bytes));
    auto* records = static_cast<Record*>(memory);
    if (m_records != nullptr) {
      std::memcpy(records, m_records, sizeof(Record) * static_cast<size_t>(m_filled));
      // Growing moves the table, so a pointer from GetArchetype does not outlive the next growth,
      // and Notify must not come between BeginResource and EndResource, whose m_current would
      // still point into the old block.
      VOP_free(m_records);
    }
    m_records = records;
    m_count = static_cast<int32_t>(total);
  }

  bool BeginResource(const RM::Id&, int resource) override {
    // Cleared first so that the fields of a refused record are dropped by ProcessField.
    m_current = nullptr;
    if (m_filled >= m_count) {
      PRINT_string(PRINT_CHANNEL_ALERT,
                   "Archetypes: archetype record %08X is beyond the %d the level stream announced; skipped\n",
                   static_cast<uint32_t>(resource), m_count);
      return false;
    }
    m_current = &m_records[m_filled];
    m_current->archetypeId = static_cast<uint32_t>(resource);
    return true;
  }

  void ProcessField(const RM::Id&, int, const RM::Field& field) override {
    if (m_current != nullptr) Store(*m_current, field);
  }

  void EndResource(const RM::Id&, int) override {
    if (m_current == nullptr) return;
    m_current = nullptr;
    ++m_filled;
  }

  // Also run by the destructor; the cleared pointer and counts let it run twice and make lookups
  // answer null.
  void Free() {
    if (m_records != nullptr) VOP_free(m_records);
    m_records = nullptr;
    m_count = 0;
    m_filled = 0;
    m_current = nullptr;
  }

 private:
  static void Store(Record& record, const RM::Field& field) {
    using namespace ArchetypeField;
    const uint32_t id = field.GetID();
    const auto flag = [&] { return static_cast<uint8_t>(field.GetInt32(0) != 0 ? 1 : 0); };
    switch (id) {
      case kType: record.type = field.GetCRC(0); return;
      case kMaxHealth: record.maxHealth = field.GetInt32(0); return;
      case kCanGoProne: record.canGoProne = flag(); return;
      case kNemesis: record.nemesis = flag(); return;
      case kFlag: record.flag = flag(); return;
      case kTargetingRange: ReadFiniteFloat(field, "ArchetypeType", record.targetingRange); return;
      case kBurstMin: record.burstMin = field.GetInt32(0); return;
      case kBurstMax: record.burstMax = field.GetInt32(0); return;
      case kThrowIntervalMin: ReadFiniteFloat(field, "ArchetypeType", record.throwIntervalMin); return;
      case kThrowIntervalMax: ReadFiniteFloat(field, "ArchetypeType", record.throwIntervalMax); return;
      case kThrowRange: ReadFiniteFloat(field, "ArchetypeType", record.throwRange); return;
      case kValue1: ReadFiniteFloat(field, "ArchetypeType", record.value1); return;
      // The full angle is halved and stored as a cosine: 90 degrees gives cos 45, about 0.707. A
      // refused value leaves the zero fill, which equals a full angle of 180 degrees.
      case kFieldOfView: {
        float degrees = 0.0f;
        if (ReadFiniteFloat(field, "ArchetypeType", degrees)) record.fieldOfViewCosine = std::cos(degrees * kHalfDegreeInRadians);
        return;
      }
      case kValue2: ReadFiniteFloat(field, "ArchetypeType", record.value2); return;
      case kLeadTime: ReadFiniteFloat(field, "ArchetypeType", record.leadTime); return;
      case kMemoryTime: ReadFiniteFloat(field, "ArchetypeType", record.memoryTime); return;
      case kParachuteMinDescentSpeed: ReadFiniteFloat(field, "ArchetypeType", record.parachuteMinDescentSpeed); return;
      case kParachuteMaxDescentSpeed: ReadFiniteFloat(field, "ArchetypeType", record.parachuteMaxDescentSpeed); return;
      case kParachuteFadeTime: ReadFiniteFloat(field, "ArchetypeType", record.parachuteFadeTime); return;
      case kParachuteHorizontalSpeed: ReadFiniteFloat(field, "ArchetypeType", record.parachuteHorizontalSpeed); return;
      case kGoodShotTolerance: ReadFiniteFloat(field, "ArchetypeType", record.goodShotTolerance); return;
      case kAimLagAtRange: ReadFiniteFloat(field, "ArchetypeType", record.aimLagAtRange); return;
      case kAimLagAtZeroRange: ReadFiniteFloat(field, "ArchetypeType", record.aimLagAtZeroRange); return;
      case kTacticsList: record.tacticsList = field.GetCRC(0); return;
      default: break;
    }
    // Each accuracy id fills the slot at its own index, so the second id sets accuracy[1]; an id
    // known neither here nor above is ignored.
    for (int difficulty = 0; difficulty < 4; ++difficulty) {
      if (id == kAccuracy[difficulty]) ReadFiniteFloat(field, "ArchetypeType", record.accuracy[difficulty]);
    }
  }

  Record* m_records = nullptr;
  int32_t m_count = 0;   // announced by the Notify calls of the level
  // Never above m_count; the slots from here up are offered to no lookup.
  int32_t m_filled = 0;
  Record* m_current = nullptr;
};

CArchetypeManagerPrivate* g_ArchetypeManager = nullptr;

}  // namespace

bool CArchetypeManager::InitClass() {
  // A second call neither makes another manager nor registers twice.
  if (g_ArchetypeManager == nullptr) {
    g_ArchetypeManager = new CArchetypeManagerPrivate;
    RM::Register(g_ArchetypeManager, RM::Id("ArchetypeType"));
  }
  return g_ArchetypeManager != nullptr;
}

void CArchetypeManager::Shutdown() {
  if (g_ArchetypeManager != nullptr) g_ArchetypeManager->Free();
}

CArchetypeManager* CArchetypeManager::GetSingleton() { return g_ArchetypeManager; }

}  // namespace AI::Archetype
