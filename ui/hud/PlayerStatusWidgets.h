#pragma once
// The player-status widgets the layout builds: the ring of hit markers, the squad
// command icons and the stance and class icons (the squad's buddy status has its own
// file, BuddyStatus.h). Each keeps
// the set-up the layout gives it; what it shows of the player is the widget's own
// work. Main thread.

#include <cstdint>

#include "render/CColor.h"
#include "ui/hud/HudObject.h"

class SpriteObject;

namespace hud {

// The ring of eight hit markers round the view's centre, north first and clockwise:
// a hit from a direction shows its marker, fading out over 150 frames; the ring turns
// with the view so that each marker keeps its world direction.
class HitIndicator : public HudObject {
 public:
  static constexpr int kPieceCount = 8;
  static constexpr float kFadeFrames = 150.0f;

  explicit HitIndicator(int crc) : HudObject(crc, kHudElement) {}
  // Turns the ring by the change of the viewer's heading.
  void Update(float dt, IAvatarContext* avatar) override;
  // The eight markers (hidden ones draw nothing).
  void Draw() override;
  // The eight markers, all of the sprite, sized like the widget, hidden.
  void Initialize(uint32_t spriteId);
  // A hit from marker `index` (0 to 7); others are ignored.
  void NotifyHitIndicator(int index);
  int GetLastHit() const { return m_lastHit; }
  SpriteObject* GetPiece(int index) const { return m_pieces[index]; }

  float m_radius = 10.0f;
  SpriteObject* m_pieces[kPieceCount] = {};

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

// The stance icon: the crouching or prone icon shows while that stance lasts and
// fades out in three frames when it ends; the standing icon shows for 15 frames after
// the player stands up (for good in multiplayer) and fades out over 15. In a
// multiplayer game the icons take the team's or the player's colour.
class StanceIndicator : public HudObject {
 public:
  enum PieceState : int32_t { kHidden = 0, kFadingSlowly = 1, kShown = 2 };
  static constexpr float kStandingFrames = 15.0f;
  static constexpr int kStanceProne = 0;
  static constexpr int kStanceCrouching = 1;
  static constexpr int kStanceStanding = 2;

  explicit StanceIndicator(int crc);
  void Update(float dt, IAvatarContext* avatar) override;
  void Draw() override { HudObject::Draw(); }
  // The pieces of standing, crouching and prone (object id = sprite id), aligned to
  // the widget's bottom right, transparent.
  void CreateSprites(uint32_t standing, uint32_t crouching, uint32_t prone);
  void HandleFading(float dt);

  int32_t m_maxAlpha = 255;
  SpriteObject* m_pieces[3] = {};  // standing, crouching, prone
  int32_t m_states[3] = {};
  bool m_enabled = true;
  int32_t m_lastTeam = 0;
  bool m_playerColourPending = true;
  float m_standingTimer = kStandingFrames;
  int32_t m_lastStance = kStanceStanding;

 private:
  void SetPiecesAlpha(int alpha);
  void SetPiecesColour(const CColor& colour);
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
