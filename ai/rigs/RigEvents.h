#pragma once
// The events a rig's receiver (its in-context-scene or mounted-gun point, or any
// other receiver attached to it) hears: locks, unlocks, a soldier entering it and
// leaving it. Each carries one object (the locking controller, the soldier's body);
// its data word is that object's console address.

#include <cstdint>

#include "game/IEvent.h"
#include "platform/arena/ConsoleAddress.h"

class SceneNode;

namespace AI::RuntimeRig {

class RigController;

template <uint32_t Id, typename T>
class RigEvent : public IEvent {
 public:
  static constexpr uint32_t kUID = Id;
  explicit RigEvent(T* object) : m_object(object) {}
  uint32_t GetUID() const override { return kUID; }
  uint32_t GetData() const override {
    return kestrel::IsConsoleAddressable(m_object) ? kestrel::ToConsole(m_object) : 0;
  }
  T* GetObject() const { return m_object; }

 private:
  T* m_object;
};

// The locking controller.
using RigLockEvent = RigEvent<0x622E6B27, RigController>;
// The unlocking controller.
using RigUnlockEvent = RigEvent<0x936DE6FC, RigController>;
// The body of the soldier taking the rig.
using RigEnterEvent = RigEvent<0xF1014D1D, SceneNode>;
// The body of the soldier leaving the rig; null when the soldier is gone.
using RigExitEvent = RigEvent<0x9CD82900, SceneNode>;

}  // namespace AI::RuntimeRig
