#pragma once
// The registration of a script-object class: its class id, the callback that creates
// or destroys its objects (or none) and its object type. Each registration joins the
// pending list of script classes, in the order made, from which the class table is
// gathered at level start; it leaves the list when destroyed. Main thread only.

#include <cstdint>

class BSObject;

class BSObjectClassInfo {
 public:
  using Callback = void (*)(BSObject* object, bool create);

  BSObjectClassInfo(uint32_t classId, Callback callback, int32_t objectType);
  ~BSObjectClassInfo();
  BSObjectClassInfo(const BSObjectClassInfo&) = delete;
  BSObjectClassInfo& operator=(const BSObjectClassInfo&) = delete;

  // The registration of a class id, or null.
  static const BSObjectClassInfo* Find(uint32_t classId);
  // The pending list, first registration first.
  static const BSObjectClassInfo* GetFirst();
  const BSObjectClassInfo* GetNext() const { return m_next; }

  uint32_t GetClassId() const { return m_classId; }
  Callback GetCallback() const { return m_callback; }
  int32_t GetObjectType() const { return m_objectType; }

 private:
  uint32_t m_classId;
  Callback m_callback;
  int32_t m_objectType;
  BSObjectClassInfo* m_next = nullptr;
};
