#pragma once
// Rigs: placed interaction points (cover, in-context scenes, mounted guns, fixed fire,
// melee) a character walks to through an entry alias, occupies while it plays its
// animations there and leaves through an exit alias. A rig is an object of the path
// finder's per-area lists, so that registered rigs with the path protocol are bridges
// of the search. A rig is a subject: whoever may outlive it (a queued action) holds it
// by a weak reference, which reads none once the rig is deleted. Main thread only.

#include <cstdint>

#include "ai/nav/IAreaPathNodeObject.h"
#include "core/CMatrix.h"
#include "core/CQuaternion.h"
#include "core/CVector3.h"
#include "scene/ISubject.h"

class IEventReceiver;

namespace AI::Pathfinding {
class BridgeSearchNode;
}

namespace AI::RuntimeRig {

class RigController;
class IRigInstance;

// What holds a rig made at run time and must hear when the rig is deleted by someone
// else (the rig manager's reset): it then forgets the rig.
class IRigOwner {
 public:
  virtual void OwnedRigDestroyed(IRigInstance* rig) = 0;

 protected:
  ~IRigOwner() = default;
};

// Definition flags a rig takes from its definition's protocol lists.
namespace Protocols {
enum Flag : uint32_t {
  kCoverPoint = 0x00400000,
  kFixedFire = 0x00800000,
  kHitReaction = 0x01000000,
  kDeathReaction = 0x02000000,
  kMelee = 0x04000000,
  kInContextScene = 0x08000000,
  kMountedGun = 0x10000000,
  kUnnamed = 0x20000000,
  kPath = 0x40000000,
  kPlayerInContextScene = 0x80000000,
};
}  // namespace Protocols

// Where a soldier in cover may show himself: a rig's visibility bits, which also give
// an alias its direction.
namespace Visability {
enum Flags : uint32_t {
  kHighLeft = 0x00000400,
  kMiddleLeft = 0x00000800,
  kLowLeft = 0x00001000,
  kHighCentre = 0x00002000,
  kMiddleCentre = 0x00004000,
  kLowCentre = 0x00008000,
  kHighRight = 0x00010000,
  kMiddleRight = 0x00020000,
  kLowRight = 0x00040000,
  kLeft = 0x00080000,
  kRight = 0x00100000,
  kBack = 0x00200000,
};
}  // namespace Visability

// A rig's own flags, beside the protocol and visibility bits.
namespace RigFlags {
constexpr uint32_t kRegistered = 0x2;  // an object of the path finder's area lists
constexpr uint32_t kStatic = 0x4;      // placed by the level
constexpr uint32_t kDynamic = 0x8;     // made at run time
constexpr uint32_t kTemplate = 0x10;   // a collection template's rig
constexpr uint32_t kSpecial = 0x20;    // a character's own rig, moving with him
// From the definition: a living character on the rig collides with the player.
constexpr uint32_t kPlayerCollision = 0x80;
}  // namespace RigFlags

// One alias in world space: where a character stands to enter (or after leaving) a rig.
struct RigAlias {
  // How a path reaches the rig: 0 no locomotion, 1 short, 2 long.
  enum LocomotionType : int32_t { kNone = 0, kShort = 1, kLong = 2 };

  CVector3 position{0.0f, 0.0f, 0.0f};
  CQuaternion rotation{0.0f, 0.0f, 0.0f, 1.0f};
  uint32_t flags = 0;
  uint32_t animationId = 0;
  uint32_t pose = 0;
};

struct RigAliasQuery {
  static constexpr int kCapacity = 16;
  RigAlias aliases[kCapacity];
  uint32_t count = 0;
};

class IRigInstance : public Pathfinding::IAreaPathNodeObject, public ISubject {
 public:
  // Rigs are deleted by the rig manager alone (its DestroyRig, its reset), never by
  // the destructor queue.
  void Destroy() override {}

  // Sides of GetNeighbor.
  enum Neighbor : int32_t { kLeftNeighbor = 0, kRightNeighbor = 1 };

  virtual void SetPosition(const CVector3& position) = 0;
  virtual void SetLocalToWorld(const CMatrix& matrix) = 0;
  virtual uint32_t GetAnimPackage(int index) const = 0;
  // The CRC-32 of the definition's rig type (such as "Cover"); 0 without one.
  virtual uint32_t GetType() const = 0;
  virtual void GetPosition(CVector3& out) const = 0;
  virtual void GetRotation(CQuaternion& out) const = 0;
  // The heading (radians about +Z, 0 facing +Y).
  virtual float GetOrientation() const = 0;
  virtual IRigInstance* GetNeighbor(Neighbor side) = 0;
  virtual const IRigInstance* GetNeighbor(Neighbor side) const = 0;
  virtual IRigInstance* GetTemplate() const = 0;
  virtual uint32_t GetName() const = 0;
  // The definition's entry (exit) aliases in world space.
  virtual void GetEntries(RigAliasQuery& query) const = 0;
  virtual void GetExits(RigAliasQuery& query) const = 0;
  // Both return the flags before the change; the registered bit (re)registers the rig
  // with the path finder.
  virtual uint32_t SetFlags(uint32_t flags) = 0;
  virtual uint32_t RemoveFlags(uint32_t flags) = 0;
  virtual uint32_t GetFlags() const = 0;
  virtual RigController* GetLockedBy() = 0;
  virtual const RigController* GetLockedBy() const = 0;
  virtual IEventReceiver* GetEventReceiver() const = 0;
  // Returns the previous receiver.
  virtual IEventReceiver* SetEventReceiver(IEventReceiver* receiver) = 0;
  // The holder told when the rig is deleted (null: none).
  virtual void SetOwner(IRigOwner* owner) = 0;
  virtual float GetRadius() const = 0;
  virtual void SetSearchNode(Pathfinding::BridgeSearchNode* node) = 0;
  virtual Pathfinding::BridgeSearchNode* GetSearchNode() const = 0;
  virtual void DebugDraw() const {}
  virtual const char* GetDebugName() const { return nullptr; }
  // Returns the previous holder.
  virtual RigController* SetLockedBy(RigController* controller) = 0;
  // The next rig locked on this one's account.
  virtual void LinkLockedRig(IRigInstance* rig) = 0;
  virtual IRigInstance* GetLinkLockedRig() const = 0;
  virtual void ClearLinkLockedRig() = 0;
};

}  // namespace AI::RuntimeRig
