/*
 * Manages pools of equal slots in one memory block each, building on a header in front of every
 * object. A slot is reserved, the caller constructs the object in it, and FinishCreation then ties
 * object and header together; freeing runs the destructor in place and clears the header. A
 * non-zero serial marks a slot as taken, and the lowest serial marks the oldest object. All pools
 * sit in a linked list, through which an object finds its owner by the id in its header.
 */
#include "scene/GameObjectFactory.h"

#include <cstring>

#include "core/Print.h"
#include "core/VOP.h"

// Set at compile time, as is the id counter below, so pools that are global objects can link
// themselves in whatever order they are constructed.
GameObjectFactory* GameObjectFactory::s_pGameObjectFactoryList = nullptr;

namespace {
// Pool ids are handed out once per constructed pool and never reused, so a stale
// header never names a newer pool.
uint32_t g_nextPoolId = 1;
}  // namespace

// Goes from the object to its header, to the pool id and to the pool. An object that was never
// finished in a pool has no slot and is left alone. After a successful call the object no longer
// exists, so the caller must not touch it.
void IGameObject::IGO_Destroy() {
  if (m_slot == nullptr) return;
  GameObjectFactory* pool = GameObjectFactory::FindById(m_slot->poolId);
  if (pool != nullptr) pool->FreeGameObject(this);
}

GameObjectFactory::GameObjectFactory() : m_nextPool(s_pGameObjectFactoryList), m_id(g_nextPoolId++) {
  s_pGameObjectFactoryList = this;
}

GameObjectFactory::~GameObjectFactory() {
  // Objects are destroyed while this pool is still listed, so a destructor that looks it up by id
  // still finds it.
  Shutdown();
  // Walking the links instead of the pools lets the head and a middle entry be removed the same
  // way.
  for (GameObjectFactory** link = &s_pGameObjectFactoryList; *link != nullptr; link = &(*link)->m_nextPool) {
    if (*link == this) {
      *link = m_nextPool;
      break;
    }
  }
}

GameObjectFactory* GameObjectFactory::FindById(uint32_t id) {
  for (GameObjectFactory* pool = s_pGameObjectFactoryList; pool != nullptr; pool = pool->m_nextPool) {
    if (pool->m_id == id) return pool;
  }
  return nullptr;
}

bool GameObjectFactory::Init(const char* name, int32_t objectSize, int32_t capacity, float recycleThreshold) {
  // A pool sized again without a shutdown would lose its memory and live objects.
  if (m_pool != nullptr) Shutdown();
  m_name = name;
  m_recycleThreshold = recycleThreshold;
  // An object size of 40 becomes 48, and with the 16-byte header the stride is 64, which keeps
  // every slot 16-byte aligned.
  m_objectSize = objectSize > 0 ? (objectSize + 15) & ~15 : 0;
  // Multiplied in 64 bits so that an oversized request is caught by the limit below instead of
  // wrapping.
  const int64_t bytes = static_cast<int64_t>(capacity) * Stride();
  m_pool = nullptr;
  if (capacity > 0 && bytes <= INT32_MAX) {
    // Slots rely on a 16-byte aligned start; small blocks of the plain allocator need
    // not have it.
    VOP_startmemory();
    m_pool = static_cast<uint8_t*>(VOP_allocalign("GameObjectFactory:138", static_cast<int32_t>(bytes),
                                                  BUFSTART_PADSIZE, 0x400));
  }
  if (m_pool == nullptr) {
    if (capacity != 0) {
      PRINT_string(PRINT_CHANNEL_ALERT, "GameObjectFactory::Init: failed to allocate pool of %lld bytes!\n",
                   static_cast<long long>(bytes));
    }
    m_capacity = 0;
    m_nextFree = nullptr;
    // A capacity of zero is a valid empty pool and succeeds silently; a negative one fails with
    // the message.
    return capacity == 0;
  }
  m_capacity = capacity;
  m_nextFree = SlotAt(0);
  InitializePool();
  return true;
}

// Overwrites headers without destroying anything, so live objects must be freed first.
void GameObjectFactory::InitializePool() {
  if (m_pool == nullptr) return;
  for (int32_t index = 0; index < m_capacity; ++index) {
    GameObjectSlotHeader* header = SlotAt(index);
    *header = GameObjectSlotHeader{nullptr, 0, m_id};
  }
}

void GameObjectFactory::CheckRecycleThreshold() {
  // Written as a negated comparison so that a NaN threshold also turns recycling off, like zero or
  // less.
  if (!(m_recycleThreshold > 0.0f) || m_capacity <= 0) return;
  const float ratio = static_cast<float>(m_used) / static_cast<float>(m_capacity);
  // With 20 slots and a threshold of 0.75, the request starts at 15 used slots. It is only a
  // request: an object that stays is asked again at the next allocation.
  if (!(ratio >= m_recycleThreshold)) return;
  GameObjectSlotHeader* oldest = nullptr;
  for (int32_t index = 0; index < m_capacity; ++index) {
    GameObjectSlotHeader* header = SlotAt(index);
    if (header->serial != 0 && (oldest == nullptr || header->serial < oldest->serial)) oldest = header;
  }
  // A reserved slot holds no object to ask.
  if (oldest != nullptr && oldest->object != nullptr) oldest->object->IGO_Recycle();
}

