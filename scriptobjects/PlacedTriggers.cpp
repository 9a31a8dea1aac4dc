#include "scriptobjects/PlacedTriggers.h"

#include <cstring>
#include <memory>
#include <new>

#include "core/CRC32.h"
#include "core/Print.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/BSUtil.h"
#include "scriptobjects/FlexPropDatabase.h"
#include "scriptobjects/LevelPropertyData.h"
#include "scriptobjects/NavPoints.h"
#include "scriptobjects/PlacedTriggerFields.h"
#include "scriptobjects/PropertyCreationCallbackObject.h"
#include "scriptobjects/TriggerObject.h"

namespace PlacedTriggers {
namespace {

// A trigger of the table and the script object made for it.
struct Placed {
  TriggerObject trigger;
  BSObject* object = nullptr;
};

// The trigger table, built from the level's property records.
class TriggerTable {
 public:
  // The table anew from the level's property records, in index order: record i is
  // trigger i, which reads its name, class, placement and fields from the record in
  // the block (which outlives the table). Records past the table's capacity become no
  // trigger.
  void FillFromPropertyData() {
    m_count = 0;
    const int numRecords = propertydata::FlexPropDatabase::GetNumProperties();
    if (numRecords > kMaxTriggers) {
      PRINT_string(PRINT_CHANNEL_ALERT, "PlacedTriggers: the level has %d property records; only the first %d are triggers\n",
                   numRecords, kMaxTriggers);
    }
    const int numTriggers = numRecords < kMaxTriggers ? numRecords : kMaxTriggers;
    if (!Reserve(numTriggers)) return;
    propertydata::FlexProp record;
    for (int index = 0; index < numTriggers; ++index) {
      if (!propertydata::FlexPropDatabase::GetPropertyByIndex(index, record)) break;
      Placed& placed = m_placed[index];
      placed.object = nullptr;
      TriggerObject& trigger = placed.trigger;
      trigger.Reset();
      trigger.SetRecord(record);
      trigger.SetFlags(TriggerObject::kInTableFlag);
      m_table[index] = &trigger;
      m_count = index + 1;
    }
  }

  // The entries in use are reset (no flags, object or record) and the table is empty.
  void Forget() {
    for (int index = 0; index < m_count; ++index) m_placed[index].trigger.Reset();
    m_count = 0;
  }
  // Level end: the entries' memory goes too.
  void Release() {
    Forget();
    m_capacity = 0;
    m_placed.reset();
    m_table.reset();
  }

  int Count() const { return m_count; }
  Placed& At(int index) { return m_placed[index]; }
  TriggerObject* const* Table() const { return m_table.get(); }

 private:
  // Room for the level's triggers, made at its start (a restart finds it made); false,
  // with a message, when there is no memory for them.
  bool Reserve(int numTriggers) {
    if (numTriggers <= m_capacity) return true;
    Release();
    m_placed.reset(new (std::nothrow) Placed[static_cast<size_t>(numTriggers)]);
    m_table.reset(new (std::nothrow) TriggerObject*[static_cast<size_t>(numTriggers)]);
    if (m_placed == nullptr || m_table == nullptr) {
      PRINT_string(PRINT_CHANNEL_ALERT, "PlacedTriggers: no memory for the level's %d triggers\n", numTriggers);
      Release();
      return false;
    }
    m_capacity = numTriggers;
    return true;
  }

  // The level's entries, as many as its records up to the table's capacity.
  std::unique_ptr<Placed[]> m_placed;
  std::unique_ptr<TriggerObject*[]> m_table;
  int m_capacity = 0;
  int m_count = 0;
};

TriggerTable* g_table = nullptr;

// The script classes of the level whose objects were refused, each said once a level
// (a restart places the same objects again), and the run's count of them.
constexpr int kMaxRefusedClasses = 64;
uint32_t g_refusedClasses[kMaxRefusedClasses] = {};
int g_numRefusedClasses = 0;
int g_runRefusedClasses = 0;

void RefuseClass(uint32_t classId, const char* name) {
  for (int i = 0; i < g_numRefusedClasses; ++i) {
    if (g_refusedClasses[i] == classId) return;
  }
  if (g_numRefusedClasses < kMaxRefusedClasses) g_refusedClasses[g_numRefusedClasses++] = classId;
  ++g_runRefusedClasses;
  PRINT_string(PRINT_CHANNEL_ALERT, "PlacedTriggers: script class %s is not built; its placed objects are refused\n", name);
}

}  // namespace

void InitClass() {
  if (g_table != nullptr) return;
  g_table = new TriggerTable;
}

void CreateScriptObjects() {
  DestroyScriptObjects();
  NavPoints::ForgetNavPoints();
  if (g_table == nullptr) return;
  // The level's property records make the table (the same bytes at every restart). A
  // level without property data, or whose data was refused, plays on without triggers
  // and scripts.
  if (!propertydata::FlexPropDatabase::IsLoaded() || IsLevelPropertyDataRefused()) return g_table->Forget();
  g_table->FillFromPropertyData();
  for (int i = 0; i < g_table->Count(); ++i) {
    Placed& placed = g_table->At(i);
    const char* script = placed.trigger.GetScript();
    // A property class with a creation callback (the player's tuning, level variables)
    // is handed to it and keeps no script object; a player start and a flag spawn point
    // (the modes find them in the table) have none either.
    if (PropertyCreationCallbackObject::CallPropertyCreateCallback(script, &placed.trigger)) continue;
    if (placed.trigger.IsPlayerSpawnPoint() || placed.trigger.IsFlagSpawnPoint()) continue;
    if (script[0] == '\0') continue;
    const BSObjectClassInfo* info = ResolveScriptClass(script, &placed.trigger);
    if (info == nullptr) {
      RefuseClass(ZQ::CRC32::CalcString(script), script);
      continue;
    }
    // Numbered and in the live list like every script object; the trigger holds it
    // before its class's callback runs.
    placed.object = CreateBSObjectOfClass(*info, script, &placed.trigger, placed.trigger.GetBSObjectPlace());
  }
}

void DestroyScriptObjects() {
  if (g_table == nullptr) return;
  for (int i = 0; i < g_table->Count(); ++i) {
    Placed& placed = g_table->At(i);
    BSObject* object = placed.object;
    if (object == nullptr) continue;
    placed.trigger.SetBSObject(nullptr);
    placed.object = nullptr;
    DestroyBSObject(object);
  }
}

void Shutdown() {
  DestroyScriptObjects();
  NavPoints::ForgetNavPoints();
  if (g_table != nullptr) g_table->Release();
  g_numRefusedClasses = 0;
}

int GetNumRefusedScriptClasses() { return g_runRefusedClasses; }

int GetNumTriggers() { return g_table != nullptr ? g_table->Count() : 0; }

}  // namespace PlacedTriggers

TriggerObject* const* GetTriggersBegin() {
  using namespace PlacedTriggers;
  return g_table != nullptr ? g_table->Table() : nullptr;
}

TriggerObject* const* GetTriggersEnd() {
  using namespace PlacedTriggers;
  return g_table != nullptr ? g_table->Table() + g_table->Count() : nullptr;
}

TriggerObject* GetTrigger(int index) {
  using namespace PlacedTriggers;
  return g_table != nullptr && index >= 0 && index < g_table->Count() ? g_table->Table()[index] : nullptr;
}

int GetTriggerIndex(const TriggerObject* trigger) {
  using namespace PlacedTriggers;
  if (g_table == nullptr || trigger == nullptr) return -1;
  for (int i = 0; i < g_table->Count(); ++i) {
    if (g_table->Table()[i] == trigger) return i;
  }
  return -1;
}
