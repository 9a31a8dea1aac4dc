#pragma once
// The sim-node constructor registry: objects placed in a level, spawned by scripts or
// dropped by other objects are created by a 32-bit type id (and a 32-bit name id
// naming the instance's definition). Each type id maps to a constructor object,
// registered before the program's entry by a static registration object; the factory
// forwards creation and the level life-cycle notifications to the constructors in
// ascending type-id order. Main thread only.

#include <cstdint>

class SceneNode;

class ISimNodeConstructor {
 public:
  virtual ~ISimNodeConstructor() = default;
  // The created object, or null.
  virtual SceneNode* CreateSimNode(unsigned int nameId) = 0;
  virtual void OnAssetsLoaded() {}
  virtual void OnShutdown() {}
  virtual void OnReset() {}
};

// Registers a constructor under a type id for as long as it lives (program objects
// live for the whole run). A later registration of the same id replaces the earlier
// one, which comes back when the later one goes.
class SimNodeConstructorRegistrationObject {
 public:
  SimNodeConstructorRegistrationObject(unsigned int typeId, ISimNodeConstructor* constructor);
  ~SimNodeConstructorRegistrationObject();
  SimNodeConstructorRegistrationObject(const SimNodeConstructorRegistrationObject&) = delete;
  SimNodeConstructorRegistrationObject& operator=(const SimNodeConstructorRegistrationObject&) = delete;

  ISimNodeConstructor* GetConstructor() const { return m_constructor; }
  unsigned int GetTypeId() const { return m_typeId; }

 private:
  friend class CSimNodeFactory;
  ISimNodeConstructor* m_constructor;
  unsigned int m_typeId;
  // Every registration, in ascending type id; for one id the latest first.
  SimNodeConstructorRegistrationObject* m_next = nullptr;
};

class CSimNodeFactory {
 public:
  // The registered constructor's object, or null with "Can't create sim node of type
  // %x named %x" when the type id has no registration.
  static SceneNode* CreateSimNode(unsigned int typeId, unsigned int nameId);
  // OnAssetsLoaded, OnReset or OnShutdown on every constructor in ascending type id.
  static void RegisterAssets();
  static void Reset();
  // With registrations, then destroys everything waiting for deferred destruction.
  static void Shutdown();
  // The constructor that creation uses for a type id, or null.
  static ISimNodeConstructor* FindConstructor(unsigned int typeId);

 private:
  // Calls the member on the registration in force for each type id, ascending.
  static void NotifyAll(void (ISimNodeConstructor::*notification)());
};
