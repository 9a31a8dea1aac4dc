#pragma once
// A mounted-gun point: the script object of a placed machine-gun emplacement. While
// active it shows the gun and its mount as static objects, owns a rig at the
// emplacement from which soldiers man the gun (their tactic finds it by rig query and
// QueryMMGEvent) and offers a mount prompt to every player standing in its volume.
// Mounting, by a soldier through the rig or by a player through the mount message,
// hides the models, gives the gun to the user and sends the point's configured
// messages; dismounting reverses it, the gun's heat kept for the next player. The gun,
// its models and its rig come from the level's mounted-gun definition that the point
// names (ai/rigs/MMGManager.h). Checkpointed. Main thread only.
//
// States: "Inactive" (initial), "Active" (the gun is free), "Mounted", "Disabled".

#include <cstdint>

#include "ai/nav/IRigInstance.h"
#include "core/CVector3.h"
#include "core/NameCrc.h"
#include "game/ICheckpointable.h"
#include "objects/CStaticObject.h"
#include "scene/ISubject.h"
#include "scriptobjects/LSMContextBase.h"
#include "scriptobjects/PlacedTriggerFields.h"
#include "scriptobjects/ScriptMessages.h"

class IAgentBody;
namespace propertydata {
class FlexPropList;
}  // namespace propertydata
class IAvatarContext;
class SceneNode;

namespace AI::RuntimeRig {

class IRigRider;

struct MMGDefinition;

class MMGPoint : public LSMContextBase<LeanStateMachine>, public ICheckpointable, public IRigOwner {
 public:
  // The script class "MMGPoint" (its CRC-32), also its restore handler id.
  static constexpr uint32_t kClassId = NameCrc("MMGPoint");
  static constexpr uint32_t kRestoreHandlerId = kClassId;
  // The type of the rigs a mounted-gun point places.
  static constexpr uint32_t kRigType = NameCrc("MMG");

  // A node entering and leaving the point's volume; the event's data is the node.
  static constexpr uint32_t kEnterVolumeEvent = ScriptEvent::kPlayerEnter;
  static constexpr uint32_t kExitVolumeEvent = ScriptEvent::kPlayerLeave;

  // Properties of the placed point.
  static constexpr uint32_t kDefinitionField = NameCrc("Definition");  // text: the definition's file name
  static constexpr uint32_t kReloadReportField = 0x7140E6F5;
  static constexpr uint32_t kHorizontalPositiveField = 0x792B3BA2;
  static constexpr uint32_t kHorizontalNegativeField = 0xCF781266;
  static constexpr uint32_t kVerticalPositiveField = 0xF44D9057;
  static constexpr uint32_t kVerticalNegativeField = 0x7187C9BC;
  static constexpr uint32_t kAttachValueFields[2] = {PlacedTriggerField::kAreaTop, PlacedTriggerField::kAreaBottom};
  static constexpr uint32_t kActivateAtStartField = PlacedTriggerField::kStartActive;
  static constexpr uint32_t kGroupFilterField = PlacedTriggerField::kGroupFilter;
  // A message set: its message list, its group list and the flag that makes it one-shot.
  struct MessageSet {
    uint32_t messages, groups, oneShot;
  };
  enum Occasion : int { kSoldierMounts = 0, kSoldierLeaves = 1, kPlayerMounts = 2, kPlayerDismounts = 3 };
  static constexpr MessageSet kMessageSets[4] = {{0x1E82C2F4, 0x88541376, 0x93285144},
                                                 {0x0B3C6727, 0xD9C218FE, 0xF7A0CB19},
                                                 {0xF9B3FBB3, 0x34123E0D, 0x1A3C114A},
                                                 {0x21B37105, 0x3EF321B9, 0x179D7DE2}};

  // The mount prompt.
  static constexpr int32_t kPromptPriority = 6;
  static constexpr int32_t kPromptType = 7;
  static constexpr uint32_t kPromptText = 0xA4DC7863;
  static constexpr float kPromptConeCosine = 0.5f;  // 60 degrees
  // The soldier's weapon joint on the gun and the weapon's grip.
  static constexpr const char* kGunJoint = "JO_csw";
  static constexpr int kMaxPlayers = 32;

  static const LeanStateMachine::State s_state_Inactive;
  static const LeanStateMachine::State s_state_Active;
  static const LeanStateMachine::State s_state_Mounted;
  static const LeanStateMachine::State s_state_Disabled;

  // Registers the script class and its restore handler (start-up; again is harmless).
  static void InitClass();
  static void Creator(BSObject* object, bool create);
  // The point of a script object of the class; null for another object.
  static MMGPoint* Of(BSObject* object);
  // The point that owns the rig, asked through the rig's event receiver
  // (QueryMMGEvent); null for a rig of no mounted-gun point.
  static MMGPoint* OfRig(const IRigInstance* rig);
  // Whether the gun of the rig's point, with its gun model, can swing onto the point;
  // false for a rig of no point or a point without a gun model.
  static bool RigCanAttackPosition(const IRigInstance* rig, const CVector3& point);
  // The point that answers the query (QueryMMGEvent) sent to a script object's state
  // machine; null for another receiver, or a point whose state does not answer it.
  static MMGPoint* OfStateMachine(IEventReceiver& machine);

