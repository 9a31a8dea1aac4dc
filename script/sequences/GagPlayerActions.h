#pragma once
// Sequence actions (script/sequences/CScriptedGag.h) that act on the local player (avatar 0 of
// the scene, when it is a player) during scripted moments: locking his controls,
// attaching him to a scene object and detaching him, killing him, invincibility,
// shell shock, teleporting; and the end of the level with its text and fade. None
// blocks the sequence. Without a player they print a diagnostic and do nothing. Main
// thread only.

#include <cstdint>

#include "core/NameCrc.h"
#include "render/CColor.h"
#include "script/sequences/CScriptedGag.h"
#include "scriptobjects/FlexPropDatabase.h"

class TriggerObject;

// The player's restriction flags (IAvatarContext::Enable and Disable) sequences set.
namespace PlayerRestriction {
constexpr uint32_t kAttached = 0x10;
constexpr uint32_t kMovement = 0x300;  // cleared while attached
constexpr uint32_t kFirstLock = 0x800;
constexpr uint32_t kSecondLock = 0x1000;
}  // namespace PlayerRestriction

class ActionLockPlayer : public CScriptedGagAction {
 public:
  static constexpr uint32_t kClassKey = 0x5075F8AA;
  static CScriptedGagAction* Create(TriggerObject& record);
  // The stand-up the player's arms play, on their spine partition, with its blend
  // time in seconds.
  static constexpr const char* kStandUpAnimation = "Spine_ReviveToStand";
  static constexpr int kStandUpPartition = 2;
  static constexpr float kStandUpBlendSeconds = 0.15f;
  ActionLockPlayer(bool firstLock, bool secondLock, bool hideWeapon, bool standUp, bool keepLetterBox,
                   float letterBoxSeconds)
      : m_firstLock(firstLock),
        m_secondLock(secondLock),
        m_hideWeapon(hideWeapon),
        m_standUp(standUp),
        m_keepLetterBox(keepLetterBox),
        m_letterBoxSeconds(letterBoxSeconds) {}
  // Each lock set or cleared on the player; a lock opens the letterbox of his display,
  // an unlock closes it unless it is kept. His weapon in hand is told to hide or show
  // ("HideWeapon" or "ShowWeapon"; a diagnostic when he holds none), and his arms
  // play the stand-up when the record asks.
  void StartGagAction(IGagActor& actor, bool& carryOn) override;

 private:
  bool m_firstLock;
  bool m_secondLock;
  bool m_hideWeapon;
  bool m_standUp;
  bool m_keepLetterBox;
  float m_letterBoxSeconds;
};

class ActionAttachPlayer : public CScriptedGagAction {
 public:
  static constexpr uint32_t kClassKey = NameCrc("Action_AttachPlayer");
  static CScriptedGagAction* Create(TriggerObject& record);
  ActionAttachPlayer(const char* node, int32_t bone) : m_node(node), m_bone(bone) {}
  // The player's node hangs from the named scene node (without regard to case) at the
  // attach point; he is marked attached and locked, his movement off.
  void StartGagAction(IGagActor& actor, bool& carryOn) override;

 private:
  const char* m_node;
  int32_t m_bone;
};

class ActionDetachPlayer : public CScriptedGagAction {
 public:
  static constexpr uint32_t kClassKey = NameCrc("Action_DetachPlayer");
  static CScriptedGagAction* Create(TriggerObject& record);
  // Undoes ActionAttachPlayer; a player hanging from nothing gets a diagnostic.
  void StartGagAction(IGagActor& actor, bool& carryOn) override;
};

class ActionDetachPlayerFromMMG : public CScriptedGagAction {
 public:
  static constexpr uint32_t kClassKey = NameCrc("Action_DetachPlayerFromMMG");
  static_assert(kClassKey == 0x8D2F8BED);
  // Frames the sequence waits for the player to leave the gun.
  static constexpr float kDismountFrames = 2.5f;
  static CScriptedGagAction* Create(TriggerObject& record);
  // With a mounted gun in the player's hands: the gun stops firing, the gun's point
  // is asked to let him dismount ("Dismount"), and the sequence waits kDismountFrames.
  // Any other weapon, or none: nothing, and the sequence goes on.
  void StartGagAction(IGagActor& actor, bool& carryOn) override;
};

class ActionKillPlayer : public CScriptedGagAction {
 public:
  static constexpr uint32_t kClassKey = 0xDD34B67B;
  static constexpr float kKillingHealthChange = -1000.0f;
  static CScriptedGagAction* Create(TriggerObject& record);
  void StartGagAction(IGagActor& actor, bool& carryOn) override;
};

