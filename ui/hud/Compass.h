#pragma once
// The HUD compass: its face (the sprite), a rose that turns with the viewer's heading and
// a fixed pool of beads, small sprites placed on and inside the ring in the direction of
// things of interest. Each bead has its owner's id, a type that sets its art, colour,
// flash and whether it points along its bearing, and a world position (or a node it
// follows). Every frame the compass places the beads by bearing and distance, colours
// and flashes them at the compass's own alpha, and shows one height marker for a nearby
// side's thing well above or below the viewer. Main thread.

#include <cstdint>

#include "core/CVector3.h"
#include "render/CColor.h"
#include "scene/ISubject.h"
#include "ui/hud/HudLayoutIds.h"
#include "ui/hud/SpriteObject.h"

class HudManager;
class SceneNode;

namespace hud {

// The bead ids of squad members 0 to 9, and of the two companions of a primary
// objective's bead that go with it.
inline constexpr uint32_t SquadMemberCRCArray[10] = {0x208E9DDA, 0xB987CC60, 0xCE80FCF6, 0x50E46955, 0x27E359C3,
                                                     0xBEEA0879, 0xC9ED38EF, 0x5952257E, 0x2E5515E8, 0x4E929C0D};
inline constexpr uint32_t PrimaryLeftBeadCRC = 0x6E4D3CCC;
inline constexpr uint32_t PrimaryRightBeadCRC = 0x82554AAB;

class Compass : public SpriteObject {
 public:
  static constexpr int kMaxBeads = 50;
  static constexpr int kBeadArtCount = 10;
  // The bead art, the rose, the height marker and the anchor the beads count from.
  static constexpr uint32_t kBeadArt[kBeadArtCount] = {0xAED70631, 0x332C98E0, 0xB40E1066, 0x96FF8C4D, 0xBF7D484C,
                                                       0x7C6B96E5, 0x3A55682B, 0xF9D75C39, 0xA8906DF1, 0xD07B09C3};
  static constexpr uint32_t kRoseId = kCompassRoseId;
  static constexpr uint32_t kHeightMarkerId = 0x1E76A5DA;
  static constexpr uint32_t kAnchorId = kCompassCentreId;
  // Within this ground distance a bead moves in towards the centre, and a directional
  // one shows its near element.
  static constexpr float kRimDistance = 20.0f;
  // A side's bead within this ground distance and more than kMarkerRise above or below
  // the viewer shows the height marker.
  static constexpr float kMarkerDistance = 5.0f;
  static constexpr float kMarkerRise = 2.5f;
  static constexpr int kBeadSize = 8;

  // Bead types.
  enum : int32_t {
    kNoBead = -1,
    kTeammateBead = 0,
    kPrimaryBead = 1,
    kSecondaryBead = 2,
    kEscapeBead = 3,
    kSpecialPlayerBead = 4,
    kAlliedBead = 5,
    kAxisBead = 6,
    kNeutralBead = 7,
    kSquadMemberBead = 8,
    kDeadSquadMemberBead = 9,
    kNemesisBead = 10,
    kEnemySoldierBead = 11,
    kAlliedSoldierBead = 12,
  };

  // A bead id that is a number of the caller's (an objective's CRC) rather than the
  // address of the object it marks; never read through.
  static const void* NumberedBeadId(uint32_t number) {
    return reinterpret_cast<const void*>(static_cast<uintptr_t>(number));
  }

  struct Bead {
    const void* id = nullptr;  // the owner's identity; null: a free slot
    int32_t kind = kNoBead;
    CVector3 position{0.0f, 0.0f, 0.0f};  // the marked world position
    CVector3 screenOffset{0.0f, 0.0f, 0.0f};  // from the centre, design units, x right, y down
    CColor colour{0, 0, 0, 255};
    int32_t flag = 0;  // the player index of a teammate's bead
    WeakPtr<SceneNode, 8> follow;  // the node whose position the bead takes
    SpriteObject* object = nullptr;  // the bead's sprite, owned by the manager once initialised
    bool directional = false;
    // A flash: pulses of the flash colour, frames since it started, frames it lasts
    // (negative: until stopped) and frames of one pulse.
    bool flashing = false;
    float flashTime = 0.0f;
    float flashDuration = 0.0f;
    float flashPeriod = 0.0f;
    CColor flashColour{255, 255, 255, 255};
    int32_t heightMarker = -1;  // 0 above the viewer, 1 below, -1 neither
  };

  explicit Compass(int crc);
  ~Compass() override;
  // The bead art, the rose and the marker from the layout; the bead sprites go into the
  // manager under the anchor (or the compass when the layout has no anchor).
  void Initialize(HudManager& manager);
  // Turns the rose with the viewer's heading, keeps the squad's or the other players'
  // beads, places, flashes and colours the beads, then the base update.
  void Update(float dt, IAvatarContext* avatar) override;

  // Adds or updates the id's bead; its slot, or -1 (with a message) when the pool is
  // full. A new enemy-soldier bead at difficulty 2 is not added (0).
  int32_t AddCompassBead(const void* id, int32_t kind, const CVector3& position, int32_t flag, SceneNode* follow);
  // Flashes the id's bead for `frames` (negative: until stopped; 0 stops a flash) in
  // pulses of `periodFrames`; false when no bead has the id.
  bool FlashBeadFrames(const void* id, float frames, float periodFrames, CColor colour);
  // The same in seconds, at the screen's tick rate.
  bool FlashBead(const void* id, float seconds, float periodSeconds, CColor colour);
  // Runs the flashes on by `frames`; a flash whose time is up stops.
  void UpdateFlashes(float frames);
  // Removes the id's bead (and a primary objective's companions); the slot still
  // holding the id afterwards, -1 once none does.
  int32_t RemoveCompassBead(const void* id);
  int GetNumBeads() const { return m_numBeads; }
  // The id's bead; null when it has none. Other local players' beads have the avatar
  // object's own address (the most-derived object's) as id.
  const Bead* FindBead(const void* id) const;
  int32_t FindBeadByCRC(const void* id) const;
  const Bead& GetBead(int slot) const { return m_beads[slot]; }
  // The bead's offset from the compass centre seen from `viewer` facing `forward`; a
  // directional bead's element and turn follow its bearing.
  CVector3 GetBeadPosition(Bead& bead, const CVector3& viewer, const CVector3& forward);
  void Clear();

  HudObject* m_pRose = nullptr;
  HudObject* m_pHeightMarker = nullptr;
  SpriteElement m_beadElements[kBeadArtCount];
  int32_t m_team = 0;
  int32_t m_lastSquadCount = 0;

 private:
  void FreeSlot(Bead& bead);
  void ApplyLook(Bead& bead, bool isNew);
  void UpdateCompassBeads(IAvatarContext* avatar, const CVector3& forward, float dt);
  void UpdateCompassBeadAppearance();
  void UpdateOtherPlayerBeads(IAvatarContext* avatar);

  Bead m_beads[kMaxBeads];
  int32_t m_numBeads = 0;
  bool m_beadsOwned = true;  // the bead sprites are the compass's until a manager takes them
};

// The bead kind of a side (team 1 Allied, 2 Axis, 0 neutral); -1 for any other value.
int32_t GetTypeForTeam(int team);

}  // namespace hud
