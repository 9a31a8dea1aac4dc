#pragma once
// The player-status widgets the layout builds: the ring of hit markers, the squad
// command icons and the stance and class icons (the squad's buddy status has its own
// file, BuddyStatus.h). Each keeps
// the set-up the layout gives it; what it shows of the player is the widget's own
// work. Main thread.

#include <cstdint>

#include "ui/hud/HudObject.h"

namespace hud {

class HitIndicator : public HudObject {
 public:
  explicit HitIndicator(int crc) : HudObject(crc, kHudElement) {}
  void Update(float dt, IAvatarContext* avatar) override { HudObject::Update(dt, avatar); }
  void Draw() override { HudObject::Draw(); }
  // The markers' sprite.
  void Initialize(uint32_t spriteId) { m_spriteId = spriteId; }
  // A hit from marker `index` (0 to 7); others are ignored.
  void NotifyHitIndicator(int index);
  int GetLastHit() const { return m_lastHit; }

  float m_radius = 10.0f;
  uint32_t m_spriteId = 0;

 private:
  int m_lastHit = -1;
};

class CommandIcon : public HudObject {
 public:
  explicit CommandIcon(int crc) : HudObject(crc, kHudElement) {}
  void Update(float dt, IAvatarContext* avatar) override { HudObject::Update(dt, avatar); }
  void Draw() override { HudObject::Draw(); }
  void Initialize() {}
  using HudObject::SetVisibility;
  // The icons with their subtree.
  void SetVisibility(bool visible) { HudObject::SetVisibility(visible, kWithChildren); }
};

class StanceIndicator : public HudObject {
 public:
  explicit StanceIndicator(int crc) : HudObject(crc, kHudElement) {}
  void Update(float dt, IAvatarContext* avatar) override { HudObject::Update(dt, avatar); }
  void Draw() override { HudObject::Draw(); }
  // The sprites of standing, crouching and prone.
  void CreateSprites(uint32_t standing, uint32_t crouching, uint32_t prone);

  int32_t m_maxAlpha = 255;
  uint32_t m_sprites[3] = {};
};

class ClassIndicator : public HudObject {
 public:
  explicit ClassIndicator(int crc) : HudObject(crc, kHudElement) {}
  void Update(float dt, IAvatarContext* avatar) override { HudObject::Update(dt, avatar); }
  void Draw() override { HudObject::Draw(); }
  // The sprites of multiplayer classes 0 to 4.
  void CreateSprites(const uint32_t (&sprites)[5]);

  uint32_t m_sprites[5] = {};
};

}  // namespace hud
