#pragma once
// The scripted tactic that plays a script-chosen animation on a soldier riding an
// object (a cart, a truck): he takes the rig of the object's rig collection made for
// his archetype, and each animation a script names in his request (this tactic's id and
// the animation's protocol) is played once there as a cinematic, with his weapon
// hidden. The request's state becomes the played marker so the scene is not repeated;
// he stays on the rig until a script names another animation. Main thread only.

#include <cstdint>

#include "ai/agent/ITactic.h"
#include "core/NameCrc.h"

namespace AI::RuntimeRig {
class IRigInstance;
}

namespace AI::Creative {

class AnimationTactic : public ITactic {
 public:
  static constexpr const char* kName = "Tactic:AnimationTactic";
  static constexpr uint32_t kRegistryKey = NameCrc("AnimationTactic");
  // The request's state once its animation was queued.
  static constexpr uint32_t kPlayedMarker = 0x89691495;
  // Archetypes whose rig type differs from their own id.
  struct ArchetypeRig {
    uint32_t archetype;
    uint32_t rigType;
  };
  static constexpr ArchetypeRig kArchetypeRigs[2] = {{0xFA3C5C2A, 0x8BB1045A}, {0x15165E3E, 0xBA779CD6}};

  // Made on first use, never freed.
  static AnimationTactic* GetInstance();

  bool Eval(SoldierAI* soldier) override;
  bool IsInterruptible(SoldierAI*) override { return true; }
  // The rig type an archetype rides on.
  static uint32_t RigTypeOfArchetype(uint32_t archetype);
  // The first rig of the wanted type in the rig collection of the node the soldier is
  // attached to, when nobody locks it: true. A soldier not attached to another object,
  // or an object without rigs, finds none.
  static bool SearchRig(SoldierAI* soldier, AI::RuntimeRig::IRigInstance*& rig);

 private:
  AnimationTactic() : ITactic(kName) {}
};

}  // namespace AI::Creative
