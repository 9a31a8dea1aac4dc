/*
 * Keeps a singly linked list of class registrations, threaded through the entries' own next
 * pointers, so registering allocates nothing. A constructor links its entry at the end and the
 * destructor unlinks it; since the list holds the entries' addresses, an entry must stay where it
 * was built. The calls by class name hash the name, find the entry and then run its callback or
 * read its type.
 */
#include "scriptobjects/BSObjectClassInfo.h"

#include "core/CRC32.h"

namespace {

// Constant-initialized, so the head is already null when registrations that are static objects in
// other files append themselves during start-up, in whatever order those files are initialized.
constinit BSObjectClassInfo* s_first = nullptr;

}  // namespace

BSObjectClassInfo::BSObjectClassInfo(uint32_t classId, ClassCallback callback, int32_t objectType)
    : m_classId(classId), m_classCallback(callback), m_objectType(objectType) {
  Append();
}

BSObjectClassInfo::BSObjectClassInfo(uint32_t classId, Callback callback, int32_t objectType)
    : m_classId(classId), m_callback(callback), m_objectType(objectType) {
  Append();
}

BSObjectClassInfo::BSObjectClassInfo(uint32_t classId, std::nullptr_t, int32_t objectType)
    : m_classId(classId), m_objectType(objectType) {
  Append();
}

void BSObjectClassInfo::Append() {
  BSObjectClassInfo** link = &s_first;
  while (*link != nullptr) link = &(*link)->m_next;
  *link = this;
}

BSObjectClassInfo::~BSObjectClassInfo() {
  // The walk holds the address of the link rather than an entry, so unlinking the first entry and
  // a later one is the same assignment.
  for (BSObjectClassInfo** link = &s_first; *link != nullptr; link = &(*link)->m_next) {
    if (*link == this) {
      *link = m_next;
      return;
    }
  }
}

const BSObjectClassInfo* BSObjectClassInfo::Find(uint32_t classId) {
  const BSObjectClassInfo* found = nullptr;
  for (const BSObjectClassInfo* entry = s_first; entry != nullptr; entry = entry->m_next) {
    // The walk goes on after a match, so the last match, the newest registration, wins.
    if (entry->m_classId == classId) found = entry;
  }
  return found;
}

const BSObjectClassInfo* BSObjectClassInfo::GetFirst() { return s_first; }

bool BSObjectClassInfo::Call(BSObject* object, BSObjectCallbackMsg message) const {
  if (m_classCallback != nullptr) return m_classCallback(object, m_classId, message, nullptr);
  if (m_callback != nullptr) m_callback(object, message == BSOBJECT_CALLBACK_CREATE);
  return true;
}

bool BSObjectClassInfo::CallObjectCreateCallback(const char* className, BSObject* object) {
  const BSObjectClassInfo* info = Find(ZQ::CRC32::CalcString(className != nullptr ? className : ""));
  return info == nullptr || info->Call(object, BSOBJECT_CALLBACK_CREATE);
}

bool BSObjectClassInfo::CallObjectDestroyCallback(const char* className, BSObject* object) {
  const BSObjectClassInfo* info = Find(ZQ::CRC32::CalcString(className != nullptr ? className : ""));
  return info == nullptr || info->Call(object, BSOBJECT_CALLBACK_DESTROY);
}

int32_t BSObjectClassInfo::GetClassObjectType(const char* className) {
  const BSObjectClassInfo* info = Find(ZQ::CRC32::CalcString(className != nullptr ? className : ""));
  return info != nullptr ? info->m_objectType : 0;
}
