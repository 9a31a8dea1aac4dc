#pragma once
// The heads-up display's warning of live grenades lying near the player: a centre icon
// and an arrow for each listed grenade, pointing from the view's centre along its
// bearing and brighter the closer it lies. Grenades add themselves while they lie still
// within 10 units of the player on the ground and remove themselves when they go off;
// four at most. Main thread.

#include <cstdint>

#include "core/CVector3.h"
#include "ui/hud/HudObject.h"

class CThrownBullet;
class SceneNode;
class SpriteObject;

namespace hud {

// The four arrows' ids; all show sprite kArrowSprite.
inline constexpr uint32_t GrenadeArrowCRC[4] = {0x8604F6B0, 0x1F0DA70A, 0x680A979C, 0xF66E023F};

class GrenadeIndicator : public HudObject {
 public:
  static constexpr int kMaxGrenades = 4;
  static constexpr uint32_t kCentreId = 0xB990A6ED;  // the centre icon's id and sprite
  static constexpr uint32_t kArrowSprite = 0x4C556DD1;
  static constexpr float kNearSquared = 4.0f;     // at or within 2 units: brightest
  static constexpr float kFarSquared = 100.0f;    // from 10 units on: no arrow
  static constexpr int kBrightAlpha = 175;
  static constexpr int kFaintAlpha = 30;
  static constexpr float kArrowDistance = 30.0f;  // from the centre, times the scale

  explicit GrenadeIndicator(int crc) : HudObject(crc, kHudElement) {}
  // The arrows placed for the player, the centre icon shown while any arrow shows.
  void Update(float dt, IAvatarContext* avatar) override;
  // The centre icon and the shown arrows, while visible.
  void Draw() override;
  // The warnings' size factor, and the pieces once the layout has placed it.
  void SetScaleFactor(float scale) { m_scaleFactor = scale; }
  void Init();

  struct Entry {
    const CThrownBullet* grenade = nullptr;  // null: a free slot
    CVector3 position{0.0f, 0.0f, 0.0f};
  };

  bool GrenadeInList(const CThrownBullet* grenade) const;
  // Lists the grenade when it lies within 10 units of `viewer` on the ground (null:
  // the scene's first avatar); no change when it is already listed or all four slots
  // are taken.
  void AddGrenadeIndicator(const CThrownBullet* grenade, const CVector3& position, const SceneNode* viewer);
  // Unlists the grenade and hides its arrow; nothing when it is not listed.
  void RemoveGrenadeIndicator(const CThrownBullet* grenade);
  // Unlists every grenade.
  void Clear();
  // The arrow's alpha for a grenade at that squared ground distance; 0: no arrow.
  static int ArrowAlpha(float distanceSquared);

  int GetCount() const;
  const Entry& GetEntry(int index) const { return m_entries[index]; }
  SpriteObject* GetArrow(int index) const { return m_arrows[index]; }
  SpriteObject* GetCentreIcon() const { return m_centre; }

 private:
  void UpdateOffsets(IAvatarContext* avatar);

  float m_scaleFactor = 1.0f;
  Entry m_entries[kMaxGrenades];
  SpriteObject* m_centre = nullptr;
  SpriteObject* m_arrows[kMaxGrenades] = {};
};

}  // namespace hud
