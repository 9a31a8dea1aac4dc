#include "scriptobjects/PlacedTriggers.h"

#include <cstring>

#include "core/CMatrix.h"
#include "core/CRC32.h"
#include "core/Print.h"
#include "core/ResourceManager.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/BSUtil.h"
#include "scriptobjects/FlexPropDatabase.h"
#include "scriptobjects/LevelPropertyData.h"
#include "scriptobjects/PlacedTriggerFields.h"
#include "scriptobjects/PropertyCreationCallbackObject.h"
#include "scriptobjects/TriggerObject.h"

// Floats of the level's records are finite numbers, or refused where they are read.
using Vantor::ResourceManager::ReadFiniteFloat;

namespace PlacedTriggers {
namespace {

namespace RM = Vantor::ResourceManager;
using namespace PlacedTriggerField;

struct Placed {
  uint32_t nameId = 0;
  bool hasPosition = false;
  float position[3] = {};
  float heading = 0.0f;
  char script[kMaxText] = {};
  char name[kMaxText] = {};
  char texts[FlexProp::kMaxStringFields][kMaxText] = {};
  int numTexts = 0;
  TriggerObject trigger;
  BSObject* object = nullptr;
};

void CopyText(char* to, const char* from) {
  std::strncpy(to, from, kMaxText - 1);
  to[kMaxText - 1] = '\0';
}

class Reader : public RM::Handler {
 public:
  void Notify(const RM::Id&, const RM::NotifyParams&) override {}

  bool BeginResource(const RM::Id&, int resource) override {
    m_current = nullptr;
    if (m_count >= kMaxTriggers) {
      PRINT_string(PRINT_CHANNEL_ALERT, "PlacedTriggers: record %08X is beyond the %d a level places; skipped\n",
                   static_cast<uint32_t>(resource), kMaxTriggers);
      return false;
    }
    m_current = &m_placed[m_count];
    *m_current = Placed{};
    m_current->nameId = static_cast<uint32_t>(resource);
    return true;
  }

  void ProcessField(const RM::Id&, int, const RM::Field& field) override {
    Placed* placed = m_current;
    if (placed == nullptr) return;
    const uint32_t words = field.GetSize() / 4;
    FlexProp& property = placed->trigger.GetProperty();
    switch (field.GetID()) {
      case kScript: CopyText(placed->script, field.GetString()); return;
      case kName: CopyText(placed->name, field.GetString()); return;
      case kPosition:
        placed->hasPosition = Vantor::ResourceManager::ReadFinitePoint(field, "PlacedTrigger", placed->position);
        return;
      case kHeading: ReadFiniteFloat(field, "PlacedTrigger", placed->heading); return;
      default: break;
    }
    bool kept = true;
    if (field.GetKind() == RM::kFieldKindIntArray) {
      uint32_t values[FlexPropList::kCapacity] = {};
      const uint32_t count = static_cast<uint32_t>(field.GetCount());
      for (uint32_t i = 0; i < count && i < FlexPropList::kCapacity; ++i) values[i] = field.GetCRC(static_cast<int>(i));
      kept = property.SetList(field.GetID(), values, count);
    } else if (field.GetKind() == kTextKind) {
      kept = placed->numTexts < FlexProp::kMaxStringFields;
      if (kept) {
        char* text = placed->texts[placed->numTexts++];
        CopyText(text, field.GetString());
        kept = property.SetString(field.GetID(), text);
      }
    } else if (words >= 1) {
      kept = property.SetInt(field.GetID(), field.GetInt32(0));
    }
    if (!kept) {
      PRINT_string(PRINT_CHANNEL_ALERT, "PlacedTriggers: record %08X: field %08X does not fit its property record\n",
                   placed->nameId, field.GetID());
    }
  }

  void EndResource(const RM::Id&, int) override {
    Placed* placed = m_current;
    m_current = nullptr;
    if (placed == nullptr) return;
    if (placed->script[0] == '\0' || !placed->hasPosition) {
      PRINT_string(PRINT_CHANNEL_ALERT, "PlacedTriggers: record %08X has no %s; not placed\n", placed->nameId,
                   placed->script[0] == '\0' ? "script class" : "position");
      return;
    }
    CMatrix matrix;
    matrix.BuildRotZ(placed->heading);
    matrix.SetPos(CVector3(placed->position[0], placed->position[1], placed->position[2]));
    placed->trigger.SetMatrix(matrix);
    placed->trigger.SetScript(placed->script);
    placed->trigger.GetProperty().SetName(placed->name);
    m_table[m_count] = &placed->trigger;
    ++m_count;
  }

  // The table anew from the level's property records, in index order: record i is
  // trigger i, its name, class and placement the record's, and every field of its
  // class chain a property (texts and lists read from the block, which outlives the
  // table). Records past the table's capacity become no trigger.
  void FillFromPropertyData() {
    m_current = nullptr;
    m_count = 0;
    const int numRecords = propertydata::FlexPropDatabase::GetNumProperties();
    if (numRecords > kMaxTriggers) {
      PRINT_string(PRINT_CHANNEL_ALERT, "PlacedTriggers: the level has %d property records; only the first %d are triggers\n",
                   numRecords, kMaxTriggers);
    }
    propertydata::FlexProp record;
    for (int index = 0; index < numRecords && index < kMaxTriggers; ++index) {
      if (!propertydata::FlexPropDatabase::GetPropertyByIndex(index, record)) break;
      Placed& placed = m_placed[index];
      placed = Placed{};
      TriggerObject& trigger = placed.trigger;
      CMatrix matrix;
      record.GetMatrix(matrix);
      trigger.SetMatrix(matrix);
      trigger.SetScript(record.GetTheClassName());
      for (propertydata::FlexPropClass owner = record.GetClassInfo(); owner.IsValid(); owner = owner.GetParent()) {
        for (uint32_t i = 0; i < owner.GetNumOwnFields(); ++i) {
          CopyField(index, record, static_cast<int32_t>(uint32_t{owner.GetOwnField(i)->id}), trigger.GetProperty());
        }
      }
      // The record's own name wins over a "Name" field.
      trigger.GetProperty().SetName(record.GetName());
      m_table[index] = &trigger;
      m_count = index + 1;
    }
  }

