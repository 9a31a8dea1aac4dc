/*
 * Keeps a pool of beads and turns each one's world position into an offset, a turn, a colour and
 * an alpha on the compass face. Adding a bead claims a free slot and gives it the look of its
 * kind; removing it clears the slot and hides the sprite for reuse. An update turns the rose,
 * refreshes the other players' beads in multiplayer, places the used beads and then colours them.
 * Placing must come before colouring, which reads the offsets and height results just written.
 * Flash times are counted in frames, not seconds.
 */
#include "ui/hud/Compass.h"

#include <cmath>

#include "core/MathFun.h"
#include "core/Print.h"
#include "game/CGameSettings.h"
#include "render/CScreen.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "scene/SceneNode.h"
#include "script/match/MPUtilities.h"
#include "ui/hud/CHeadsUpDisplay.h"
#include "ui/hud/HudColours.h"
#include "ui/hud/HudArt.h"
#include "ui/hud/HudManager.h"

namespace hud {

namespace {

// The look of each bead type: colour (null: team or player colour, or left as it is),
// the art of its elements 0 and 1 (-1: none), and the flash of a new bead (seconds, 0:
// none).
struct CompassBeadLook {
  const CColor* colour;
  int elements[2];
  float flashSeconds;
  const CColor* flashColour;
};

constexpr float kFlashPeriodSeconds = 0.5f;
constexpr int kLookCount = 13;
// Indexed by bead kind, so the rows must stay in the order of the enum, 0 to 12. Kind 10, for
// example, takes art 5, has no second element and flashes for 9 seconds when new. A row with a
// flash time needs a flash colour too, because ApplyLook dereferences it.
constexpr CompassBeadLook kCompassLooks[kLookCount] = {
    {nullptr, {0, -1}, 0.0f, nullptr},
    {&PrimaryBeadColor, {1, 2}, 9.0f, &PrimaryFlashBeadColor},
    {&SecondaryBeadColor, {3, 4}, 9.0f, &SecondaryFlashBeadColor},
    {&EscapeBeadColor, {1, 2}, 0.0f, nullptr},
    {&SpecialPlayerBeadColor, {0, -1}, 4.0f, &PrimaryFlashBeadColor},
    {nullptr, {6, 7}, 4.0f, &PrimaryFlashBeadColor},
    {nullptr, {6, 7}, 4.0f, &PrimaryFlashBeadColor},
    {&NeutralBeadColor, {6, 7}, 0.0f, nullptr},
    {nullptr, {0, -1}, 0.0f, nullptr},
    {&DeadPlayerSquadMemberBeadColor, {0, -1}, 0.0f, nullptr},
    {&NemesisBeadColor, {5, -1}, 9.0f, &NemesisBeadFlashColor},
    {&AxisSoldierBeadColor, {8, -1}, 0.0f, nullptr},
    {&AlliedSoldierBeadColor, {9, -1}, 0.0f, nullptr},
};

// At this difficulty no new enemy-soldier bead is added.
constexpr int32_t kNoEnemyBeadDifficulty = 2;
// The multiplayer class and objective types the other players' beads read.
constexpr int32_t kSpecialClass = 4;
constexpr int32_t kCaptureTheFlagObjective = 8;
constexpr int32_t kNoTeammateBeadsObjective = 2;
constexpr int32_t kAlliedFlagType = 9;

// A bead without art keeps its size.
void SizeToElement(SpriteObject& object) {
  const SpriteElement& element = object.m_sprites[object.m_currentSprite];
  if (element.sprite == nullptr) return;
  object.SetSize(ElementPixelWidth(element), ElementPixelHeight(element));
}

}  // namespace

// Creates one sprite per slot, with ids 1 to 50, and the compass owns them until Initialize hands
// them over. The flash values are only starting values; FlashBeadFrames overwrites both before a
// flash runs.
Compass::Compass(int crc) : SpriteObject(crc) {
  for (int slot = 0; slot < kMaxBeads; ++slot) {
    Bead& bead = m_beads[slot];
    bead.flashDuration = -1.0f * CScreen::m_sTickPerSecond;
    bead.flashPeriod = 0.3f * CScreen::m_sTickPerSecond;
    bead.object = new SpriteObject(slot + 1);
  }
}

// Once a manager has taken the sprites, deleting them here would free them twice.
Compass::~Compass() {
  if (!m_beadsOwned) return;
  for (Bead& bead : m_beads) delete bead.object;
}

// May run again for a new layout: the art, rose and marker are looked up afresh, but the bead
// sprites are added and linked only the first time, while the compass still owns them.
void Compass::Initialize(HudManager& manager) {
  for (int art = 0; art < kBeadArtCount; ++art) m_beadElements[art] = WidgetSprite(kBeadArt[art], "compass");
  m_pRose = manager.GetObject(static_cast<int>(kRoseId));
  m_pHeightMarker = manager.GetObject(static_cast<int>(kHeightMarkerId));
  if (!m_beadsOwned) return;
  // Without the anchor in the layout the beads count from the compass's own centre.
  const int anchor = manager.GetObject(static_cast<int>(kAnchorId)) != nullptr ? static_cast<int>(kAnchorId) : m_crc;
  for (Bead& bead : m_beads) {
    bead.object->SetSize(kBeadSize, kBeadSize);
    bead.object->m_bChanged = true;
    manager.Add(bead.object, HudManager::kModeNormal);
    manager.Link(anchor, bead.object->m_crc, kParentVCentre | kParentHCentre, 0);
    bead.object->SetVisibility(false, kWithChildren);
  }
  m_beadsOwned = false;
  if (m_pHeightMarker != nullptr) {
    manager.Link(anchor, m_pHeightMarker->m_crc, kParentVCentre | kParentHCentre, 0);
    m_pHeightMarker->SetVisibility(false, kWithChildren);
  }
}

// Compares ids as plain addresses and never reads through them. It scans the whole pool rather
// than the first m_numBeads slots, because removals leave gaps.
int32_t Compass::FindBeadByCRC(const void* id) const {
  if (m_numBeads == 0 || id == nullptr) return -1;
  for (int32_t slot = 0; slot < kMaxBeads; ++slot) {
    if (m_beads[slot].id == id) return slot;
  }
  return -1;
}

const Compass::Bead* Compass::FindBead(const void* id) const {
  const int32_t slot = FindBeadByCRC(id);
  return slot >= 0 ? &m_beads[slot] : nullptr;
}

// Returns a slot to the pool but leaves m_numBeads alone; the caller must correct the count. The
// sprite goes back to element 0 without rotation, so the next bead in the slot doesn't inherit a
// directional bead's turn.
void Compass::FreeSlot(Bead& bead) {
  bead.id = nullptr;
  bead.kind = kNoBead;
  bead.directional = false;
  bead.flashing = false;
  bead.heightMarker = -1;
  bead.follow = nullptr;
  if (SpriteObject* object = bead.object) {
    object->SetVisibility(false, kWithChildren);
    object->m_currentSprite = 0;
    SizeToElement(*object);
    object->m_rotation = 0.0f;
    object->m_bChanged = true;
  }
}

// Side and teammate beads take their colour from the match settings, the others from the table. A
// squad member's row has no colour, so that bead keeps the one it already has.
void Compass::ApplyLook(Bead& bead, bool isNew) {
  if (bead.kind < 0 || bead.kind >= kLookCount) return;
  const CompassBeadLook& look = kCompassLooks[bead.kind];
  switch (bead.kind) {
    case kTeammateBead:
      bead.colour = g_GameSettings.IsMultiplayerTeamGame() ? MPUtilities::GetTeamColor(m_team)
                                                           : MPUtilities::GetPlayerColor(bead.flag);
      break;
    case kAlliedBead: bead.colour = MPUtilities::GetTeamColor(1); break;
    case kAxisBead: bead.colour = MPUtilities::GetTeamColor(2); break;
    default:
      if (look.colour != nullptr) bead.colour = *look.colour;
      break;
  }
  // Set here but never cleared; a change of kind relies on FreeSlot having reset it first.
  if (look.elements[1] >= 0) bead.directional = true;
  if (SpriteObject* object = bead.object) {
    object->AddSprite(m_beadElements[look.elements[0]], 0);
    if (look.elements[1] >= 0) object->AddSprite(m_beadElements[look.elements[1]], 1);
    if (bead.kind != kDeadSquadMemberBead) SizeToElement(*object);
    object->m_bChanged = true;
    object->SetVisibility(true, kWithChildren);
  }
  // Only a new bead flashes. The other players' beads are added again on each update, which would
  // otherwise restart the flash every time.
  if (isNew && look.flashSeconds > 0.0f) {
    FlashBead(bead.id, look.flashSeconds, kFlashPeriodSeconds, *look.flashColour);
  }
}

int32_t Compass::AddCompassBead(const void* id, int32_t kind, const CVector3& position, int32_t flag,
                                SceneNode* follow) {
  if (id == nullptr) return -1;
  int32_t slot = FindBeadByCRC(id);
  bool isNew = slot < 0;
  // The freed slot's index is still in `slot`, so the bead is refilled in place. The count drops
  // by one in the removal and rises again below.
  if (slot >= 0 && m_beads[slot].kind != kind) {
    RemoveCompassBead(id);
    isNew = true;
  } else if (slot < 0) {
    for (int32_t free = 0; free < kMaxBeads; ++free) {
      if (m_beads[free].kind == kNoBead) {
        slot = free;
        break;
      }
    }
    if (slot < 0) {
      PRINT_string(PRINT_CHANNEL_ALERT, "COMPASS: No more Free Beads!!!\n");
      return -1;
    }
  }
  // Tested before the slot is filled, so nothing is claimed. An enemy-soldier bead that already
  // exists isn't new and still gets its updates.
  if (isNew && kind == kEnemySoldierBead && g_GameSettings.GetDifficulty() == kNoEnemyBeadDifficulty) return 0;
  Bead& bead = m_beads[slot];
  bead.id = id;
  bead.kind = kind;
  bead.position = position;
  bead.flag = flag;
  bead.follow = follow;
  if (isNew) ++m_numBeads;
  ApplyLook(bead, isNew);
  return slot;
}

int32_t Compass::RemoveCompassBead(const void* id) {
  const int32_t slot = FindBeadByCRC(id);
  if (slot >= 0) {
    // The companions go while this slot still holds its id, so they must be of another kind; a
    // companion of the primary kind would come back into this branch with its own id.
    if (m_beads[slot].kind == kPrimaryBead) {
      RemoveCompassBead(NumberedBeadId(PrimaryLeftBeadCRC));
      RemoveCompassBead(NumberedBeadId(PrimaryRightBeadCRC));
    }
    FreeSlot(m_beads[slot]);
    if (m_numBeads > 0) --m_numBeads;
  }
  return FindBeadByCRC(id);
}

bool Compass::FlashBeadFrames(const void* id, float frames, float periodFrames, CColor colour) {
  const int32_t slot = FindBeadByCRC(id);
  if (slot < 0) return false;
  Bead& bead = m_beads[slot];
  // Zero stops the flash at once and still counts as success. A negative length passes this test
  // and later never meets the end condition.
  if (frames == 0.0f) {
    bead.flashing = false;
    return true;
  }
  bead.flashing = true;
  bead.flashTime = 0.0f;
  bead.flashDuration = frames;
  bead.flashPeriod = periodFrames;
  bead.flashColour = colour;
  return true;
}

bool Compass::FlashBead(const void* id, float seconds, float periodSeconds, CColor colour) {
  // At 60 ticks a second, for example, 9 seconds with a 0.5 second period become 540 frames in
  // pulses of 30.
  return FlashBeadFrames(id, seconds * CScreen::m_sTickPerSecond, periodSeconds * CScreen::m_sTickPerSecond, colour);
}

// Advances the same flashTime as UpdateCompassBeads, so running both in one frame makes flashes
// pulse and end early.
void Compass::UpdateFlashes(float frames) {
  for (Bead& bead : m_beads) {
    if (bead.kind == kNoBead || !bead.flashing) continue;
    bead.flashTime += frames;
    if (bead.flashDuration >= 0.0f && bead.flashTime >= bead.flashDuration) bead.flashing = false;
  }
}

// Works on the ground plane, ignoring height. The dot product gives the size of the bearing and
// the cross product its sign: facing (0, 1) with a bead at (10, 0), the dot is 0 and the cross is
// -1, so theta is minus a quarter turn.
CVector3 Compass::GetBeadPosition(Bead& bead, const CVector3& viewer, const CVector3& forward) {
  const CVector3 from{viewer.x, viewer.y, 0.0f};
  const CVector3 to{bead.position.x, bead.position.y, 0.0f};
  const CVector3 facing{forward.x, forward.y, 0.0f};
  const float distance = from.Distance(to);
  CVector3 toward = to - from;
  toward.SetLength(1.0f);
  // Rounding can push the dot product just past 1, where acos gives no number, hence the clamp.
  float theta = std::acos(MathFunClamp(facing.Dot(toward), -1.0f, 1.0f));
  if (facing.x * toward.y - facing.y * toward.x < 0.0f) theta = -theta;
  CVector3 offset{0.0f, 1.0f, 0.0f};
  offset.RotateAboutZ(-theta);
  SpriteObject* object = bead.object;
  // A bead without art (-1 wide) sits as one of no width.
  const int artWidth = object != nullptr ? ElementPixelWidth(object->m_sprites[object->m_currentSprite]) : 0;
  const float beadWidth = artWidth > 0 ? static_cast<float>(artWidth) : 0.0f;
  // With a compass 100 wide and a bead 8 wide the rim is 0.5 * (100 - 4) = 48. A bead 5 units away
  // sits at 48 * 5 / 20 = 12 from the centre; from 20 units on it stays at 48.
  const float rim = 0.5f * (m_width - 0.5f * beadWidth);
  const bool inside = distance < kRimDistance;
  offset *= inside ? rim * (distance / kRimDistance) : rim;
  if (bead.directional && object != nullptr) {
    object->m_currentSprite = inside ? 0 : 1;
    // The near and far elements can differ in size, so the sprite is resized with each choice.
    SizeToElement(*object);
    object->m_rotation = theta;
    object->m_bChanged = true;
  }
  // Screen y runs down, so the sign is turned: straight ahead, (0, 1) before scaling, becomes (0,
  // -1), up on the face.
  return -offset;
}

void Compass::UpdateOtherPlayerBeads(IAvatarContext* viewer) {
  const int32_t objective = g_GameSettings.GetMPLevelObjectiveType();
  for (int index = 0; index < CScene::g_scene.GetNumAvatars(); ++index) {
    SceneNode* node = CScene::g_scene.GetAvatar(index);
    IAvatarContext* avatar = node != nullptr ? SceneNodeCast<IAvatarContext>(node) : nullptr;
    if (avatar == nullptr || avatar == viewer) continue;
    // The cast yields the address of the whole object, whichever base the pointer has. DPadMenu
    // forms the sender's id the same way to find this bead.
    const void* id = dynamic_cast<const void*>(avatar);
    int32_t kind = kNoBead;
    // The first match wins: a bomb carrier or special class comes before a flag carrier, and both
    // before a plain teammate, so those two show whatever their team.
    if (avatar->HasBomb() || avatar->GetCurrentMPClass() == kSpecialClass) {
      kind = kSpecialPlayerBead;
    } else if (avatar->CTFHasFlag()) {
      kind = objective == kCaptureTheFlagObjective ? (avatar->GetCTFFlagType() == kAlliedFlagType ? kAlliedBead : kAxisBead)
                                                   : kSpecialPlayerBead;
    } else if (objective != kNoTeammateBeadsObjective && g_GameSettings.IsMultiplayerTeamGame() &&
               avatar->GetTeamEnum() == viewer->GetTeamEnum()) {
      kind = kTeammateBead;
    }
    // A dying player loses his bead even when a kind was chosen above. An avatar that no longer
    // qualifies loses his in the last branch.
    if (avatar->IsPlayer() && avatar->IsDying()) {
      RemoveCompassBead(id);
    } else if (kind != kNoBead) {
      AddCompassBead(id, kind, node->GetPosition(), avatar->GetPlayerIndex(), nullptr);
    } else if (FindBeadByCRC(id) >= 0) {
      RemoveCompassBead(id);
    }
  }
}

void Compass::UpdateCompassBeads(IAvatarContext* avatar, const CVector3& forward, float dt) {
  SceneNode* node = avatar != nullptr ? avatar->GetAvatarNode() : nullptr;
  const CVector3 viewer = node != nullptr ? node->GetPosition() : CVector3{0.0f, 0.0f, 0.0f};
  // A display of no player has nobody to place the other players against.
  if (g_GameSettings.IsMultiplayer() && avatar != nullptr) UpdateOtherPlayerBeads(avatar);
  if (m_numBeads == 0) return;
  for (Bead& bead : m_beads) {
    if (bead.kind == kNoBead) continue;
    // When the followed node can't be had, the bead stays at its last known position.
    if (SceneNode* followed = bead.follow.Get()) bead.position = followed->GetPosition();
    if (bead.flashing) {
      bead.flashTime += dt;
      if (bead.flashDuration >= 0.0f && bead.flashTime >= bead.flashDuration) bead.flashing = false;
    }
    bead.screenOffset = GetBeadPosition(bead, viewer, forward);
    if (bead.object != nullptr) {
      bead.object->m_offset = bead.screenOffset;
      bead.object->m_bChanged = true;
      bead.object->SetVisibility(true, kWithChildren);
    }
    bead.heightMarker = -1;
    if (bead.kind == kAlliedBead || bead.kind == kAxisBead || bead.kind == kNeutralBead) {
      if (viewer.DistanceXY(bead.position) <= kMarkerDistance) {
        const float rise = bead.position.z - viewer.z;
        // A rise of 3 gives 0 (above), -3 gives 1 (below), and exactly 2.5 still gives -1.
        bead.heightMarker = rise > kMarkerRise ? 0 : (rise < -kMarkerRise ? 1 : -1);
      }
    }
  }
}

void Compass::UpdateCompassBeadAppearance() {
  // There is a single marker for all beads. It is hidden first and shown again by any bead that
  // needs it; with several, the one in the highest slot sets its place and turn.
  if (m_pHeightMarker != nullptr) m_pHeightMarker->SetVisibility(false, kWithChildren);
  if (m_numBeads == 0) return;
  // Scales bead alphas so they fade with the compass: at a compass alpha of 51, k is 0.2 and a
  // bead alpha of 255 becomes 51.
  const float k = static_cast<float>(m_color.a) / 255.0f;
  for (Bead& bead : m_beads) {
    if (bead.kind == kNoBead || bead.object == nullptr) continue;
    SpriteObject& object = *bead.object;
    object.m_color = bead.colour;
    if (bead.flashing && bead.flashPeriod > 0.0f) {
      object.m_color = bead.flashColour;
      // The pulse swings between 0 and 2 and is halved below. With k at 1 and a flash alpha of
      // 255, the alpha starts at 127, reaches 255 a quarter period in and 0 at three quarters. A
      // period of zero takes the plain colour instead, avoiding the division.
      const float pulse = 1.0f + std::sin(kestrel::core::kTwoPi * bead.flashTime / bead.flashPeriod);
      object.m_color.a = static_cast<uint8_t>(0.5f * static_cast<float>(bead.flashColour.a) * k * pulse);
    } else {
      object.m_color.a = static_cast<uint8_t>(static_cast<float>(bead.colour.a) * k);
    }
    object.m_bChanged = true;
    if (bead.heightMarker != -1 && m_pHeightMarker != nullptr) {
      m_pHeightMarker->SetVisibility(true, kWithChildren);
      m_pHeightMarker->m_offset = bead.screenOffset;
      m_pHeightMarker->m_rotation = bead.heightMarker == 0 ? 0.0f : kestrel::core::kPi;
      m_pHeightMarker->m_bChanged = true;
    }
  }
}

// Without an avatar the view is from the world origin along +y, which gives a heading of 0. Facing
// (1, 0) gives a quarter turn, and facing (-1, 0) the same with a minus sign.
void Compass::Update(float dt, IAvatarContext* avatar) {
  CVector3 forward{0.0f, 1.0f, 0.0f};
  SceneNode* node = avatar != nullptr ? avatar->GetAvatarNode() : nullptr;
  if (node != nullptr) node->GetForward(forward);
  forward.SetLength(1.0f);
  float heading = std::acos(MathFunClamp(forward.y, -1.0f, 1.0f));
  if (forward.x < 0.0f) heading = -heading;
  if (m_pRose != nullptr) {
    m_pRose->m_rotation = heading;
    m_pRose->m_bChanged = true;
  }
  UpdateCompassBeads(avatar, forward, dt);
  UpdateCompassBeadAppearance();
  SpriteObject::Update(dt, avatar);
  // ApplyLook reads this for teammates' colour. It is stored after the beads are done, so a change
  // of team colours them from the next update.
  if (avatar != nullptr) m_team = avatar->GetTeamEnum();
}

void Compass::Clear() {
  for (Bead& bead : m_beads) {
    if (bead.kind != kNoBead) FreeSlot(bead);
  }
  // FreeSlot doesn't count, so the total is reset once here.
  m_numBeads = 0;
}

int32_t GetTypeForTeam(int team) {
  switch (team) {
    case 0: return Compass::kNeutralBead;
    case 1: return Compass::kAlliedBead;
    case 2: return Compass::kAxisBead;
    // The same value as kNoBead, so check for it before adding a bead: a slot given that kind
    // would still look free.
    default: return -1;
  }
}

}  // namespace hud
