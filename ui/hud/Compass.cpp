#include "ui/hud/Compass.h"

namespace hud {

int32_t Compass::AddCompassBead(const void* id, int32_t kind, const CVector3& position, int32_t flag,
                                const void* follow) {
  if (id == nullptr) return -1;
  for (int32_t index = 0; index < kMaxBeads; ++index) {
    Bead& bead = m_beads[index];
    if (bead.id != nullptr) continue;
    bead = Bead{id, kind, position, flag, follow};
    return index;
  }
  return -1;
}

void Compass::RemoveCompassBead(const void* id) {
  if (id == nullptr) return;
  for (Bead& bead : m_beads) {
    if (bead.id == id) bead = Bead{};
  }
}

int Compass::GetNumBeads() const {
  int count = 0;
  for (const Bead& bead : m_beads) count += bead.id != nullptr ? 1 : 0;
  return count;
}

const Compass::Bead* Compass::FindBead(const void* id) const {
  for (const Bead& bead : m_beads) {
    if (id != nullptr && bead.id == id) return &bead;
  }
  return nullptr;
}

bool Compass::FlashBeadFrames(const void* id, float frames, float periodFrames, CColor colour) {
  Bead* bead = nullptr;
  for (Bead& candidate : m_beads) {
    if (id != nullptr && candidate.id == id) {
      bead = &candidate;
      break;
    }
  }
  if (bead == nullptr) return false;
  if (frames == 0.0f) {
    bead->flashing = false;
    return true;
  }
  bead->flashing = true;
  bead->flashTime = 0.0f;
  bead->flashDuration = frames;
  bead->flashPeriod = periodFrames;
  bead->flashColour = colour;
  return true;
}

void Compass::Update(float dt, IAvatarContext* avatar) {
  UpdateFlashes(dt);
  SpriteObject::Update(dt, avatar);
}

void Compass::UpdateFlashes(float frames) {
  for (Bead& bead : m_beads) {
    if (bead.id == nullptr || !bead.flashing) continue;
    bead.flashTime += frames;
    if (bead.flashDuration >= 0.0f && bead.flashTime >= bead.flashDuration) bead.flashing = false;
  }
}

void Compass::Clear() {
  for (Bead& bead : m_beads) bead = Bead{};
}

int32_t GetTypeForTeam(int team) {
  switch (team) {
    case 0: return Compass::kNeutralBead;
    case 1: return Compass::kAlliedBead;
    case 2: return Compass::kAxisBead;
    default: return -1;
  }
}

}  // namespace hud
