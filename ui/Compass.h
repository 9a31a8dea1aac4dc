#pragma once
// The HUD compass's beads: markers of soldiers and objectives around the player, each
// with a kind and a world position, following its node. The compass has no art: it
// keeps its beads and draws nothing. Main thread only.

#include <cstdint>

#include "core/CVector3.h"

namespace hud {

class Compass {
 public:
  static constexpr int kMaxBeads = 64;

  struct Bead {
    const void* id = nullptr;  // the owner's identity; null: a free entry
    int32_t kind = 0;
    CVector3 position{0.0f, 0.0f, 0.0f};
    int32_t flag = 0;
    const void* follow = nullptr;  // the node whose position the bead tracks
  };

  // Adds a bead; its index, or -1 when the compass is full.
  int32_t AddCompassBead(const void* id, int32_t kind, const CVector3& position, int32_t flag, const void* follow);
  // Removes every bead of the id.
  void RemoveCompassBead(const void* id);
  int GetNumBeads() const;
  // The first bead of the id; null when it has none.
  const Bead* FindBead(const void* id) const;
  void Clear();

 private:
  Bead m_beads[kMaxBeads];
};

}  // namespace hud