void* GameObjectFactory::GetMemoryForInstance(GameObjectSlotHeader** slot) {
  // A shut-down pool keeps its capacity but has no slots until the next Init.
  if (m_pool == nullptr) return nullptr;
  CheckRecycleThreshold();
  if (m_used == m_capacity) {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "Warning: GameObjectFactory::AllocateGameObject: max number of objects (%d) are already allocated.\n",
                 m_capacity);
    return nullptr;
  }
  // m_nextFree is a hint, and null means unknown rather than full, so the scan below then takes
  // the lowest free slot.
  GameObjectSlotHeader* taken = m_nextFree;
  const bool fromHint = taken != nullptr;
  for (int32_t index = 0; taken == nullptr && index < m_capacity; ++index) {
    if (SlotAt(index)->serial == 0) taken = SlotAt(index);
  }
  if (taken == nullptr) return nullptr;
  *slot = taken;
  ++m_used;
  ++m_serialCounter;
  if (m_used > m_peak) m_peak = m_used;
  // The serial marks the slot as taken before the object is constructed, so an allocation made by
  // the constructor cannot get the same slot. The null object makes recycling and FreeAllObjects
  // pass it over meanwhile.
  taken->serial = m_serialCounter;
  taken->object = nullptr;
  uint8_t* memory = reinterpret_cast<uint8_t*>(taken) + BUFSTART_PADSIZE;
  std::memset(memory, 0, static_cast<size_t>(m_objectSize));
  if (fromHint) {
    GameObjectSlotHeader* next =
        reinterpret_cast<GameObjectSlotHeader*>(reinterpret_cast<uint8_t*>(taken) + Stride());
    const bool pastEnd = reinterpret_cast<uint8_t*>(next) >= m_pool + static_cast<intptr_t>(m_capacity) * Stride();
    // The end test comes first because the header past the last slot must not be read. If slot 1
    // was freed between used neighbours and is taken again, slot 2 is in use and the hint becomes
    // null.
    m_nextFree = (pastEnd || next->serial != 0) ? nullptr : next;
  }
  return memory;
}

void GameObjectFactory::FinishCreation(IGameObject* object, GameObjectSlotHeader* slot) {
  slot->serial = m_serialCounter;
  slot->object = object;
  object->m_slot = slot;
}

// Works on the address alone, so a foreign or null slot is rejected without being read. With a
// stride of 64, offset 128 is slot 2 and 130 is refused.
bool GameObjectFactory::OwnsSlot(const GameObjectSlotHeader* slot) const {
  const uint8_t* address = reinterpret_cast<const uint8_t*>(slot);
  if (m_pool == nullptr || address < m_pool) return false;
  const intptr_t offset = address - m_pool;
  return offset < static_cast<intptr_t>(m_capacity) * Stride() && offset % Stride() == 0;
}

void GameObjectFactory::FreeGameObject(IGameObject* object) {
  if (object == nullptr) return;
  GameObjectSlotHeader* slot = object->m_slot;
  if (!OwnsSlot(slot) || slot->object != object) {
    SysPrintMsg("GameObjectFactory::FreeGameObject: object %p is not live in pool \"%s\"\n",
                static_cast<void*>(object), m_name != nullptr ? m_name : "");
    return;
  }
  if (m_nextFree == nullptr) m_nextFree = slot;
  // The destructor is virtual, so the whole derived object is destroyed while its memory stays in
  // the pool. The header is reached through the local pointer afterwards, since the object's own
  // m_slot is gone.
  object->~IGameObject();
  slot->object = nullptr;
  slot->serial = 0;
  --m_used;
}

void GameObjectFactory::FreeAllObjects() {
  if (m_pool == nullptr) return;
  for (int32_t index = 0; index < m_capacity; ++index) {
    GameObjectSlotHeader* header = SlotAt(index);
    if (header->serial != 0 && header->object != nullptr) FreeGameObject(header->object);
  }
  // Puts the hint back at the start, so the next objects fill the pool from its first slot.
  m_nextFree = m_capacity > 0 ? SlotAt(0) : nullptr;
}

void GameObjectFactory::Reset() {
  // Must precede the header clearing, which would otherwise drop the objects without running their
  // destructors. The serial counter and the peak carry on across a reset.
  FreeAllObjects();
  InitializePool();
}

void GameObjectFactory::Shutdown() {
  // Makes a repeated call harmless, such as the destructor's after an explicit shutdown.
  if (m_pool == nullptr) return;
  FreeAllObjects();
  VOP_free(m_pool);
  m_pool = nullptr;
  m_nextFree = nullptr;
}
