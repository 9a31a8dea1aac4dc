/*
 * Keeps an intrusive linked list of name and callback pairs and calls the one that matches a
 * script name's prefix. Constructors link their object in and destructors take it out, so the list
 * allocates nothing. CallPropertyCreateCallback cuts the prefix, hashes it and asks Find, which
 * compares CRC-32 values, not texts.
 */
#include "scriptobjects/PropertyCreationCallbackObject.h"

#include <cstring>

#include "core/CRC32.h"

namespace {

// Constant initialisation makes the head null before any static object's constructor runs, so no
// registration is lost to start-up order.
constinit PropertyCreationCallbackObject* s_pending = nullptr;
// The longest class name a prefix can hold, the ending zero included.
constexpr size_t kMaxClassName = 92;

}  // namespace

PropertyCreationCallbackObject::PropertyCreationCallbackObject(const char* name, Callback callback)
    : m_name(name), m_callback(callback), m_next(s_pending) {
  s_pending = this;
}

PropertyCreationCallbackObject::~PropertyCreationCallbackObject() {
  for (PropertyCreationCallbackObject** link = &s_pending; *link != nullptr; link = &(*link)->m_next) {
    if (*link == this) {
      *link = m_next;
      return;
    }
  }
}

void PropertyCreationCallbackObject::InitClass() {}

uint32_t PropertyCreationCallbackObject::GetNameCrc() const { return ZQ::CRC32::CalcString(m_name); }

// The list holds the newest registration first; of two under one name the first
// registered stays.
PropertyCreationCallbackObject::Callback PropertyCreationCallbackObject::Find(uint32_t nameCrc) {
  Callback found = nullptr;
  for (const PropertyCreationCallbackObject* entry = s_pending; entry != nullptr; entry = entry->m_next) {
    // There is no early exit: a later match overwrites the one before it.
    if (entry->GetNameCrc() == nameCrc) found = entry->m_callback;
  }
  return found;
}

bool PropertyCreationCallbackObject::CallPropertyCreateCallback(const char* scriptName, TriggerObject* trigger) {
  if (scriptName == nullptr) return false;
  const char* end = std::strchr(scriptName, '_');
  const size_t length = end != nullptr ? static_cast<size_t>(end - scriptName) : std::strlen(scriptName);
  // "Door_12" gives length 4 and the prefix "Door"; "_12" gives 0 and is refused. The limit is 91
  // characters, as the ending zero takes the last byte.
  if (length == 0 || length >= kMaxClassName) return false;
  char prefix[kMaxClassName];
  std::memcpy(prefix, scriptName, length);
  prefix[length] = '\0';
  const Callback callback = Find(ZQ::CRC32::CalcString(prefix));
  if (callback == nullptr) return false;
  callback(trigger);
  return true;
}
