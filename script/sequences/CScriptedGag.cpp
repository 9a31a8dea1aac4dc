#include "script/sequences/CScriptedGag.h"

#include <algorithm>

#include "core/CRC32.h"
#include "core/Print.h"
#include "objects/ObjectSteps.h"
#include "scriptobjects/PropertyCreationCallbackObject.h"
#include "scriptobjects/TriggerObject.h"
#include "world/WorldSteps.h"

namespace {

// The fields every "Action" record carries.
constexpr uint32_t kGagNameField = 0x2B2FED0F;     // "GagName": text, the sequence's name
constexpr uint32_t kActionIndexField = 0xECEA0CC7;  // "ActionIndex": integer, the action's place

// The level's sequences by id, sorted by id.
class GagMap {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  using Entry = std::pair<uint32_t, CScriptedGag*>;

  ~GagMap() { Clear(); }

  std::vector<Entry>::iterator LowerBound(uint32_t id) {
    return std::lower_bound(m_entries.begin(), m_entries.end(), id,
                            [](const Entry& entry, uint32_t key) { return entry.first < key; });
  }
  CScriptedGag* Find(uint32_t id) {
    const auto at = LowerBound(id);
    return at != m_entries.end() && at->first == id ? at->second : nullptr;
  }
  // The sequence with the id, created empty when absent; null without memory.
  CScriptedGag* FindOrCreate(uint32_t id) {
    const auto at = LowerBound(id);
    if (at != m_entries.end() && at->first == id) return at->second;
    auto* gag = new CScriptedGag(id);
    if (gag != nullptr) m_entries.insert(at, Entry{id, gag});
    return gag;
  }
  void Clear() {
    for (Entry& entry : m_entries) delete entry.second;
    m_entries.clear();
    m_entries.shrink_to_fit();
  }
  int Count() const { return static_cast<int>(m_entries.size()); }

 private:
  std::vector<Entry> m_entries;
};

constinit GagMap* g_pMapGags = nullptr;

// Records of classes named "Action_..." reach the sequences as the triggers are made.
PropertyCreationCallbackObject s_actionRecords("Action", &AICreateGagAction);

}  // namespace

// ---- Actions ----------------------------------------------------------------------------

void CScriptedGagAction::StartAction(IGagActor& actor, bool& carryOn) {
  m_status = RUNNING;
  StartGagAction(actor, carryOn);
  m_status = STOPPED;
}

CScriptedGagAction* CScriptedGagAction::CreateGagAction(unsigned int key, TriggerObject& record) {
  for (int i = 0; i < g_CreationMapSize; ++i) {
    if (g_CreationMap[i].key == key) return g_CreationMap[i].create(record);
  }
  return nullptr;
}

void CScriptedGagAction::DestroyGagAction(CScriptedGagAction* action) { delete action; }

void AICreateGagAction(TriggerObject* record) {
  if (record == nullptr) return;
  const FlexProp& property = record->GetProperty();
  const char* name = property.GetString(kGagNameField);
  const int index = property.GetInt(kActionIndexField);
  CScriptedGagAction* action =
      CScriptedGagAction::CreateGagAction(ZQ::CRC32::CalcString(record->GetTheClassName()), *record);
  CScriptedGag::RegisterGagAction(action, name != nullptr ? name : "", index);
}

// ---- The sequence map ---------------------------------------------------------------------

namespace {

bool IsImpactEffect(uint32_t effect) { return CScriptedGag::IsValidGag(effect); }

}  // namespace

// Bullet impacts ask the level's sequences for their effects from here on, and actors
// find and run them.
void CScriptedGag::InitGagActions() {
  if (g_pMapGags == nullptr) g_pMapGags = new GagMap;
  kestrel::world::g_steps.isImpactEffect = &IsImpactEffect;
  kestrel::objects::Steps& objects = kestrel::objects::g_steps;
  objects.findGag = &CScriptedGag::FindGag;
  objects.runGag = [](CScriptedGag& gag, IGagActor& actor) { gag.RunFrom(actor); };
  objects.nextGagAction = [](CScriptedGag& gag, IGagActor& actor, int& index) { gag.NextAction(actor, index); };
}

