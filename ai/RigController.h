#pragma once
// Rigs: places in the world that hold a character in a set pose or task (cover, a
// mounted gun, melee), and the controller by which a character uses one. A
// controller holds at most one rig. Main thread only.

#include <cstdint>

class CQuaternion;
class CVector3;
class IEventReceiver;

namespace AI::RuntimeRig {

class IRigInstance {
 public:
  // A rig whose flags hold this bit keeps a living character on the terrain and
  // colliding with the player.
  static constexpr uint32_t kSnapFlag = 0x80;

  virtual ~IRigInstance() = default;
  // The CRC-32 of the rig's type name (such as "Melee").
  virtual uint32_t GetType() const = 0;
  virtual uint32_t GetFlags() const = 0;
  virtual void GetPosition(CVector3& out) const = 0;
  virtual void GetRotation(CQuaternion& out) const = 0;
  // The heading, radians.
  virtual float GetOrientation() const = 0;
  // The receiver of the rig's events; null for none.
  virtual IEventReceiver* GetEventReceiver() const { return nullptr; }
};

class RigController {
 public:
  // The rig the character uses; null for none.
  IRigInstance* GetRig() const { return m_rig; }
  // Null: the character leaves its rig.
  void SetRig(IRigInstance* rig) { m_rig = rig; }
  // An action makes the rig the character's current one (null: the character leaves
  // its rig). Rigs hold no locks, so forced or not the rig becomes the held one.
  void ActionSetRig(IRigInstance* rig, bool /*forced*/) { m_rig = rig; }
  // The character's own rig for an animation protocol (hit reaction, death): the
  // level's rigs carry no protocols, so there is none.
  IRigInstance* GetRigOfProtocol(uint32_t /*protocolFlag*/) const { return nullptr; }

 private:
  IRigInstance* m_rig = nullptr;
};

}  // namespace AI::RuntimeRig
