#include "world/CWorldObject.h"

#include "core/MEM2.h"

CWorldObject* g_pWorld = nullptr;

CWorldObject::~CWorldObject() { ReturnBorrowedMemory(); }

void CWorldObject::AcquireCompartmentsAsync(int, const CVector3&) {}
void CWorldObject::AcquireCompartmentAsync(uint32_t) {}
void CWorldObject::ReleaseCompartmentsSync(uint32_t) {}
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
