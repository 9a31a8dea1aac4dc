#pragma once
// A loan of world memory (CWorldObject::BorrowMemory).

class BorrowMemToken {
 public:
  BorrowMemToken() = default;
  explicit BorrowMemToken(void* const* borrowedBlock) : m_borrowedBlock(borrowedBlock) {}

  // Waits until the lent memory is free of compartments; true once the loan is
  // usable. No compartment is ever held, so it is at once.
  bool FinalizeMemoryAcquire() {
    m_done = true;
    return m_done;
  }
  // The lent block, or null when the borrow failed.
  void* GetBorrowedMem() const { return m_borrowedBlock ? *m_borrowedBlock : nullptr; }

 private:
  bool m_done = false;
  void* const* m_borrowedBlock = nullptr;
};
