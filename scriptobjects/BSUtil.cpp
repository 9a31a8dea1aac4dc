#include "scriptobjects/BSUtil.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/CRC32.h"
#include "core/Print.h"
#include "core/QuickMallocHeap.h"
#include "game/Timer.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/FlexPropDatabase.h"
#include "scriptobjects/LevelPropertyData.h"
#include "scriptobjects/ObjectInstanceAllocator.h"
#include "scriptobjects/PlacedTriggers.h"
#include "scriptobjects/ProximityManagement.h"
#include "scriptobjects/ScriptMemory.h"
#include "scriptobjects/TriggerObject.h"

namespace {
EScriptSystemState s_state = SCRIPT_SYSTEM_STATE_NONE;
constexpr float kMaxTimerStep = 6.0f;  // ticks: a long frame does not fire a burst
// Creations counted for the whole program: each object's unique id is the low 16 bits.
uint32_t g_uniqueIDCount = 0;
// The objects CreateBSObject made, in the order made, linked through their next field.
BSObject* g_pBSObjectListStart = nullptr;
BSObject* g_pBSObjectListEnd = nullptr;
int g_numLiveObjects = 0;
// The script objects' slots, the first carve of the scripting memory.
BSUtilObjectInstanceMemoryAllocator g_pBSObjectAllocator;

// n rounded up to the next multiple of 16; a multiple of 16 gets 16 more.
constexpr int32_t NextMultipleOf16Past(size_t n) { return static_cast<int32_t>((n / 16 + 1) * 16); }
constexpr size_t kObjectPoolBytes =
    BSUtilObjectInstanceMemoryAllocator::SlotSize(sizeof(BSObject)) * static_cast<size_t>(kMaxBSObjects);
// The object pool, then the room the object creators ask for (none of their own).
constexpr int32_t kScriptMemorySize = NextMultipleOf16Past(kObjectPoolBytes) + NextMultipleOf16Past(0);

// Allocates the scripting memory and carves the object pool from its start; nothing
// while a block is held (its slots may hold live objects). False without memory.
bool SetUpScriptMemory() {
  if (BSUtilHasScriptMemory()) return true;
  if (!BSUtilAllocateScriptMemory(kScriptMemorySize)) return false;
  BSUtilResetScriptMemoryOffset();
  g_pBSObjectAllocator.Init(BSUtilGetMemory(static_cast<int32_t>(kObjectPoolBytes), 0), sizeof(BSObject),
                            kMaxBSObjects);
  return true;
}

// Gives the scripting memory back once no object holds a slot of it.
void ReleaseScriptMemory() {
  if (g_pBSObjectAllocator.GetNumUsed() != 0) return;
  g_pBSObjectAllocator.Reset();
  BSUtilFreeScriptMemory();
}

// The placed triggers' script objects, taken while the trigger table is built: one
// object's room per property record that can make a trigger. Dropped as a whole once
// none of its objects lives. The heap is built in place in static room and never
// destroyed at exit: one that lives to program exit keeps its block past the memory
// library's end.
alignas(QuickMallocHeap) unsigned char g_heapRoom[sizeof(QuickMallocHeap)];
QuickMallocHeap* g_pBSObjectMemStack = nullptr;
int g_numHeapObjects = 0;

void ReleaseTriggerPhaseHeap() {
  if (g_pBSObjectMemStack == nullptr) return;
  g_pBSObjectMemStack->~QuickMallocHeap();
  g_pBSObjectMemStack = nullptr;
}

void SizeTriggerPhaseHeap() {
  if (g_numHeapObjects != 0) return;  // a survivor's room stays; the pool serves instead
  int records = 0;
  if (propertydata::FlexPropDatabase::IsLoaded() && !IsLevelPropertyDataRefused()) {
    records = std::min(propertydata::FlexPropDatabase::GetNumProperties(), PlacedTriggers::kMaxTriggers);
  }
  ReleaseTriggerPhaseHeap();
  if (records <= 0) return;
  const int32_t bytes = static_cast<int32_t>(sizeof(BSObject)) * records;
  g_pBSObjectMemStack = new (g_heapRoom) QuickMallocHeap(bytes);
  if (g_pBSObjectMemStack->Capacity() == 0) {
    PRINT_string(PRINT_CHANNEL_ALERT, "QuickMallocHeap: no block of %d bytes\n", bytes);
    ReleaseTriggerPhaseHeap();
  }
}

void DropTriggerPhaseHeapWhenEmpty() {
  if (g_numHeapObjects == 0) ReleaseTriggerPhaseHeap();
}

// Room for one object: while the trigger table is built, from the trigger-phase heap
// and, once that is used up, from the pool; otherwise a pool slot. Null when all the
// slots are in use or without memory.
void* GetFreeBSObject() {
  if (s_state == SCRIPT_SYSTEM_STATE_TRIGGERS) {
    void* room = g_pBSObjectMemStack != nullptr ? g_pBSObjectMemStack->Alloc(sizeof(BSObject), alignof(BSObject))
                                                : nullptr;
    if (room != nullptr) {
      ++g_numHeapObjects;
      return room;
    }
  }
  if (!SetUpScriptMemory()) return nullptr;
  return g_pBSObjectAllocator.GetFreeElement();
}

// Heap objects leave their room where it is; pool slots go back to the pool.
void FreeBSObject(BSObject* object) {
  object->~BSObject();
  if (g_pBSObjectMemStack != nullptr && g_pBSObjectMemStack->Owns(object)) {
    --g_numHeapObjects;
    return;
  }
  g_pBSObjectAllocator.FreeElement(object);
}

// The next unique id; -1 marks a destroyed object, so the count steps over it.
int16_t NextUniqueId() {
  int16_t id = static_cast<int16_t>(g_uniqueIDCount++ & 0xFFFFu);
  if (id == BSObject::kNoUniqueId) id = static_cast<int16_t>(g_uniqueIDCount++ & 0xFFFFu);
  return id;
}

void AddBSObjectToList(BSObject* object) {
  object->SetNext(nullptr);
  if (g_pBSObjectListEnd != nullptr) {
    g_pBSObjectListEnd->SetNext(object);
  } else {
    g_pBSObjectListStart = object;
  }
  g_pBSObjectListEnd = object;
  ++g_numLiveObjects;
}

// False when the object is not in the list.
bool RemoveBSObjectFromList(BSObject* object) {
  BSObject* previous = nullptr;
  for (BSObject* entry = g_pBSObjectListStart; entry != nullptr; previous = entry, entry = entry->GetNext()) {
    if (entry != object) continue;
    if (previous != nullptr) {
      previous->SetNext(entry->GetNext());
    } else {
      g_pBSObjectListStart = entry->GetNext();
    }
    if (g_pBSObjectListEnd == entry) g_pBSObjectListEnd = previous;
    entry->SetNext(nullptr);
    --g_numLiveObjects;
    return true;
  }
  return false;
}

// The object is already out of the list: marked destroyed, its class's destroy
// callback run, freed.
void DestroyUnlinkedObject(BSObject* object) {
  object->SetUniqueId(BSObject::kNoUniqueId);
  if (object->GetType() == BSObject::kScriptObject) {
    if (const BSObjectClassInfo* info = BSObjectClassInfo::Find(object->GetClassId())) {
      info->Call(object, BSOBJECT_CALLBACK_DESTROY);
    }
  }
  FreeBSObject(object);
}

// Every live object, in creation order.
void DestroyAllObjects() {
  while (BSObject* object = g_pBSObjectListStart) {
    RemoveBSObjectFromList(object);
    DestroyUnlinkedObject(object);
  }
}
}  // namespace

