#pragma once
// The rig a character uses, and exclusive use of rigs: a rig is locked by at most one
// controller at a time, and the rig's receiver hears of every lock, unlock, entry and
// exit (ai/rigs/RigEvents.h). A controller may lock further rigs on its current rig's
// account (the link-locked chain); unlocking the first rig of a chain unlocks the
// whole chain. Soldiers own a RigControllerNPC (ai/rigs/RigControllerNPC.h), the player a
// RigControllerPlayer (ai/rigs/RigControllerPlayer.h). Main thread only.

#include <cstdint>

#include "ai/nav/IRigInstance.h"
#include "core/NameCrc.h"

namespace AI::RuntimeRig {

class RigController : public IRigOwner {
 public:
  // The type of cover rigs.
  static constexpr uint32_t kCoverRigType = NameCrc("Cover");
  // The definition of the special melee rig both the soldiers and the player make.
  static constexpr uint32_t kMeleeDefinition = NameCrc("RTR_Melee");

  RigController() = default;
  RigController(const RigController&) = delete;
  RigController& operator=(const RigController&) = delete;
  // Leaves the current rig (unlocking it with its chain when held).
  virtual ~RigController();

  // A rig that is being deleted: it leaves this controller's chain, and the current
  // rig (with its chain) is given up when it is the one.
  virtual void RigDestroyed(IRigInstance* rig);
  virtual IRigInstance* GetMeleeRig() const { return nullptr; }
  // Makes the rig current (null: none) without locking it.
  virtual void SetRig(IRigInstance* rig);
  virtual void CreateSpecialRigs() {}
  virtual void DestroySpecialRigs() {}
  virtual void CurrentRigIsNull() {}
  // One of the controller's own special rigs is going (the rig manager's reset): the
  // controller forgets it, as its current rig too.
  virtual void SpecialRigDestroyed(IRigInstance*) {}
  void OwnedRigDestroyed(IRigInstance* rig) override { SpecialRigDestroyed(rig); }

  IRigInstance* GetRig() const { return m_rig; }
  // Locks a rig nobody holds (with a lock event); a held rig is left alone.
  void LockRig(IRigInstance* rig);
  // Unlocks the rig and every rig of its chain (each with an unlock event naming this
  // controller), whoever held them.
  void UnLockRig(IRigInstance* rig);
  // Locks every free cover rig within the rig's radius (and a path cost of 1.5 radii)
  // on the rig's account, appending each to its chain.
  void LockOverlappingRigs(IRigInstance* rig);
  void ActionLockRig(IRigInstance* rig) { LockRig(rig); }
  // Unlocks the rig unless it is the current one.
  void ActionUnLockRig(IRigInstance* rig);
  // Gives up the current rig (unlocked with its chain) and makes this one current;
  // without force nothing happens when it is current already.
  void ActionSetRig(IRigInstance* rig, bool force);
  // Gives up the current rig, unlocking it with its chain when anybody holds it.
  void DestroyCurrentRig();
  // The entry (or exit) alias of the rig that suits a path from the position arriving
  // with the locomotion type; false when the rig has none.
  bool GetBestAlias(bool entries, const CVector3& position, int locomotionType, IRigInstance* rig,
                    RigAlias& out) const;
  // Whether a character may use the alias of the rig: a cover rig's directed alias
  // needs the rig to show that side (and a side's neighbour not held by another
  // controller), and the alias must lie inside the navigation area nearest to it.
  bool IsAliasUsable(IRigInstance* rig, const RigAlias& alias) const;

 protected:
  // A dynamic rig of the definition marked as the owner's special rig (null when the
  // level has no such definition), and its end.
  IRigInstance* MakeSpecialRig(uint32_t definition);
  static void DestroySpecialRig(IRigInstance*& rig);

  IRigInstance* m_rig = nullptr;
};

}  // namespace AI::RuntimeRig
