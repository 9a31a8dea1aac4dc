#include "scriptobjects/BSObjectClassInfo.h"

namespace {

constinit BSObjectClassInfo* s_first = nullptr;

}  // namespace

BSObjectClassInfo::BSObjectClassInfo(uint32_t classId, Callback callback, int32_t objectType)
    : m_classId(classId), m_callback(callback), m_objectType(objectType) {
  BSObjectClassInfo** link = &s_first;
  while (*link != nullptr) link = &(*link)->m_next;
  *link = this;
}

BSObjectClassInfo::~BSObjectClassInfo() {
  for (BSObjectClassInfo** link = &s_first; *link != nullptr; link = &(*link)->m_next) {
    if (*link == this) {
      *link = m_next;
      return;
    }
  }
}

const BSObjectClassInfo* BSObjectClassInfo::Find(uint32_t classId) {
  for (const BSObjectClassInfo* entry = s_first; entry != nullptr; entry = entry->m_next) {
    if (entry->m_classId == classId) return entry;
  }
  return nullptr;
}

const BSObjectClassInfo* BSObjectClassInfo::GetFirst() { return s_first; }