void BSUtilInitScriptingSystem(bool restart) {
  SetUpScriptMemory();
  if (restart) {
    PlacedTriggers::DestroyScriptObjects();
    DropTriggerPhaseHeapWhenEmpty();
  }
  ESM::Timer::Init();
  s_state = SCRIPT_SYSTEM_STATE_TRIGGERS;
  LoadPropertyAndPBSPData(restart);
  SizeTriggerPhaseHeap();
  PlacedTriggers::CreateScriptObjects();
}

void BSUtilSetScriptingSystemState(EScriptSystemState state) { s_state = state; }

EScriptSystemState BSUtilGetScriptingSystemState() { return s_state; }

void BSUtilShutdownScriptingSystem() {
  ESM::Timer::Shutdown();
  // The placed objects go first, in table order (the order they were made at level
  // start), then every other live object in creation order.
  PlacedTriggers::Shutdown();
  DestroyAllObjects();
  DropTriggerPhaseHeapWhenEmpty();
  FreePropertyMemory();
  ReleaseScriptMemory();
}

void BSUtilUpdate(float dt) {
  ESM::Timer::UpdateTimers(std::min(dt, kMaxTimerStep));
  UpdateProximityTriggerStatus();
}

const BSObjectClassInfo* ResolveScriptClass(const char* className, const TriggerObject* trigger) {
  if (className == nullptr) return nullptr;
  const propertydata::FlexProp* record = trigger != nullptr ? &trigger->GetProperty() : nullptr;
  if (record != nullptr && record->GetClassInfo().IsValid() && std::strcmp(className, record->GetTheClassName()) == 0) {
    for (propertydata::FlexPropClass owner = record->GetClassInfo(); owner.IsValid(); owner = owner.GetParent()) {
      if (const BSObjectClassInfo* info = BSObjectClassInfo::Find(ZQ::CRC32::CalcString(owner.GetName()))) return info;
    }
    return nullptr;
  }
  return BSObjectClassInfo::Find(ZQ::CRC32::CalcString(className));
}

