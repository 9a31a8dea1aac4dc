/*
 * Maps type numbers to constructors through a linked list sorted by type, and uses it to create
 * scene nodes and to pass on life-cycle notifications. Registration objects are themselves the
 * list's entries: they link in when constructed and out when destroyed, so registering allocates
 * nothing.
 */
#include "scene/CSimNodeFactory.h"

#include "core/Print.h"
#include "scene/CDestructorQueue.h"

namespace {

// Filled by static registration objects before the program's entry: constant
// initialised, so it is empty before the first of them runs.
constinit SimNodeConstructorRegistrationObject* g_ConstructorMap = nullptr;

}  // namespace

SimNodeConstructorRegistrationObject::SimNodeConstructorRegistrationObject(unsigned int typeId,
                                                                           ISimNodeConstructor* constructor)
    : m_constructor(constructor), m_typeId(typeId) {
  // The search stops at the first entry whose type is not lower, so a second registration of a
  // type goes ahead of the earlier one and hides it until it is destroyed.
  SimNodeConstructorRegistrationObject** link = &g_ConstructorMap;
  while (*link != nullptr && (*link)->m_typeId < typeId) link = &(*link)->m_next;
  m_next = *link;
  *link = this;
}

SimNodeConstructorRegistrationObject::~SimNodeConstructorRegistrationObject() {
  for (SimNodeConstructorRegistrationObject** link = &g_ConstructorMap; *link != nullptr; link = &(*link)->m_next) {
    if (*link == this) {
      *link = m_next;
      return;
    }
  }
}

ISimNodeConstructor* CSimNodeFactory::FindConstructor(unsigned int typeId) {
  for (const SimNodeConstructorRegistrationObject* entry = g_ConstructorMap; entry != nullptr; entry = entry->m_next) {
    if (entry->m_typeId == typeId) return entry->m_constructor;
    // The list is sorted, so a higher type means the wanted one is absent.
    if (entry->m_typeId > typeId) break;
  }
  return nullptr;
}

SceneNode* CSimNodeFactory::CreateSimNode(unsigned int typeId, unsigned int nameId) {
  ISimNodeConstructor* constructor = FindConstructor(typeId);
  if (constructor == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "Can't create sim node of type %x named %x\n", typeId, nameId);
    return nullptr;
  }
  return constructor->CreateSimNode(nameId);
}

void CSimNodeFactory::NotifyAll(void (ISimNodeConstructor::*notification)()) {
  // One call per type: with types 3, 3, 7, the first 3 and the 7 are notified and the second 3 is
  // passed over.
  for (const SimNodeConstructorRegistrationObject* entry = g_ConstructorMap; entry != nullptr;) {
    const unsigned int typeId = entry->m_typeId;
    if (entry->m_constructor != nullptr) (entry->m_constructor->*notification)();
    while (entry != nullptr && entry->m_typeId == typeId) entry = entry->m_next;
  }
}

void CSimNodeFactory::RegisterAssets() { NotifyAll(&ISimNodeConstructor::OnAssetsLoaded); }

void CSimNodeFactory::Reset() { NotifyAll(&ISimNodeConstructor::OnReset); }

void CSimNodeFactory::Shutdown() {
  if (g_ConstructorMap == nullptr) return;
  // Notified before the flush, so that objects queued for destruction by the constructors are
  // destroyed here too.
  NotifyAll(&ISimNodeConstructor::OnShutdown);
  CDestructorQueue::Reset();
}
