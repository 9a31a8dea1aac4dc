/*
 * Keeps a linked list of named callbacks. Each object adds itself when constructed and unlinks
 * itself when destroyed, and Find looks a callback up by the CRC of its name.
 */
#include "script/PropertyCreationCallbackObject.h"

#include "core/CRC32.h"

namespace {

// Constant initialization makes the head valid before any global entry's constructor runs,
// whatever the file order.
constinit PropertyCreationCallbackObject* s_pending = nullptr;

}  // namespace

PropertyCreationCallbackObject::PropertyCreationCallbackObject(const char* name, Callback callback)
    : m_name(name), m_callback(callback), m_next(s_pending) {
  s_pending = this;
}

PropertyCreationCallbackObject::~PropertyCreationCallbackObject() {
  // Walks the links themselves, so removing the first entry needs no special case.
  for (PropertyCreationCallbackObject** link = &s_pending; *link != nullptr; link = &(*link)->m_next) {
    if (*link == this) {
      *link = m_next;
      return;
    }
  }
}

void PropertyCreationCallbackObject::InitClass() {}

uint32_t PropertyCreationCallbackObject::GetNameCrc() const { return ZQ::CRC32::CalcString(m_name); }

PropertyCreationCallbackObject::Callback PropertyCreationCallbackObject::Find(uint32_t nameCrc) {
  // New entries go in front, so the latest of two equal names wins.
  for (const PropertyCreationCallbackObject* entry = s_pending; entry != nullptr; entry = entry->m_next) {
    if (entry->GetNameCrc() == nameCrc) return entry->m_callback;
  }
  return nullptr;
}