BSObject* CreateBSObject(const char* className, TriggerObject* trigger, BSObject** resultPlace) {
  if (resultPlace != nullptr) *resultPlace = nullptr;
  if (className == nullptr) return nullptr;
  const BSObjectClassInfo* info = ResolveScriptClass(className, trigger);
  if (info == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "CreateBSObject: no script class %s\n", className);
    return nullptr;
  }
  return CreateBSObjectOfClass(*info, className, trigger, resultPlace);
}

BSObject* CreateBSObjectOfClass(const BSObjectClassInfo& info, const char* className, TriggerObject* trigger,
                                BSObject** resultPlace) {
  if (resultPlace != nullptr) *resultPlace = nullptr;
  void* slot = GetFreeBSObject();
  if (slot == nullptr && !BSUtilHasScriptMemory()) {
    PRINT_string(PRINT_CHANNEL_ALERT, "CreateBSObject: no scripting memory; no %s made\n", className);
    return nullptr;
  }
  if (slot == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "CreateBSObject: the %d script objects are in use; no %s made\n", kMaxBSObjects,
                 className);
    return nullptr;
  }
  BSObject* object = new (slot) BSObject(trigger, info.GetClassId());
  if (resultPlace != nullptr) *resultPlace = object;
  object->SetUniqueId(NextUniqueId());
  object->SetType(BSObject::kScriptObject);
  // A class that refuses the object has attached nothing to it.
  if (!info.Call(object, BSOBJECT_CALLBACK_CREATE)) {
    if (resultPlace != nullptr) *resultPlace = nullptr;
    FreeBSObject(object);
    return nullptr;
  }
  AddBSObjectToList(object);
  return object;
}

void DestroyBSObject(BSObject* object) {
  if (object == nullptr || !RemoveBSObjectFromList(object)) return;
  DestroyUnlinkedObject(object);
}

int BSUtilGetNumCreatedObjects() { return g_numLiveObjects; }

BSObject* BSUtilGetFirstObject() { return g_pBSObjectListStart; }

void BSObjectTriggerEvent(BSObject* object, int event, void* data, BSObject* sender) {
  if (object == nullptr) return;
  BSScriptEvent scriptEvent(static_cast<uint32_t>(event), data, sender);
  object->HandleEvent(scriptEvent);
}

void BSSendMessageToGroup(uint32_t group, uint32_t message, BSObject* sender, TriggerObject* trigger, BSObject* other,
                          void* data) {
  (void)trigger;  // the message names the sender's own trigger
  TriggerObject* senderTrigger = sender != nullptr ? sender->GetTrigger() : nullptr;
  BSMessageEvent event(message, group == 0 ? 0 : 1, sender, senderTrigger, other, data);
  if (group != 0) event.AddTargetBroadcastGroup(group);
  event.Send();
}
