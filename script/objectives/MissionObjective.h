#pragma once
// A single-player mission objective (script class "MissionObjective"). At the level
// start it takes its entry in the player's objective list (player/level/PlayerObjectives.h)
// and gathers the placed objects that carry its compass beads; once activated (at once
// when its record says so, else by event 2 or the activate message) it shows its entry,
// puts its beads on the active display's compass, notifies its activation text, adds
// it as a line of the display's objectives overlay and sends its activation messages;
// the completed or failed message ends it: the entry and the line are marked, the
// beads taken off, the success or failure messages sent, and a failed primary
// objective fails the mission (the level restarts from its checkpoint). Other objects
// report sub-objectives by the counter's messages (the line shows the progress).
// Checkpoints keep its state and its line's slot. Main thread only.
//
// States: "Inactive", "Ready", "Active" and the final "Complete".

#include <cstdint>
#include <iterator>

#include "core/NameCrc.h"
#include "game/ICheckpointable.h"
#include "game/LeanStateMachine.h"
#include "scriptobjects/LSMContextBase.h"
#include "scriptobjects/PlacedTriggerFields.h"

class TriggerObject;

namespace MissionObjectiveField {
constexpr uint32_t kPrimary = 0xDDE7592C;          // bool
constexpr uint32_t kThirdKind = 0x788F282B;        // bool: the third objective kind
constexpr uint32_t kActivateAtOnce = PlacedTriggerField::kStartActive;  // bool: active right after set-up
// Text fields 0 to 5: objective text (the list's entry), activation text, unused,
// failure text, progress format (its placeholder the sub-objectives left), prompt.
constexpr uint32_t kMessages[] = {0x59E4DAC6, 0x96B10DE5, 0xC911F410, 0x9107CE09, 0xE1B13194, 0x340EDB3F};
constexpr int kObjectiveText = 0;
constexpr int kActivationText = 1;
constexpr int kFailureText = 3;
constexpr int kProgressFormat = 4;
constexpr int kPromptText = 5;
constexpr uint32_t kSubObjectiveGroups = 0xAC016BC1;  // list: asked for their count
constexpr uint32_t kBeadGroups = 0x5AE10731;          // list: objects sharing one carry beads
// Message lists and the group lists they are sent to.
constexpr uint32_t kActivationMessages = 0x3AE0B032;
constexpr uint32_t kActivationGroups = 0xF3DDB525;
constexpr uint32_t kSuccessMessages = 0x04947073;
constexpr uint32_t kSuccessGroups = 0x2E376A99;
constexpr uint32_t kFailureMessages = 0x61759627;
constexpr uint32_t kFailureGroups = 0x68D9A383;
constexpr uint32_t kPrimarySuccessMessages = 0x5EC43F01;
constexpr uint32_t kPrimarySuccessGroups = 0x2CD4C099;
}  // namespace MissionObjectiveField

class MissionObjective : public LSMContextBase<LeanStateMachine>, public ICheckpointable {
 public:
  static constexpr uint32_t kClassId = NameCrc("MissionObjective");
  static constexpr uint32_t kRestoreHandlerId = kClassId;
  static constexpr int kMaxBeads = 5;
  // Compass bead types of the objective kinds.
  static constexpr int32_t kBeadPrimary = 1;
  static constexpr int32_t kBeadSecondary = 2;
  static constexpr int32_t kBeadThird = 3;
  // The string-table text notified on success.
  static constexpr uint32_t kSuccessText = 0xD8EF861E;

  static const State s_state_Inactive;
  static const State s_state_Ready;
  static const State s_state_Active;
  static const State s_state_Complete;

  // Start-up: registers the script class and its restore handler.
  static void InitClass();
  static void MissionObjectiveLifeManager(BSObject* object, bool create);
  static MissionObjective* Of(BSObject* object);

  explicit MissionObjective(BSObject* object);
  ~MissionObjective() override;

  // Event 96 reads the objective's checkpoint before the state machine hears it.
  bool HandleEventOrMessage(IEvent& event) override;
  void SaveState() override;
  void RestoreState(const Command& command) override;
  static ICheckpointable* FindByTriggerIndex(int32_t index);

  // Its entry in the player's objective list (1 to 15); 0 before set-up.
  int32_t GetObjectiveIndex() const { return m_objectiveIndex; }
  bool IsPrimary() const { return m_primary; }
  bool CompletedSuccessfully() const { return m_completedSuccessfully; }
  int32_t GetNumSubObjectives() const { return m_numSubObjectives; }
  // The placed objects carrying its beads; null for a free slot.
  const TriggerObject* GetBead(int slot) const { return slot >= 0 && slot < kMaxBeads ? m_beads[slot] : nullptr; }
  // Message i's string-table id (the CRC-32 of text field i); 0 for none.
  uint32_t GetObjectiveMessage(int i) const;

 private:
  void Reset();
  void RequestNumberSubObjectives();
  void Setup();
  void SetObjectiveText();
  void ManagePauseText();
  void SubObjectivesIncrement();
  void ActivateObjective();
  void DisplayObjectiveText(uint32_t messageId) const;
  void CompleteObjective(bool success);
  void GatherBeads();
  void AddCompassBead();
  void RemoveCompassBead(TriggerObject* bead);
  int32_t BeadType() const;
  void ReadCheckpoint();

  static MissionObjective& Self(IContext& context) { return static_cast<MissionObjective&>(context); }
  static void Action_Reset(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_Setup(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_SetNumSubObjectivesAction(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_SubObjectivesIncrementAction(IContext& context, const IEvent& event,
                                                  const Transition& transition);
  static void Action_Activate(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_PostLevelStartSetup(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_CompleteObjective(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_DisplayPrompt(IContext& context, const IEvent& event, const Transition& transition);

  static const Transition s_inactiveTransitions[];
  static const Transition s_readyTransitions[];
  static const Transition s_activeTransitions[];

  int32_t m_objectiveIndex = 0;
  bool m_primary = false;
  bool m_thirdKind = false;
  TriggerObject* m_beads[kMaxBeads] = {};
  uint32_t m_messages[std::size(MissionObjectiveField::kMessages)] = {};
  int32_t m_numSubObjectives = 0;
  bool m_completedSuccessfully = false;
};
