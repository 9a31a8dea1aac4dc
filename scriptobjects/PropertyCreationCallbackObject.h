#pragma once
// Callbacks for placed property records of a class: a static registration object
// keeps a property name and the callback (the name's CRC-32 is taken when looked
// up, after start-up), and joins the
// pending list from which the trigger system builds its lookup; each placed trigger
// object that carries a property of that name is handed to the callback when the
// level's triggers are created. Registrations are made before the program's entry
// and live for the whole run. Main thread only.

#include <cstdint>

class TriggerObject;

class PropertyCreationCallbackObject {
 public:
  using Callback = void (*)(TriggerObject* trigger);

  PropertyCreationCallbackObject(const char* name, Callback callback);
  ~PropertyCreationCallbackObject();
  PropertyCreationCallbackObject(const PropertyCreationCallbackObject&) = delete;
  PropertyCreationCallbackObject& operator=(const PropertyCreationCallbackObject&) = delete;

  static void InitClass();
  // The callback registered for a property name's CRC-32, or null.
  static Callback Find(uint32_t nameCrc);
  // Hands a placed trigger to the callback of its class: the part of its script name
  // before the first '_' (the whole name without one). False when no callback is
  // registered under that name (or the name is too long to be one).
  static bool CallPropertyCreateCallback(const char* scriptName, TriggerObject* trigger);

  const char* GetName() const { return m_name; }
  uint32_t GetNameCrc() const;
  Callback GetCallback() const { return m_callback; }

 private:
  const char* m_name;
  Callback m_callback;
  PropertyCreationCallbackObject* m_next = nullptr;
};
