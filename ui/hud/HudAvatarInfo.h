#pragma once
// The name tags of a multiplayer view: over each team mate the view's player can see
// (within 250 units, the nearest thing on the line between their eyes his body), his
// name in his side's colour, raised more the farther he stands, with a flag or bomb
// line under it while he carries one. Every display has one; the display draws it in
// a multiplayer game, in its view's 2D pass. Main thread.

#include <cstdint>

#include "core/CVector3.h"
#include "objects/StaticObjectTypeFields.h"
#include "ui/hud/CFontManager.h"
#include "ui/hud/HudObject.h"

class IAvatarContext;
class SceneNode;

namespace hud {

class HudAvatarInfo : public HudObject {
 public:
  static constexpr float kMostDistance = 250.0f;
  static constexpr float kMinRaise = 0.75f;   // over a team mate at the eye
  static constexpr float kMaxRaise = 8.0f;    // over one 125 units away or farther
  static constexpr float kRaiseDistance = 125.0f;
  static constexpr float kCarriedLineDrop = 20.0f;  // the flag or bomb line under the name
  static constexpr uint32_t kFontType = CFontManager::kDefaultFontType;
  static constexpr int kFontSize = 16;
  static constexpr uint32_t kFlagText = 0x71C644A4;
  // The bomb's line is the string-table text of the bomb pickup kind's name.
  static constexpr uint32_t kBombText = StaticObjectTypeField::kPickupKindNames[7];

  explicit HudAvatarInfo(int crc) : HudObject(crc, kHudElement) {}
  void Update(float dt, IAvatarContext* avatar) override { HudObject::Update(dt, avatar); }
  // ProcessFieldOfViewAvatars.
  void Draw() override { ProcessFieldOfViewAvatars(); }
  // The display's player (null: no tags).
  void SetAvatar(IAvatarContext* avatar) { m_avatar = avatar; }

  // The tag of every team mate seen, as the class comment says.
  void ProcessFieldOfViewAvatars();
  // The avatar the ray from the player's eye to `other`'s eye meets first, when it is
  // an avatar (the player's own body left out); null when something else is nearer.
  IAvatarContext* NearestAvatarOnRay(IAvatarContext& other) const;
  // The tag over the avatar.
  void DrawAvatarInfo(IAvatarContext* avatar);
  // The eye point of an avatar (its world matrix applied to the eye's local point).
  static CVector3 EyeOf(IAvatarContext& avatar);
  int GetTagsDrawn() const { return m_tagsDrawn; }

 private:
  IAvatarContext* m_avatar = nullptr;
  int m_tagsDrawn = 0;  // in the last draw
};

}  // namespace hud
