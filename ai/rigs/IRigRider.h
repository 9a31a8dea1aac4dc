#pragma once
// What the rigs' points ask of a local player who rides them: the mounted gun he mans,
// the rigs he holds and the in-context scene that walks him into a rig. The player
// fills it in and hands it out through its avatar interface (AsRigRider). Main thread.

#include <cstdint>

class CMatrix;
class CVector3;
class CWeapon;
class IEvent;

namespace CinematicTools {
class PlayerICSPoint;
struct PICSFlexProperties;
}  // namespace CinematicTools

namespace AI::RuntimeRig {

class IRigInstance;
class MMGPoint;
class RigControllerPlayer;

class IRigRider {
 public:
  virtual ~IRigRider() = default;

  // ---- the mounted gun ----
  // The point whose gun the rider mans or is about to mount (null: none).
  virtual MMGPoint* GetMMGPoint() const = 0;
  // Not while dying, changing stance, already on a gun or holding a mounted gun's model.
  virtual bool CanAttachToMMG() const = 0;
  // Only with the gun's model in hand, idle and free.
  virtual bool CanDetachFromMMG() const = 0;
  // Mans the gun of the definition at the matrix, within the point's height offsets.
  virtual void AttachToMMG(uint32_t weaponDefinition, const CMatrix& gunMatrix, float upperOffset,
                           float lowerOffset) = 0;
  // Leaves the gun (when its model allows it, or forced).
  virtual void DetachFromMMG(bool force) = 0;
  // The weapon of the gun's model; null when there is none.
  virtual CWeapon* GetMountedWeapon() const = 0;

  // ---- rigs ----
  // A request to stand at the place facing the heading (radians), kept until reset.
  virtual void RequestAnchor(const CVector3& position, float heading, int policy, bool force) = 0;
  virtual void ResetRigIsRequested() = 0;
  // The rigs the rider holds.
  virtual RigControllerPlayer& GetRigController() = 0;
  // Set while a scene or a smart object holds the rider on a rig.
  virtual void SetAttachedToRig(bool attached) = 0;
  // The rider's heading (radians about the up axis), as his own turning keeps it.
  virtual void SetHeading(float radians) = 0;

  // ---- the in-context scene ----
  // Makes the rider's scene controller for the point (replacing one it has) and sends
  // it the start message.
  virtual void CreatePICSController(IRigInstance* rig, uint32_t startMessage,
                                    const CinematicTools::PICSFlexProperties& properties,
                                    CinematicTools::PlayerICSPoint* point) = 0;
  // Hands the event to the rider's scene controller; false when it has none.
  virtual bool SendToPICSController(IEvent& event) = 0;
};

}  // namespace AI::RuntimeRig