  explicit MMGPoint(BSObject* object);
  ~MMGPoint() override;

  bool HandleEventOrMessage(IEvent& event) override;
  bool DoesGroupMatch(const propertydata::FlexPropList& groups) const;
  // The first player in the volume (index order) who is a scene avatar and whose
  // mounted-gun point is this one; null for none.
  IRigRider* GetPlayerOnMMG() const;

  void CreateRig();
  void DestroyRig();
  void CreateStaticObjects(uint32_t weaponType, uint32_t mountType);
  void DestroyStaticObjects();
  // Hides the weapon model, and the mount model too when `all`.
  void HideStaticObjects(bool all);
  void ShowStaticObjects();
  // The mount prompt of player `index` (the scene's avatar of that index).
  void AddCSA(int index);
  void RemoveCSA(int index);
  void AddAllCSA();
  void RemoveAllCSA();
  void NPCMount(IAgentBody& soldier);
  void NPCDismount(IAgentBody& soldier);

  void SaveState() override;
  // Fires the restore event with the command at the point's script object (the point
  // itself when it has none); the event reads the record.
  void RestoreState(const Command& command) override;
  static ICheckpointable* FindByTriggerIndex(int32_t index);

  IRigInstance* GetRig() const { return m_rig; }
  const MMGDefinition* GetDefinition() const { return m_definition; }
  CStaticObject* GetWeaponModel() const { return m_weaponModel.Get(); }
  CStaticObject* GetMountModel() const { return m_mountModel.Get(); }
  bool IsReloadReport() const { return m_reloadReport; }
  bool IsDismounting() const { return m_dismounting; }
  // Limits in degrees: horizontal then vertical, positive side then negative side.
  float GetHorizontalLimit(bool positive) const { return positive ? m_horizontal[0] : m_horizontal[1]; }
  float GetVerticalLimit(bool positive) const { return positive ? m_vertical[0] : m_vertical[1]; }
  float GetAttachValue(int index) const { return m_attachValues[index]; }
  // The gun's traverse. The pivot is the gun model's grip carried into the world (the
  // rig's position without a model); a point must lie within the side limits (relative
  // to the rig's heading) and the upper and lower limits seen from it. Limits in
  // degrees, strict. False without a rig.
  bool CanAttackPosition(const CVector3& point) const;
  // Radians counter-clockwise from +Y.
  bool CanAttackHorizontalAngle(float heading) const;
  // Radians above (+) or below (-) the horizontal.
  bool CanAttackVerticalAngle(float elevation) const;
  uint32_t GetPlayersInVolume() const { return m_playersInVolume; }
  bool IsGunOverheated() const { return m_gunOverheated; }
  float GetGunHeat() const { return m_gunHeat; }
  float GetDismountTime() const { return m_dismountTime; }
  // 0 "Inactive", 1 "Active", 2 "Mounted", 3 "Disabled"; -1 for none.
  int GetStateIndex() const;
  // The mount prompt's id: the CRC-32 of the trigger's name.
  uint32_t GetPromptId() const;

 private:
  void OwnedRigDestroyed(IRigInstance* rig) override;
  void SendMessageSet(Occasion occasion);
  void ReadCheckpoint();
  static IAvatarContext* PlayerAt(int index);
  static float GameTicks();

  static MMGPoint& Of(LeanStateMachine::IContext& context) { return static_cast<MMGPoint&>(context); }
  static bool Guard_CheckCanMount(IContext& context, const IEvent& event, const Transition& transition);
  static bool Guard_CheckCanDismount(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnInit(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnActivate(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnDeactivate(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnDisable(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnLockMMG(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnUnlockMMG(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnNpcEnterMMG(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnNpcExitMMG(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnQueryMMG(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnPlayerEnterVolume(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnPlayerExitVolume(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnMount(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnDismount(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnPlayerDeath(IContext& context, const IEvent& event, const Transition& transition);

  static const Transition s_inactiveTransitions[];
  static const Transition s_activeTransitions[];
  static const Transition s_mountedTransitions[];

  IRigInstance* m_rig = nullptr;
  WeakPtr<CStaticObject, 12> m_weaponModel;
  WeakPtr<CStaticObject, 12> m_mountModel;
  const MMGDefinition* m_definition = nullptr;
  bool m_reloadReport = false;
  bool m_dismounting = false;
  float m_horizontal[2] = {60.0f, 60.0f};
  float m_vertical[2] = {40.0f, 40.0f};
  float m_attachValues[2] = {};
  uint32_t m_playersInVolume = 0;
  bool m_setSent[4] = {};
  bool m_gunOverheated = false;
  float m_gunHeat = 0.0f;
  float m_dismountTime = 0.0f;
};

}  // namespace AI::RuntimeRig