void CScriptedGag::UnregisterAllGagActions() {
  if (g_pMapGags != nullptr) g_pMapGags->Clear();
}

void CScriptedGag::ShutdownGagActions() {
  delete g_pMapGags;
  g_pMapGags = nullptr;
}

void CScriptedGag::RegisterGagAction(CScriptedGagAction* action, const char* name, int index) {
  CScriptedGag* gag = g_pMapGags != nullptr ? g_pMapGags->FindOrCreate(ZQ::CRC32::CalcString(name)) : nullptr;
  if (gag == nullptr) {
    CScriptedGagAction::DestroyGagAction(action);
    return;
  }
  gag->RegisterAction(action, index);
}

CScriptedGag* CScriptedGag::FindGag(uint32_t id) { return g_pMapGags != nullptr ? g_pMapGags->Find(id) : nullptr; }

int CScriptedGag::GetNumGags() { return g_pMapGags != nullptr ? g_pMapGags->Count() : 0; }

void CScriptedGag::StartGag(IGagActor& actor, const char* name, int index) {
  StartGag(actor, ZQ::CRC32::CalcString(name != nullptr ? name : ""), index);
}

void CScriptedGag::StartGag(IGagActor& actor, unsigned int id, int index) {
  if (CScriptedGag* gag = FindGag(id)) actor.StartGag(*gag, index);
}

// ---- One sequence -----------------------------------------------------------------------

CScriptedGag::~CScriptedGag() {
  for (auto& entry : m_actions) CScriptedGagAction::DestroyGagAction(entry.second);
}

// A second action at an index replaces the first, which no sequence could reach again:
// it is destroyed, so that it does not outlive the level unseen.
void CScriptedGag::RegisterAction(CScriptedGagAction* action, int index) {
  const auto at = std::lower_bound(m_actions.begin(), m_actions.end(), index,
                                   [](const auto& entry, int key) { return entry.first < key; });
  if (at != m_actions.end() && at->first == index) {
    PRINT_string(PRINT_CHANNEL_ALERT, "Tried to insert two Gag Actions both with Index=%d\n", index);
    CScriptedGagAction::DestroyGagAction(at->second);
    at->second = action;
    return;
  }
  m_actions.insert(at, {index, action});
}

void CScriptedGag::StartAction(IGagActor& actor, int& index) {
  actor.SetCurrentGag(*this, index);
  RunFrom(actor);
}

void CScriptedGag::NextAction(IGagActor& actor, int& index) {
  ++index;
  StartAction(actor, index);
}

// The loop goes from each action to the next in sorted order, whatever the indices;
// the actor's index counts the actions run from the starting one. A place whose record
// made no action runs nothing and the pass goes on.
void CScriptedGag::RunFrom(IGagActor& actor) {
  const int start = actor.GetActionIndex();
  auto position = std::lower_bound(m_actions.begin(), m_actions.end(), start,
                                   [](const auto& entry, int key) { return entry.first < key; });
  size_t at = position != m_actions.end() && position->first == start
                  ? static_cast<size_t>(position - m_actions.begin())
                  : m_actions.size();
  bool carryOn = true;
  while (carryOn) {
    if (at >= m_actions.size()) {
      actor.GetActionIndex() = -1;
      if (actor.IsComplete()) actor.GagComplete();
      return;
    }
    // The action may end, restart or replace the actor's sequence; the loop keeps to
    // this one only while the actor still runs it.
    if (CScriptedGagAction* action = m_actions[at].second) action->StartAction(actor, carryOn);
    if (!carryOn || actor.GetCurrentGag() != this) return;
    ++actor.GetActionIndex();
    ++at;
  }
}
