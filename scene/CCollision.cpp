/*
 * Keeps a collision's contacts in a linked list whose nodes come from one fixed pool shared by all
 * collisions, and builds an orientation from a contact and the pair's motion. AddContact takes a
 * node from the pool, and ReleaseContacts gives the nodes back on destruction and before an
 * assignment. A copy takes nodes of its own, so no node belongs to two collisions.
 */
#include "scene/CCollision.h"

#include <cmath>

#include "scene/SceneNode.h"

namespace {

// The shared pool: a free list threaded through the contacts' next links.
struct ContactPool {
  SClsnContact contacts[CCollision::kPoolSize];
  SClsnContact* free = nullptr;
  int inUse = 0;
  bool built = false;

  SClsnContact* Take() {
    if (!built) {
      // Threaded from the last entry down, so the first Take returns contacts[0].
      for (int i = CCollision::kPoolSize - 1; i >= 0; --i) {
        contacts[i].next = free;
        free = &contacts[i];
      }
      built = true;
    }
    if (free == nullptr) return nullptr;
    SClsnContact* contact = free;
    free = contact->next;
    ++inUse;
    return contact;
  }
  void Give(SClsnContact* contact) {
    contact->next = free;
    free = contact;
    --inUse;
  }
};

constinit ContactPool s_pool;

// Normalised; a zero vector stays zero, a NaN or subnormal length counts as infinite.
CVector3 Normalized(const CVector3& v) {
  float length = v.Length();
  const int kind = std::fpclassify(length);
  // Dividing by infinity gives a factor of 0, so a vector of subnormal length becomes zero instead
  // of being scaled by a huge number.
  if (kind == FP_NAN || kind == FP_SUBNORMAL) length = INFINITY;
  if (length == 0.0f) return v;
  return v * (1.0f / length);
}

}  // namespace

int CCollision::GetNumContactsInUse() { return s_pool.inUse; }

CCollision::CCollision(const CCollision& other) { CopyFieldsAndContacts(other); }

CCollision& CCollision::operator=(const CCollision& other) {
  // Releasing first on self-assignment would give away the very contacts to be copied.
  if (this == &other) return *this;
  ReleaseContacts();
  CopyFieldsAndContacts(other);
  return *this;
}

CCollision::~CCollision() { ReleaseContacts(); }

void CCollision::CopyFieldsAndContacts(const CCollision& other) {
  m_first = other.m_first;
  m_second = other.m_second;
  m_time = other.m_time;
  m_fraction = other.m_fraction;
  m_isRay = other.m_isRay;
  m_surfaceData = other.m_surfaceData;
  m_state = other.m_state;
  m_contacts = nullptr;
  m_numContacts = 0;
  // AddContact pushes at the front, so contacts A, B, C are copied as C, B, A; an index holds only
  // for the object it was taken from.
  for (const SClsnContact* contact = other.m_contacts; contact != nullptr; contact = contact->next) AddContact(*contact);
}

void CCollision::ReleaseContacts() {
  while (m_contacts != nullptr) {
    // Read before Give, which overwrites the link.
    SClsnContact* next = m_contacts->next;
    s_pool.Give(m_contacts);
    m_contacts = next;
  }
  m_numContacts = 0;
}

bool CCollision::AddContact(const SClsnContact& contact) {
  SClsnContact* slot = s_pool.Take();
  if (slot == nullptr) return false;
  slot->normal = contact.normal;
  slot->point = contact.point;
  slot->depth = contact.depth;
  slot->surfaceKey = contact.surfaceKey;
  slot->next = m_contacts;
  m_contacts = slot;
  ++m_numContacts;
  return true;
}

void CCollision::SwapOrder() {
  SceneNode* first = m_first;
  m_first = m_second;
  m_second = first;
}

// Index 0 is the contact added last; an index past the end gives null.
const SClsnContact* CCollision::GetContact(int index) const {
  if (index < 0) return nullptr;
  const SClsnContact* contact = m_contacts;
  for (int i = 0; i < index && contact != nullptr; ++i) contact = contact->next;
  return contact;
}

bool CCollision::BuildImpactMatrix(CMatrix& out, int index) const {
  const SClsnContact* contact = GetContact(index);
  if (contact == nullptr) return false;
  CVector3 velocity(0.0f, 0.0f, 0.0f);
  if (m_first != nullptr) velocity += m_first->GetWorldLinearVelocity();
  if (m_second != nullptr) velocity += m_second->GetWorldLinearVelocity();
  const CVector3 v = Normalized(velocity);
  const CVector3 n = Normalized(contact->normal);
  // Mirrors the motion about the contact normal: v (0.6, -0.8, 0) with normal (0, 1, 0) has dot
  // product -0.8 and gives up (0.6, 0.8, 0).
  const CVector3 up = Normalized(v - contact->normal * (2.0f * n.Dot(v)));
  CVector3 right, front;
  // The cross product with the x axis vanishes as up nears that axis, so the z axis takes over
  // there.
  if (std::fabs(up.x) <= 0.99989998f) {
    front = Normalized(up.Cross(CVector3(1.0f, 0.0f, 0.0f)));
    right = front.Cross(up);
  } else {
    right = Normalized(up.Cross(CVector3(0.0f, 0.0f, 1.0f)));
    front = up.Cross(right);
  }
  out = CMatrix(true);
  out.SetRight(right);
  out.SetFront(front);
  out.SetUp(up);
  out.SetPos(contact->point);
  return true;
}
