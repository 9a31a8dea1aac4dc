/*
 * Turns level records into light definitions and builds lights from them in a fixed block of
 * slots. Two record handlers add definitions to a table sorted by key; CreateAnimLight looks a key
 * up, constructs the light in a free slot and puts it in the scene. A light is first marked for
 * destruction, and its slot comes free when _FinalDestroyAnimLight runs. Init has to come before
 * the first light, since the pool size starts at 0.
 */
#include "render/CAnimLightManager.h"

#include <new>

#include "core/CRC32.h"
#include "core/NameCrc.h"
#include "core/Print.h"
#include "core/VOP.h"
#include "render/AnimLightDefFields.h"
#include "scene/CDestructorQueue.h"
#include "scene/CScene.h"
#include "scriptobjects/PropertyCreationCallbackObject.h"
#include "scriptobjects/TriggerObject.h"

CAnimLightManager& CAnimLightManager::GetSingleton() {
  static CAnimLightManager s_manager;
  return s_manager;
}

void CAnimLightManager::Init(int32_t poolSize) {
  CAnimLightManager& m = GetSingleton();
  if (poolSize > kMaxAnimLights) {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "CAnimLightManager::Init: AnimLightPoolSize is greater than maximum allowed anim lights.  Clamping "
                 "to MAX_NUM_ANIM_LIGHTS.\n");
    poolSize = kMaxAnimLights;
  }
  m.m_poolSize = poolSize > 0 ? poolSize : 0;
  m.ClearDefs();
}

void CAnimLightManager::Reset() {
  CAnimLightManager& m = GetSingleton();
  for (int i = 0; i < m.m_count; ++i) m.m_order[i]->MarkForDestruction(1);
  m.ClearDefs();
}

void CAnimLightManager::Shutdown() {
  Reset();
  CDestructorQueue::Reset();
  CAnimLightManager& m = GetSingleton();
  // Lights no queue run destroyed (none in play) go with their slots.
  while (m.m_count > 0) m._FinalDestroyAnimLight(*m.m_order[m.m_count - 1]);
  m.m_poolSize = 0;
  // Reset has already released the definitions that the entries point to. A capacity of 0 makes
  // the next AddDef allocate a new table.
  VOP_free(m.m_defs);
  m.m_defs = nullptr;
  m.m_defCapacity = 0;
}

// Definitions are built by placement new in VOP_alloc memory, so destructor and free are separate
// calls. The table itself is kept for reuse.
void CAnimLightManager::ClearDefs() {
  for (int i = 0; i < m_defCount; ++i) {
    m_defs[i].definition->~CAnimLightDef();
    VOP_free(m_defs[i].definition);
  }
  m_defCount = 0;
}

// Both allocations come before any entry moves, so a failure leaves the definitions as they were.
// With keys 10 and 30, adding 20 finds at = 1 and shifts 30 to index 2.
bool CAnimLightManager::AddDef(uint32_t key, const CAnimLightDef& definition) {
  int at = 0;
  while (at < m_defCount && m_defs[at].key < key) ++at;
  if (at < m_defCount && m_defs[at].key == key) return false;
  if (m_defCount == m_defCapacity) {
    const int capacity = m_defCapacity == 0 ? 16 : 2 * m_defCapacity;
    auto* grown = static_cast<DefEntry*>(VOP_alloc("CAnimLightManager::Defs", capacity * int(sizeof(DefEntry)), 0));
    if (grown == nullptr) return false;
    for (int i = 0; i < m_defCount; ++i) grown[i] = m_defs[i];
    VOP_free(m_defs);
    m_defs = grown;
    m_defCapacity = capacity;
  }
  // Each definition has a block of its own, so the pointers held by live lights stay good when the
  // table grows or its entries shift.
  void* memory = VOP_alloc("CAnimLightDef", int(sizeof(CAnimLightDef)), 0);
  if (memory == nullptr) return false;
  for (int i = m_defCount; i > at; --i) m_defs[i] = m_defs[i - 1];
  m_defs[at] = DefEntry{key, new (memory) CAnimLightDef(definition)};
  ++m_defCount;
  return true;
}

// Binary search, which relies on AddDef keeping the keys ascending. An empty table starts with
// high = -1 and returns null.
const CAnimLightDef* CAnimLightManager::FindDef(uint32_t key) const {
  int low = 0;
  int high = m_defCount - 1;
  while (low <= high) {
    const int middle = (low + high) / 2;
    if (m_defs[middle].key == key) return m_defs[middle].definition;
    if (m_defs[middle].key < key) low = middle + 1;
    else high = middle - 1;
  }
  return nullptr;
}

CAnimLight* CAnimLightManager::CreateAnimLight(unsigned int key, const CMatrix& world) {
  const CAnimLightDef* definition = FindDef(key);
  if (definition == nullptr || m_count >= m_poolSize) return nullptr;
  // The search ends inside the array: m_count slots are in use, which is below m_poolSize, itself
  // at most 128. The lowest free slot is reused first, so slot order says nothing about age;
  // m_order does.
  int slot = 0;
  while (m_used[slot]) ++slot;
  auto* light = new (m_storage[slot]) CAnimLight(*definition);
  m_used[slot] = true;
  m_order[m_count++] = light;
  CScene::g_scene.Add(*light, nullptr);
  light->SetTMLocalToWorld(world);
  return light;
}

// The light stays counted and keeps its slot until _FinalDestroyAnimLight runs, so a full pool
// does not gain room from the marking itself.
void CAnimLightManager::DestroyAnimLight(CAnimLight& light) {
  CScene::g_scene.Remove(light);
  light.MarkForDestruction(1);
}

