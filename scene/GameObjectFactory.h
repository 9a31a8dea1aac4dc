#pragma once
// Named pools of equal, fixed-size slots for objects a level spawns in numbers. A
// pool is sized once by Init when its owner starts; objects are constructed and
// destroyed in place, each slot carrying a 16-byte header (the object, its creation
// serial, the owning pool). A pool with a recycle threshold asks its oldest object to
// go away before every allocation once that share of its slots is used.
// Main thread only, except that owners size their pools in the level-load phases of
// the background loading thread while the main thread leaves the objects alone.

#include <cstdint>
#include <new>
#include <utility>

class GameObjectFactory;

// The header in front of every slot's object memory.
struct GameObjectSlotHeader {
  class IGameObject* object;  // null while free or under construction
  uint32_t serial;            // creation serial; 0 = free
  uint32_t poolId;            // the owning pool (GameObjectFactory::GetId)
};
static_assert(sizeof(GameObjectSlotHeader) == 16, "slot header is 16 bytes");

// The mix-in of every pooled object: the pool destroys or recycles it through this
// without knowing its class.
class IGameObject {
 public:
  IGameObject() = default;
  IGameObject(const IGameObject&) = delete;
  IGameObject& operator=(const IGameObject&) = delete;
  virtual ~IGameObject() = default;
  // Asked of the oldest object of a pool that reached its recycle threshold; objects
  // that can go early mark themselves for destruction. The default keeps the object.
  virtual void IGO_Recycle() {}
  // Returns the object to its pool, which destroys it in place.
  void IGO_Destroy();

  GameObjectSlotHeader* m_slot = nullptr;
};

class GameObjectFactory {
 public:
  static constexpr int32_t BUFSTART_PADSIZE = 16;
  static constexpr int32_t BUFEND_PADSIZE = 0;

  // Walks the slots in address order; walkers read GetUsed first and stop after
  // visiting that many live slots.
  struct Cursor {
    uint8_t* slot;
    int32_t stride;
    GameObjectSlotHeader* Header() const { return reinterpret_cast<GameObjectSlotHeader*>(slot); }
    void Next() { slot += stride; }
  };

  GameObjectFactory();
  ~GameObjectFactory();
  GameObjectFactory(const GameObjectFactory&) = delete;
  GameObjectFactory& operator=(const GameObjectFactory&) = delete;

  // Sizes the pool: the object size is rounded up to a multiple of 16. False, with a
  // message, when the memory cannot be had; the pool then has capacity 0 and hands
  // out nothing. The name is kept, not copied.
  bool Init(const char* name, int32_t objectSize, int32_t capacity, float recycleThreshold);
  // Clears every slot header (free, owned by this pool).
  void InitializePool();
  // Reserves a slot: its object memory (zeroed), and its header through `slot`; null
  // when the pool is full (with a warning) or has no free slot.
  void* GetMemoryForInstance(GameObjectSlotHeader** slot);
  // Makes a reserved slot live with its constructed object.
  void FinishCreation(IGameObject* object, GameObjectSlotHeader* slot);
  // Destroys the object in place and frees its slot; null is ignored.
  void FreeGameObject(IGameObject* object);
  void FreeAllObjects();
  // Level restart: every live object destroyed, every slot free.
  void Reset();
  // Level end: objects destroyed and the memory freed; Init must run before reuse.
  void Shutdown();
  Cursor Begin() const { return Cursor{m_pool, Stride()}; }

  const char* GetName() const { return m_name; }
  int32_t GetCapacity() const { return m_capacity; }
  int32_t GetUsed() const { return m_used; }
  int32_t GetPeak() const { return m_peak; }
  int32_t GetObjectSize() const { return m_objectSize; }
  int32_t Stride() const { return BUFSTART_PADSIZE + m_objectSize + BUFEND_PADSIZE; }
  uint32_t GetId() const { return m_id; }
  // The pool with that id, or null.
  static GameObjectFactory* FindById(uint32_t id);
  static GameObjectFactory* GetList() { return s_pGameObjectFactoryList; }
  GameObjectFactory* GetNextPool() const { return m_nextPool; }

 private:
  void CheckRecycleThreshold();
  bool OwnsSlot(const GameObjectSlotHeader* slot) const;
  GameObjectSlotHeader* SlotAt(int32_t index) const {
    return reinterpret_cast<GameObjectSlotHeader*>(m_pool + static_cast<intptr_t>(index) * Stride());
  }

  const char* m_name = nullptr;
  int32_t m_capacity = 0;
  int32_t m_used = 0;
  int32_t m_peak = 0;
  float m_recycleThreshold = 0.0f;
  int32_t m_objectSize = 0;
  uint8_t* m_pool = nullptr;
  GameObjectSlotHeader* m_nextFree = nullptr;
  uint32_t m_serialCounter = 0;
  GameObjectFactory* m_nextPool = nullptr;
  uint32_t m_id = 0;

  static GameObjectFactory* s_pGameObjectFactoryList;
};

// Creates an object of class T in the pool from the parameters. Null, with `out`
// untouched, when the pool is full; otherwise `out` is the object, or null when no
// slot could be had.
template <class T, class... Args>
IGameObject* AllocGameObject(GameObjectFactory& pool, T*& out, Args&&... args) {
  if (pool.GetUsed() >= pool.GetCapacity()) return nullptr;
  out = nullptr;
  if (static_cast<int32_t>(sizeof(T)) > pool.GetObjectSize()) return nullptr;
  GameObjectSlotHeader* slot = nullptr;
  void* memory = pool.GetMemoryForInstance(&slot);
  if (memory == nullptr) return nullptr;
  T* object = new (memory) T(std::forward<Args>(args)...);
  out = object;
  IGameObject* gameObject = object;
  pool.FinishCreation(gameObject, slot);
  return gameObject;
}
