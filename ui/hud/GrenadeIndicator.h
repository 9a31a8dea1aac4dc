#pragma once
// The heads-up display's warning of live grenades lying near the player: each listed
// grenade with the position it was seen at and the player whose view shows it (null:
// the display's own). Grenades add themselves while they lie still and remove
// themselves when they go off. The layout builds the indicator; drawing the warnings is
// the widget's own work. Main thread.

#include <cstdint>

#include "core/CVector3.h"
#include "ui/hud/HudObject.h"

class CThrownBullet;
class Player;

namespace hud {

class GrenadeIndicator : public HudObject {
 public:
  explicit GrenadeIndicator(int crc) : HudObject(crc, kHudElement) {}
  void Update(float dt, IAvatarContext* avatar) override { HudObject::Update(dt, avatar); }
  void Draw() override { HudObject::Draw(); }
  // The warnings' size factor, and the set-up once the layout has placed it.
  void SetScaleFactor(float scale) { m_scaleFactor = scale; }
  void Init() {}

  static constexpr int kMaxGrenades = 16;

  struct Entry {
    const CThrownBullet* grenade = nullptr;
    CVector3 position{0.0f, 0.0f, 0.0f};
    const Player* player = nullptr;
  };

  bool GrenadeInList(const CThrownBullet* grenade) const;
  // Lists the grenade; no change when it is already listed or the list is full.
  void AddGrenadeIndicator(const CThrownBullet* grenade, const CVector3& position, const Player* player);
  // Unlists the grenade; nothing when it is not listed.
  void RemoveGrenadeIndicator(const CThrownBullet* grenade);
  // Unlists every grenade.
  void Clear() { m_count = 0; }

  int GetCount() const { return m_count; }
  const Entry& GetEntry(int index) const { return m_entries[index]; }

 private:
  float m_scaleFactor = 1.0f;
  Entry m_entries[kMaxGrenades];
  int m_count = 0;
};

}  // namespace hud