// Does nothing for a light that is not in m_order. Later entries move down one place, which keeps
// the creation order.
void CAnimLightManager::_FinalDestroyAnimLight(CAnimLight& light) {
  int index = 0;
  while (index < m_count && m_order[index] != &light) ++index;
  if (index == m_count) return;
  for (int i = index + 1; i < m_count; ++i) m_order[i - 1] = m_order[i];
  m_order[--m_count] = nullptr;
  // The slot follows from the address: an offset of 3 * sizeof(CAnimLight) gives slot 3.
  const auto slot = (reinterpret_cast<unsigned char*>(&light) - &m_storage[0][0]) / sizeof(CAnimLight);
  light.~CAnimLight();
  m_used[slot] = false;
}

namespace {

// "DynamicLightTuning" records share the radius field of "AnimLightDef" records.
constexpr uint32_t kLightRadius = AnimLightDefField::kRadius;

// Field ids of the "DynamicLightTuning" records.
constexpr uint32_t kTuningName = NameCrc("Name");
constexpr uint32_t kTuningColor1[3] = {3827485981u, 2381114002u, 2150202190u};
constexpr uint32_t kTuningColor2[3] = {2743252941u, 3154440207u, 113052128u};
constexpr uint32_t kTuningDuration = 2470760427u;

// The flash of a tuning record: its first colour at this share of the second's.
constexpr float kFlashFirstColorScale = 0.4f;
constexpr float kFlashFadeStart = 20.0f;
constexpr float kFlashCutOff = 30.0f;

// Colour components are 0 to 255 as stored; alpha is 0.
CColor4f ReadColor(const FlexProp& record, const uint32_t (&fields)[3], float scale = 1.0f) {
  return CColor4f{scale * record.GetFloat(fields[0]), scale * record.GetFloat(fields[1]),
                  scale * record.GetFloat(fields[2]), 0.0f};
}

void _HandleAnimLightDefProperty(TriggerObject* trigger) {
  const FlexProp& record = trigger->GetProperty();
  const uint32_t type = trigger->GetEnum(AnimLightDefField::kType);
  const uint32_t function = trigger->GetEnum(AnimLightDefField::kFunction);
  // Both values are unsigned, so comparing with the last enumerator bounds them fully. This has to
  // precede the casts below.
  if (type > CAnimLightDef::kRandom || function > CAnimLightDef::kJittered) {
    PRINT_string(PRINT_CHANNEL_ALERT, "AnimLightDef \"%s\": unknown light type %u or colour function %u; skipped.\n",
                 trigger->GetName(), type, function);
    return;
  }
  CColor4f first[CAnimLightDef::kMaxKeys];
  CColor4f second[CAnimLightDef::kMaxKeys];
  for (int key = 0; key < CAnimLightDef::kMaxKeys; ++key) {
    first[key] = ReadColor(record, AnimLightDefField::kFirstKeys[key]);
    second[key] = ReadColor(record, AnimLightDefField::kSecondKeys[key]);
  }
  // CreateAnimLight must be given this same CRC of the name. Of two records with one name, the
  // first added stays.
  const uint32_t key = ZQ::CRC32::CalcString(trigger->GetName());
  CAnimLightManager::GetSingleton().AddDef(
      key, CAnimLightDef(static_cast<CAnimLightDef::EType>(type), key, record.GetFloat(kLightRadius),
                         record.GetFloat(AnimLightDefField::kFadeStart), record.GetFloat(AnimLightDefField::kCutOff),
                         static_cast<CAnimLightDef::EFunction>(function), record.GetFloat(AnimLightDefField::kMinPeriod),
                         record.GetFloat(AnimLightDefField::kMaxPeriod), record.GetFloat(AnimLightDefField::kJitter),
                         record.GetInt(AnimLightDefField::kKeyCount), first[0], second[0], first[1], second[1], first[2],
                         second[2], first[3], second[3], first[4], second[4]));
}

// Builds a once-light with two keys, so it plays one segment, from the second tuning colour to the
// first, and then ends. Equal period limits make that segment last the record's duration. A stored
// component of 200 gives 80 in the light's first colour and 200 in its second.
void _HandleDynamicLightTuningProperty(TriggerObject* trigger) {
  const FlexProp& record = trigger->GetProperty();
  const char* name = record.GetString(kTuningName);
  if (name == nullptr) name = "";
  const uint32_t key = ZQ::CRC32::CalcString(name);
  const float duration = record.GetFloat(kTuningDuration);
  const CColor4f none{0.0f, 0.0f, 0.0f, 0.0f};
  CAnimLightManager::GetSingleton().AddDef(
      key, CAnimLightDef(CAnimLightDef::kOnce, key, record.GetFloat(kLightRadius), kFlashFadeStart, kFlashCutOff,
                         CAnimLightDef::kLinear, duration, duration, 0.0f, 2,
                         ReadColor(record, kTuningColor2, kFlashFirstColorScale), ReadColor(record, kTuningColor2),
                         ReadColor(record, kTuningColor1, kFlashFirstColorScale), ReadColor(record, kTuningColor1),
                         none, none, none, none, none, none));
}

// The level's records of these classes reach the handlers when its triggers are
// created.
PropertyCreationCallbackObject sAnimLightDefProperties("AnimLightDef", _HandleAnimLightDefProperty);
// Nothing refers to these two objects by name; constructing them is what connects a record class
// to its handler.
PropertyCreationCallbackObject s_WeaponTuningVariables("DynamicLightTuning", _HandleDynamicLightTuningProperty);

}  // namespace
