#pragma once
// The level's world object (g_pWorld): owns the streaming of compartments around the
// players and lends its memory to movies. Created once per level by the preload
// step. Main thread.
//
// Compartment streaming comes with the world's compartments: until then no request
// is ever pending and the slots hold no compartment (id 0); the world keeps the
// requests it was given since the last release, and loads nothing. The memory loan is
// real: a block of the second memory.

#include <cstdint>

#include "core/CVector3.h"
#include "core/ClassAllocation.h"
#include "render/SceneNode.h"
#include "world/BorrowMemToken.h"

class CWorldObject : public SceneNode {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  // One acquire request: `count` compartments around `position`, or (count 0) the
  // compartment `compartmentId`.
  struct CompartmentRequest {
    int32_t count = 0;
    CVector3 position;
    uint32_t compartmentId = 0;
    bool operator==(const CompartmentRequest&) const = default;
  };
  static constexpr int kMaxRequests = 8;

  CWorldObject() = default;
  ~CWorldObject() override;

  // A bullet strikes the world: its surface's decal, sound and penetration.
  void HandleBulletCollision(CBullet& bullet, const CCollision& collision) override;

  // Queues loading of the compartments around a position (count: how many).
  void AcquireCompartmentsAsync(int count, const CVector3& position);
  // Queues loading of one compartment into its slot.
  void AcquireCompartmentAsync(uint32_t compartmentId);
  // Releases compartments at once (a restart passes 3).
  void ReleaseCompartmentsSync(uint32_t flags);
  // The requests since the last release, oldest first; beyond kMaxRequests the
  // latest are not kept.
  const CompartmentRequest* GetRequests() const { return m_requests; }
  int GetNumRequests() const { return m_numRequests; }
  // Non-zero while compartment loads are queued.
  int GetNumPendingAcquireRequests() const { return 0; }
  // The id of the compartment in slot 1 or 2 (or of the request filling it); 0: none.
  uint32_t GetIdOfCompartmentInSlot(int slot) const;

  // Lends `size` bytes of the second memory (callers pass flags 1 and 3,000,000
  // bytes). The token's GetBorrowedMem is null when the memory is not there; a
  // second borrow before the first is returned gets none.
  BorrowMemToken BorrowMemory(uint32_t flags, int32_t size);
  // Frees the lent block.
  void ReturnBorrowedMemory();

 private:
  void Request(const CompartmentRequest& request);

  CompartmentRequest m_requests[kMaxRequests];
  int m_numRequests = 0;
  void* m_borrowedBlock = nullptr;
  uint32_t m_borrowFlags = 0;
};

// The world object of the running level, or null.
extern CWorldObject* g_pWorld;

// Blocks until no compartment request is pending.
void WaitForCompartmentsToLoad();
