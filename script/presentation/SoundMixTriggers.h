#pragma once
// The placed triggers that set the level's shared sound mix when the player walks in
// (or, for some, on "Activate"):
// - "SoundBusTrigger" puts its bus in the triggers' slot of the mix bus list, and its
//   exit bus on leaving (the "none" bus leaves the mix as it is); a one-shot trigger
//   fires once and its bus comes back with a checkpoint;
// - "SoundOcclusionTrigger" makes its volume the one inside which sounds are heard
//   unmuffled and fades every sound outside it to its occlusion level; leaving fades
//   back (a one-shot trigger finishes on its first leaving);
// - "SoundZoneTrigger" selects the zone variant of the game's sound aliases; leaving
//   keeps it.
// The trigger that acts last decides. Checkpoints hold the state (and the zone
// trigger's zone). Main thread only.
//
// States: "AllStates" (the parent of) the working states ("Active" and "Done" of the
// bus and occlusion triggers, "NotYetTriggered" of the zone trigger); the final
// "Complete" (the permanent-disable message).

#include <cstdint>
#include <span>

#include "core/NameCrc.h"
#include "script/presentation/SoundTriggerBase.h"
#include "scriptobjects/BSObjectClassInfo.h"

// The mix bus slot the bus triggers write (0 the highest of eight).
inline constexpr int kSoundBusTriggerSlot = 6;

class SoundBusTrigger : public SoundTriggerBase {
 public:
  static constexpr uint32_t kClassId = NameCrc("SoundBusTrigger");
  static const State s_state_AllStates, s_state_Active, s_state_Done, s_state_Complete;

  static void InitClass();
  static bool SoundBusTriggerLifeManager(BSObject* object, uint32_t classKey, BSObjectCallbackMsg message, void* data);
  static ICheckpointable* FindByTriggerIndex(int32_t index) { return OfTrigger<SoundBusTrigger>(index, kClassId); }

  using SoundTriggerBase::SoundTriggerBase;

 private:
  std::span<const State* const> States() const override;
  uint32_t ClassId() const override { return kClassId; }
  void OnRestored() override;
  static void Action_ActivateBus(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_DeActivateBus(IContext& context, const IEvent& event, const Transition& transition);
  static const Transition s_allStatesTransitions[], s_activeTransitions[];
};

class SoundOcclusionTrigger : public SoundTriggerBase {
 public:
  static constexpr uint32_t kClassId = NameCrc("SoundOcclusionTrigger");
  static const State s_state_AllStates, s_state_Active, s_state_Done, s_state_Complete;

  static void InitClass();
  static bool SoundOcclusionTriggerTriggerLifeManager(BSObject* object, uint32_t classKey, BSObjectCallbackMsg message,
                                                      void* data);
  static ICheckpointable* FindByTriggerIndex(int32_t index) {
    return OfTrigger<SoundOcclusionTrigger>(index, kClassId);
  }

  using SoundTriggerBase::SoundTriggerBase;

 private:
  std::span<const State* const> States() const override;
  uint32_t ClassId() const override { return kClassId; }
  static void Action_ActivateOcclusion(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_DeActivateOcclusion(IContext& context, const IEvent& event, const Transition& transition);
  static const Transition s_allStatesTransitions[], s_activeTransitions[];
};

class SoundZoneTrigger : public SoundTriggerBase {
 public:
  static constexpr uint32_t kClassId = NameCrc("SoundZoneTrigger");
  static const State s_state_AllStates, s_state_NotYetTriggered, s_state_Complete;

  static void InitClass();
  static bool SoundZoneTriggerCreateObject(BSObject* object, uint32_t classKey, BSObjectCallbackMsg message, void* data);
  static SoundZoneTrigger* Of(BSObject* object) { return LSMContextBase::Of<SoundZoneTrigger>(object, kClassId); }
  static ICheckpointable* FindByTriggerIndex(int32_t index) { return OfTrigger<SoundZoneTrigger>(index, kClassId); }

  using SoundTriggerBase::SoundTriggerBase;

  // The zone it set last (0 before).
  int32_t GetZoneNumber() const { return m_zoneNumber; }

 private:
  std::span<const State* const> States() const override;
  uint32_t ClassId() const override { return kClassId; }
  void SerializeOwnValues() override;
  static void Action_OnPlayerEnter(IContext& context, const IEvent& event, const Transition& transition);
  static const Transition s_allStatesTransitions[], s_notYetTriggeredTransitions[];

  int32_t m_zoneNumber = 0;
};
