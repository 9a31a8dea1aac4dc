#pragma once
// The result record of a collision between two scene nodes: who collided, where along
// the step, the state (0 untested, 1 tested without collision, 2 collision), surface
// data and a list of contact points. Contacts come from one fixed pool of 600 shared
// by every record; a record gives them back when it is destroyed. Main thread only.

#include <cstdint>

#include "core/CMatrix.h"
#include "core/CVector3.h"

class SceneNode;

struct SClsnContact {
  CVector3 normal{0.0f, 0.0f, 0.0f};
  CVector3 point{0.0f, 0.0f, 0.0f};
  // Negative when the volumes interpenetrate.
  float depth = 0.0f;
  // 0 for volume tests; for bullet hits the struck shape key, or its entry in the
  // struck mesh's material table.
  uintptr_t surfaceKey = 0;
  SClsnContact* next = nullptr;
};

class CCollision {
 public:
  static constexpr int kPoolSize = 600;

  CCollision() = default;
  // Copies the fields and the contacts (the copy's list is in reverse order).
  CCollision(const CCollision& other);
  CCollision& operator=(const CCollision& other);
  ~CCollision();

  // Takes a contact from the pool and puts it at the head of the list; false (the
  // contact dropped) when the pool is exhausted.
  bool AddContact(const SClsnContact& contact);
  void SwapOrder();
  // A frame at contact `index` (0: the head): up is the combined velocity reflected
  // about the contact normal. False, the matrix untouched, for an index past the list.
  bool BuildImpactMatrix(CMatrix& out, int index) const;
  // Raises the state to at least the value (states only grow).
  void RaiseState(int32_t state) {
    if (state > m_state) m_state = state;
  }
  const SClsnContact* GetContact(int index) const;

  SceneNode* m_first = nullptr;
  SceneNode* m_second = nullptr;
  float m_time = -1.0f;
  float m_fraction = 1.0f;
  bool m_isRay = false;
  uint32_t m_surfaceData = 0;
  int32_t m_state = 0;
  SClsnContact* m_contacts = nullptr;
  int32_t m_numContacts = 0;

  // The pool's contacts in use.
  static int GetNumContactsInUse();

 private:
  void CopyFieldsAndContacts(const CCollision& other);
  void ReleaseContacts();
};
