#pragma once
// The registration of a script-object class: its class key (the CRC-32 of the class
// name), the callback that creates or destroys its objects (or none) and its object
// type. Each registration joins the pending list of script classes, in the order made;
// it leaves the list when destroyed. Lookups find the newest registration of a key, so
// a later registration of a key replaces an earlier one. Main thread only.
//
// A callback comes in one of two forms: the class protocol's (object, class key,
// message, data) answering whether the object was made, or the older form (object,
// create) that always succeeds.

#include <cstddef>
#include <cstdint>

class BSObject;

// What a class callback is asked to do; the runtime always passes null data.
enum BSObjectCallbackMsg : int32_t {
  BSOBJECT_CALLBACK_CREATE = 0,
  BSOBJECT_CALLBACK_DESTROY = 1,
};

class BSObjectClassInfo {
 public:
  using Callback = void (*)(BSObject* object, bool create);
  using ClassCallback = bool (*)(BSObject* object, uint32_t classKey, BSObjectCallbackMsg message, void* data);

  BSObjectClassInfo(uint32_t classId, ClassCallback callback, int32_t objectType);
  BSObjectClassInfo(uint32_t classId, Callback callback, int32_t objectType);
  // A class that only supplies a type.
  BSObjectClassInfo(uint32_t classId, std::nullptr_t, int32_t objectType);
  ~BSObjectClassInfo();
  BSObjectClassInfo(const BSObjectClassInfo&) = delete;
  BSObjectClassInfo& operator=(const BSObjectClassInfo&) = delete;

  // The newest registration of a class key, or null.
  static const BSObjectClassInfo* Find(uint32_t classId);
  // The pending list, first registration first.
  static const BSObjectClassInfo* GetFirst();
  const BSObjectClassInfo* GetNext() const { return m_next; }

  // The create callback of the named class for the object: its answer, or true when
  // the class is not registered or has no callback.
  static bool CallObjectCreateCallback(const char* className, BSObject* object);
  // The destroy callback, the same way.
  static bool CallObjectDestroyCallback(const char* className, BSObject* object);
  // The registered type of the named class; 0 when it is not registered.
  static int32_t GetClassObjectType(const char* className);

  // This registration's callback with the message for the object: the class
  // protocol's answer; true for an older-form callback or none.
  bool Call(BSObject* object, BSObjectCallbackMsg message) const;

  uint32_t GetClassId() const { return m_classId; }
  // The older-form callback (null for a class-protocol callback or none).
  Callback GetCallback() const { return m_callback; }
  bool HasCallback() const { return m_callback != nullptr || m_classCallback != nullptr; }
  int32_t GetObjectType() const { return m_objectType; }

 private:
  void Append();

  uint32_t m_classId;
  Callback m_callback = nullptr;
  ClassCallback m_classCallback = nullptr;
  int32_t m_objectType;
  BSObjectClassInfo* m_next = nullptr;
};