  void Forget() {
    m_count = 0;
    m_current = nullptr;
  }

  int Count() const { return m_count; }
  Placed& At(int index) { return m_placed[index]; }
  TriggerObject* const* Table() const { return m_table; }

 private:
  // One field of a record into the trigger's property record. A field of both a class
  // and its parent is read through the record's own descriptor whichever is met first.
  static void CopyField(int index, const propertydata::FlexProp& record, int32_t fieldId, FlexProp& property) {
    const uint32_t id = static_cast<uint32_t>(fieldId);
    const uint32_t type = record.GetFieldType(fieldId);
    bool kept = true;
    if (PropertyDataFormat::IsListType(type)) {
      const propertydata::FlexPropList list = record.GetList(fieldId);
      uint32_t values[FlexPropList::kCapacity] = {};
      const uint32_t count = list.GetCount();
      for (uint32_t i = 0; i < count && i < FlexPropList::kCapacity; ++i) values[i] = list.Get(i);
      kept = property.SetList(id, values, count);
    } else if (PropertyDataFormat::IsTextType(type)) {
      kept = property.SetString(id, record.GetString(fieldId));
    } else {
      kept = property.SetInt(id, record.GetInt(fieldId));
    }
    if (!kept) {
      PRINT_string(PRINT_CHANNEL_ALERT, "PlacedTriggers: property record %d: field %08X does not fit its trigger\n", index,
                   id);
    }
  }

  // The text kind of the level stream's fields.
  static constexpr uint32_t kTextKind = 3;

  Placed m_placed[kMaxTriggers];
  TriggerObject* m_table[kMaxTriggers] = {};
  int m_count = 0;
  Placed* m_current = nullptr;
};

Reader* g_reader = nullptr;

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
  if (g_reader != nullptr) return;
  g_reader = new Reader;
  if (g_reader != nullptr) RM::Register(g_reader, RM::Id("PlacedTrigger"));
}

void CreateScriptObjects() {
  DestroyScriptObjects();
  // A level whose property data was refused plays on without its scripts.
  if (g_reader == nullptr || IsLevelPropertyDataRefused()) return;
  // The level's property records make the table (the same bytes at every restart).
  if (propertydata::FlexPropDatabase::IsLoaded()) g_reader->FillFromPropertyData();
  for (int i = 0; i < g_reader->Count(); ++i) {
    Placed& placed = g_reader->At(i);
    const char* script = placed.trigger.GetScript();
    // A property class with a creation callback (the player's tuning, level variables)
    // is handed to it and keeps no script object; a player start has none either.
    if (PropertyCreationCallbackObject::CallPropertyCreateCallback(script, &placed.trigger)) continue;
    if (placed.trigger.IsPlayerSpawnPoint()) continue;
    const uint32_t classId = ZQ::CRC32::CalcString(script);
    if (BSObjectClassInfo::Find(classId) == nullptr) {
      RefuseClass(classId, script);
      continue;
    }
    // Numbered and in the live list like every script object; the trigger holds it
    // before its class's callback runs.
    placed.object = CreateBSObject(script, &placed.trigger, placed.trigger.GetBSObjectPlace());
  }
}

void DestroyScriptObjects() {
  if (g_reader == nullptr) return;
  for (int i = 0; i < g_reader->Count(); ++i) {
    Placed& placed = g_reader->At(i);
    BSObject* object = placed.object;
    if (object == nullptr) continue;
    placed.trigger.SetBSObject(nullptr);
    placed.object = nullptr;
    DestroyBSObject(object);
  }
}

void Shutdown() {
  DestroyScriptObjects();
  if (g_reader != nullptr) g_reader->Forget();
  g_numRefusedClasses = 0;
}

int GetNumRefusedScriptClasses() { return g_runRefusedClasses; }

int GetNumTriggers() { return g_reader != nullptr ? g_reader->Count() : 0; }

}  // namespace PlacedTriggers

TriggerObject* const* GetTriggersBegin() {
  using namespace PlacedTriggers;
  return g_reader != nullptr ? g_reader->Table() : nullptr;
}

TriggerObject* const* GetTriggersEnd() {
  using namespace PlacedTriggers;
  return g_reader != nullptr ? g_reader->Table() + g_reader->Count() : nullptr;
}

TriggerObject* GetTrigger(int index) {
  using namespace PlacedTriggers;
  return g_reader != nullptr && index >= 0 && index < g_reader->Count() ? g_reader->Table()[index] : nullptr;
}

int GetTriggerIndex(const TriggerObject* trigger) {
  using namespace PlacedTriggers;
  if (g_reader == nullptr || trigger == nullptr) return -1;
  for (int i = 0; i < g_reader->Count(); ++i) {
    if (g_reader->Table()[i] == trigger) return i;
  }
  return -1;
}
