#pragma once
// The placed switchable effect triggers: the player walking into the volume, or
// "Activate", switches one presentation effect.
// - "BloomTrigger" sets the entering player's base bloom (and the shared clamp and
//   scale values);
// - "FlashTrigger" flashes the whole screen in a colour;
// - "BlurTrigger" starts the timed full-screen motion blur;
// - "AmbienceTrigger" changes the level's ambient sound track.
// Each is enabled or disabled by message, fires every time or only once (then it is
// deaf), and the permanent-disable message makes it deaf for good. The bloom, flash
// and ambience triggers keep their state in checkpoints (the effects keep their own);
// the blur trigger is enabled again after a restart. Main thread only.
//
// States: "Listening" (the parent of) "Enabled", "EnabledOneShot" and "Disabled", and
// the final "Deaf".

#include <cstdint>
#include <span>

#include "core/NameCrc.h"
#include "game/ICheckpointable.h"
#include "game/LeanStateMachine.h"
#include "render/CColor.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/LSMContextBase.h"

// The state pattern the four share: the permanent-disable message and the one-shot
// guards.
class SwitchableEffectTrigger : public LSMContextBase<LeanStateMachine> {
 public:
  explicit SwitchableEffectTrigger(BSObject* object) : LSMContextBase(object) {}
  ~SwitchableEffectTrigger() override;

 protected:
  static void Action_DisablePermanently(IContext& context, const IEvent& event, const Transition& transition);
  static bool Guard_IsOneShot(IContext& context, const IEvent& event, const Transition& transition);
  static bool Guard_IsRetriggerable(IContext& context, const IEvent& event, const Transition& transition);

  // The class's states in checkpoint order, its class id, and the one-shot choice.
  virtual std::span<const State* const> States() const = 0;
  virtual uint32_t ClassId() const = 0;
  virtual bool IsOneShot() const;
};

// A switchable trigger whose checkpoint holds its state only.
class CheckpointedEffectTrigger : public SwitchableEffectTrigger, public ICheckpointable {
 public:
  using SwitchableEffectTrigger::SwitchableEffectTrigger;

  bool HandleEventOrMessage(IEvent& event) override;
  void SaveState() override;
  void RestoreState(const Command& command) override;

 private:
  void ReadCheckpoint();
};

namespace Bloom {

class BloomTrigger : public CheckpointedEffectTrigger {
 public:
  static constexpr uint32_t kClassId = NameCrc("BloomTrigger");
  static const State s_state_Listening, s_state_Enabled, s_state_EnabledOneShot, s_state_Disabled, s_state_Deaf;

  static void InitClass();
  static bool CreateBloomTrigger(BSObject* object, uint32_t classKey, BSObjectCallbackMsg message, void* data);
  static BloomTrigger* Of(BSObject* object) { return LSMContextBase::Of<BloomTrigger>(object, kClassId); }
  static ICheckpointable* FindByTriggerIndex(int32_t index) { return OfTrigger<BloomTrigger>(index, kClassId); }

  explicit BloomTrigger(BSObject* object);

 private:
  std::span<const State* const> States() const override;
  uint32_t ClassId() const override { return kClassId; }
  bool IsOneShot() const override { return m_oneShot; }
  void OnActivate(const IEvent& event) const;
  static void Action_OnActivate(IContext& context, const IEvent& event, const Transition& transition);

  static const Transition s_enabledTransitions[], s_oneShotTransitions[], s_disabledTransitions[];

  // Read once, when the level places the trigger.
  bool m_oneShot = false;
  int32_t m_intensity = 0;
  CColor m_colour{};
  int32_t m_level = 0;
  int32_t m_fadeTicks = 0;
  bool m_clampEnable = false;
  uint8_t m_clamp[4] = {0, 0, 0, 255};
  int32_t m_clampScale = 0;
  float m_scaleModifier = 0.0f;
};

}  // namespace Bloom

class FlashTrigger : public CheckpointedEffectTrigger {
 public:
  static constexpr uint32_t kClassId = NameCrc("FlashTrigger");
  static const State s_state_Listening, s_state_Enabled, s_state_EnabledOneShot, s_state_Disabled, s_state_Deaf;

  static void InitClass();
  static bool FlashTriggerCreateObject(BSObject* object, uint32_t classKey, BSObjectCallbackMsg message, void* data);
  static FlashTrigger* Of(BSObject* object) { return LSMContextBase::Of<FlashTrigger>(object, kClassId); }
  static ICheckpointable* FindByTriggerIndex(int32_t index) { return OfTrigger<FlashTrigger>(index, kClassId); }

  explicit FlashTrigger(BSObject* object);

 private:
  std::span<const State* const> States() const override;
  uint32_t ClassId() const override { return kClassId; }
  void DoFlash() const;
  static bool Guard_IsStartOnEnter(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_DoFlash(IContext& context, const IEvent& event, const Transition& transition);

  static const Transition s_enabledTransitions[], s_oneShotTransitions[], s_disabledTransitions[];
  bool m_startOnEnter = false;
};

class BlurTrigger : public SwitchableEffectTrigger {
 public:
  static constexpr uint32_t kClassId = NameCrc("BlurTrigger");
  static const State s_state_Listening, s_state_Enabled, s_state_Disabled, s_state_Deaf;

  static void InitClass();
  static bool BlurTriggerCreateObject(BSObject* object, uint32_t classKey, BSObjectCallbackMsg message, void* data);
  static BlurTrigger* Of(BSObject* object) { return LSMContextBase::Of<BlurTrigger>(object, kClassId); }

  explicit BlurTrigger(BSObject* object);

 private:
  std::span<const State* const> States() const override;
  uint32_t ClassId() const override { return kClassId; }
  void StartBlur() const;
  static bool Guard_IsStartOnEnter(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_ActivateBlur(IContext& context, const IEvent& event, const Transition& transition);

  static const Transition s_enabledTransitions[], s_disabledTransitions[];
  bool m_startOnEnter = false;
};

class AmbienceTrigger : public CheckpointedEffectTrigger {
 public:
  static constexpr uint32_t kClassId = NameCrc("AmbienceTrigger");
  static const State s_state_Listening, s_state_Enabled, s_state_Disabled, s_state_Deaf;

  static void InitClass();
  static bool AmbienceTriggerCreateObject(BSObject* object, uint32_t classKey, BSObjectCallbackMsg message,
                                          void* data);
  static AmbienceTrigger* Of(BSObject* object) { return LSMContextBase::Of<AmbienceTrigger>(object, kClassId); }
  static ICheckpointable* FindByTriggerIndex(int32_t index) { return OfTrigger<AmbienceTrigger>(index, kClassId); }

  explicit AmbienceTrigger(BSObject* object);

 private:
  std::span<const State* const> States() const override;
  uint32_t ClassId() const override { return kClassId; }
  void ChangeAmbienceParameters() const;
  static void Action_UpdateAmbience(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_ActivateAmbience(IContext& context, const IEvent& event, const Transition& transition);

  static const Transition s_enabledTransitions[], s_disabledTransitions[];
};
