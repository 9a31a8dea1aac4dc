#include "world/CWorldObject.h"

#include "core/MEM2.h"
#include "world/CompartmentCollision.h"

CWorldObject* g_pWorld = nullptr;

CWorldObject::~CWorldObject() { ReturnBorrowedMemory(); }

void CWorldObject::HandleBulletCollision(CBullet& bullet, const CCollision& collision) {
  CompartmentCollision::HandleWorldBulletCollision(bullet, collision);
}

void CWorldObject::Request(const CompartmentRequest& request) {
  if (m_numRequests < kMaxRequests) m_requests[m_numRequests++] = request;
}

void CWorldObject::AcquireCompartmentsAsync(int count, const CVector3& position) {
  Request({count, position, 0});
}

void CWorldObject::AcquireCompartmentAsync(uint32_t compartmentId) { Request({0, CVector3(), compartmentId}); }

void CWorldObject::ReleaseCompartmentsSync(uint32_t) { m_numRequests = 0; }
uint32_t CWorldObject::GetIdOfCompartmentInSlot(int) const { return 0; }

BorrowMemToken CWorldObject::BorrowMemory(uint32_t flags, int32_t size) {
  if (m_borrowedBlock == nullptr) {
    m_borrowedBlock = MEM2_alloc("world borrow", size, 0x480);
    if (m_borrowedBlock != nullptr) m_borrowFlags = flags;
    return BorrowMemToken(&m_borrowedBlock);
  }
  return BorrowMemToken();
}

void CWorldObject::ReturnBorrowedMemory() {
  if (m_borrowedBlock != nullptr) MEM2_free(m_borrowedBlock);
  m_borrowedBlock = nullptr;
  m_borrowFlags = 0;
}

void WaitForCompartmentsToLoad() {}