class ActionPlayerInvincible : public CScriptedGagAction {
 public:
  static constexpr uint32_t kClassKey = 0x425CEF0F;
  static CScriptedGagAction* Create(TriggerObject& record);
  ActionPlayerInvincible(bool on, float frames, float healthFraction)
      : m_on(on), m_frames(frames), m_healthFraction(healthFraction) {}
  // Nothing while the god-mode cheat is on (it keeps the player alive itself).
  void StartGagAction(IGagActor& actor, bool& carryOn) override;

 private:
  bool m_on;
  float m_frames;
  float m_healthFraction;
};

class ActionPlayerShellShock : public CScriptedGagAction {
 public:
  static constexpr uint32_t kClassKey = 0x9D6B42B8;
  static CScriptedGagAction* Create(TriggerObject& record);
  explicit ActionPlayerShellShock(int32_t kind) : m_kind(kind) {}
  void StartGagAction(IGagActor& actor, bool& carryOn) override;

 private:
  int32_t m_kind;
};

class ActionPlayerAirDrop : public CScriptedGagAction {
 public:
  static constexpr uint32_t kClassKey = 0xD6D90131;
  static constexpr int32_t kLastStage = 4;
  static CScriptedGagAction* Create(TriggerObject& record);
  explicit ActionPlayerAirDrop(int32_t stage) : m_stage(stage) {}
  // The stage's script event at the player (the player as its data); the first and
  // the last stage also put him in the view that only looks about. A stage past the
  // last does nothing.
  void StartGagAction(IGagActor& actor, bool& carryOn) override;

 private:
  int32_t m_stage;
};

class ActionPlayerOpenChute : public CScriptedGagAction {
 public:
  static constexpr uint32_t kClassKey = 0x2E2DC4C1;
  static CScriptedGagAction* Create(TriggerObject& record);
  void StartGagAction(IGagActor&, bool&) override {}
};

class ActionPlayerICS : public CScriptedGagAction {
 public:
  static constexpr uint32_t kClassKey = 0x6753A9F9;
  static CScriptedGagAction* Create(TriggerObject& record);
  void StartGagAction(IGagActor&, bool&) override {}
};

class ActionTeleportToLocation : public CScriptedGagAction {
 public:
  static constexpr uint32_t kClassKey = 0xDA4D4FE1;
  static CScriptedGagAction* Create(TriggerObject& record);
  ActionTeleportToLocation(float x, float y, float z) : m_x(x), m_y(y), m_z(z) {}
  // The player's world matrix moves to the position, keeping its turn.
  void StartGagAction(IGagActor& actor, bool& carryOn) override;

 private:
  float m_x;
  float m_y;
  float m_z;
};

class ActionLookAtTarget : public CScriptedGagAction {
 public:
  static constexpr uint32_t kClassKey = 0xC4AD0172;
  static CScriptedGagAction* Create(TriggerObject& record);
  ActionLookAtTarget(bool look, bool wait, propertydata::FlexPropList groups, float firstFrames, float holdFrames,
                     int32_t bone)
      : m_look(look), m_wait(wait), m_groups(groups), m_firstFrames(firstFrames), m_holdFrames(holdFrames),
        m_bone(bone) {}
  // Without the look flag the look-at controller gives the view back. With it, and one
  // group in the list, the view turns to that group's target (the sequence waits for
  // the look's end with the wait flag); another count of groups does nothing.
  void StartGagAction(IGagActor& actor, bool& carryOn) override;

 private:
  bool m_look;
  bool m_wait;
  propertydata::FlexPropList m_groups;
  float m_firstFrames;
  float m_holdFrames;
  int32_t m_bone;
};

class ActionEndTheLevel : public CScriptedGagAction {
 public:
  static constexpr uint32_t kClassKey = 0x88A8A483;
  // The end texts' ids in the string tables, and the texts shown when they lack them.
  static constexpr uint32_t kSuccessTextId = 0x91416F5E;
  static constexpr uint32_t kFailureTextId = 0x705DA7E1;
  static constexpr const char* kSuccessText = "zzzMission Complete!";
  static constexpr const char* kFailureText = "zzzMission Failed!";

  static CScriptedGagAction* Create(TriggerObject& record);
  ActionEndTheLevel(bool success, float seconds, CColor color, bool fadeOut)
      : m_success(success), m_seconds(seconds), m_color(color), m_fadeOut(fadeOut) {}
  // Outside multiplayer: the player invincible, the end text, the level ending after
  // the seconds, and the screen fading out to the colour over them (or covered by it at
  // once).
  void StartGagAction(IGagActor& actor, bool& carryOn) override;

 private:
  bool m_success;
  float m_seconds;
  CColor m_color;
  bool m_fadeOut;
};
