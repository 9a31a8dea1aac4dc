#pragma once
// The HUD compass the layout builds: its sprite, and its beads: markers of soldiers and
// objectives around the player, each with a kind and a world position, following its
// node. Drawing the beads round the compass is the widget's own work. Main thread only.

#include <cstdint>

#include "core/CVector3.h"
#include "render/CColor.h"
#include "ui/hud/SpriteObject.h"

class HudManager;

namespace hud {

class Compass : public SpriteObject {
 public:
  explicit Compass(int crc) : SpriteObject(crc) {}
  // The layout is built: the compass finds what it needs in the main layer.
  void Initialize(HudManager&) {}
  // The flashes run on by dt frames, then the base update.
  void Update(float dt, IAvatarContext* avatar) override;

  static constexpr int kMaxBeads = 64;
  // Bead kinds of the sides: Allied 5, Axis 6, neutral 7.
  static constexpr int32_t kAlliedBead = 5;
  static constexpr int32_t kAxisBead = 6;
  static constexpr int32_t kNeutralBead = 7;

  // A bead id that is a number of the caller's (an objective's CRC) rather than the
  // address of the object it marks; never read through.
  static const void* NumberedBeadId(uint32_t number) {
    return reinterpret_cast<const void*>(static_cast<uintptr_t>(number));
  }

  struct Bead {
    const void* id = nullptr;  // the owner's identity; null: a free entry
    int32_t kind = 0;
    CVector3 position{0.0f, 0.0f, 0.0f};
    int32_t flag = 0;
    const void* follow = nullptr;  // the node whose position the bead tracks
    // A flash: pulses of the flash colour, frames since it started, frames it lasts
    // (negative: until stopped) and frames of one pulse.
    bool flashing = false;
    float flashTime = 0.0f;
    float flashDuration = 0.0f;
    float flashPeriod = 0.0f;
    CColor flashColour{255, 255, 255, 255};
  };

  // Adds a bead; its index, or -1 when the compass is full.
  int32_t AddCompassBead(const void* id, int32_t kind, const CVector3& position, int32_t flag, const void* follow);
  // Flashes the first bead of the id for `frames` (negative: until stopped; 0 stops a
  // flash) in pulses of `periodFrames`; false when no bead has the id.
  bool FlashBeadFrames(const void* id, float frames, float periodFrames, CColor colour);
  // Runs the flashes on by `frames`; a flash whose time is up stops.
  void UpdateFlashes(float frames);
  // Removes every bead of the id.
  void RemoveCompassBead(const void* id);
  int GetNumBeads() const;
  // The first bead of the id; null when it has none. Other local players' beads have
  // the avatar object's own address (the most-derived object's) as id.
  const Bead* FindBead(const void* id) const;
  void Clear();

 private:
  Bead m_beads[kMaxBeads];
};

// The bead kind of a side (team 1 Allied, 2 Axis, 0 neutral); -1 for any other value.
int32_t GetTypeForTeam(int team);

}  // namespace hud
