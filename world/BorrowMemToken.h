#pragma once
// A loan of world memory (CWorldObject::BorrowMemory).

class CWorldObject;

class BorrowMemToken {
 public:
  BorrowMemToken() = default;
  BorrowMemToken(void* const* borrowedBlock, CWorldObject* owner) : m_borrowedBlock(borrowedBlock), m_owner(owner) {}

  // Runs the world's release service once; true once no compartment release is
  // pending (the lent block itself is usable as soon as GetBorrowedMem gives it).
  bool FinalizeMemoryAcquire();
  // The lent block, or null when the borrow failed.
  void* GetBorrowedMem() const { return m_borrowedBlock ? *m_borrowedBlock : nullptr; }

 private:
  bool m_done = false;
  void* const* m_borrowedBlock = nullptr;
  CWorldObject* m_owner = nullptr;
};
