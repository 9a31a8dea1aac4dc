/*
 * Gathers a level's mounted-gun definitions from the resource stream into one fixed array and
 * looks them up by name id. Notify sums the announced counts, the first BeginResource allocates
 * the array from that sum, ProcessField fills a scratch record and EndResource appends it, so the
 * announcements have to come before the first record. Shutdown frees the array and resets the
 * counts, after which the same registered manager can read a new stream.
 */
#include "ai/rigs/MMGManager.h"

#include <new>

#include "ai/rigs/RigFields.h"
#include "core/Print.h"
#include "core/ResourceManager.h"
#include "core/VOP.h"

namespace AI::RuntimeRig {

namespace RM = Vantor::ResourceManager;

namespace {

class MMGManagerPrivate : public MMGManager, public RM::Handler {
 public:
  ~MMGManagerPrivate() override { Free(); }

  const MMGDefinition* FindMMGDefinition(uint32_t name) const override {
    for (int i = 0; i < m_added; ++i) {
      if (m_definitions[i].name == name) return &m_definitions[i];
    }
    return nullptr;
  }
  int GetAnnouncedCount() const override { return m_announced; }
  int GetCount() const override { return m_added; }

  void Notify(const RM::Id&, const RM::NotifyParams& params) override {
    if (params.count > 0) m_announced += params.count;
  }

  bool BeginResource(const RM::Id&, int resource) override {
    m_building = false;
    // Tried once until the next Free: m_allocated is set before the outcome is known, so a failed
    // allocation leaves the capacity at 0 and the records that follow are refused below.
    if (!m_allocated) {
      m_allocated = true;
      if (m_announced > 0) {
        void* block = VOP_alloc("MMGDefinitions", m_announced * static_cast<int32_t>(sizeof(MMGDefinition)), 0);
        m_definitions = static_cast<MMGDefinition*>(block);
        m_capacity = m_definitions != nullptr ? m_announced : 0;
      }
    }
    // With 3 announced, a fourth record finds m_added at 3 and is refused; m_building stays false,
    // so its fields and its end are ignored too.
    if (m_added >= m_capacity) {
      PRINT_string(PRINT_CHANNEL_ALERT, "MMGManager: definition %08X is beyond the %d announced; skipped\n",
                   static_cast<uint32_t>(resource), m_capacity);
      return false;
    }
    // Starts from the defaults, so a field absent from this record reads 0 and not the previous
    // record's value.
    m_record = MMGDefinition{};
    m_record.name = static_cast<uint32_t>(resource);
    m_building = true;
    return true;
  }

  void ProcessField(const RM::Id&, int, const RM::Field& field) override {
    if (!m_building) return;
    switch (field.GetID()) {
      case MMGDefinitionField::kRigType: m_record.rigType = field.GetInt32(0); return;
      case MMGDefinitionField::kPlayerGun: m_record.playerGun = field.GetInt32(0); return;
      case MMGDefinitionField::kEnemyGun: m_record.enemyGun = field.GetInt32(0); return;
      case MMGDefinitionField::kWeaponObject: m_record.weaponObject = field.GetInt32(0); return;
      case MMGDefinitionField::kMountObject: m_record.mountObject = field.GetInt32(0); return;
      default: return;
    }
  }

  void EndResource(const RM::Id&, int) override {
    if (!m_building) return;
    m_building = false;
    m_definitions[m_added++] = m_record;
  }

  void Free() {
    // FindMMGDefinition hands out pointers into this block, so they end here.
    if (m_definitions != nullptr) VOP_free(m_definitions);
    m_definitions = nullptr;
    m_capacity = 0;
    m_announced = 0;
    m_added = 0;
    m_allocated = false;
    m_building = false;
  }

 private:
  int m_announced = 0;
  int m_added = 0;
  int m_capacity = 0;
  MMGDefinition* m_definitions = nullptr;
  bool m_allocated = false;
  bool m_building = false;
  MMGDefinition m_record;
};

MMGManagerPrivate* s_manager = nullptr;

}  // namespace

void MMGManager::InitClass() {
  if (s_manager != nullptr) return;
  s_manager = new MMGManagerPrivate;
  if (s_manager != nullptr) RM::Register(s_manager, RM::Id(MMGDefinitionField::kType));
}

MMGManager* MMGManager::GetSingletonPtr() { return s_manager; }

void MMGManager::Shutdown() {
  if (s_manager != nullptr) s_manager->Free();
}

}  // namespace AI::RuntimeRig
