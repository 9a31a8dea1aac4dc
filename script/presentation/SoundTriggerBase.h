#pragma once
// What the placed sound triggers share: a state machine that is its own context, a
// checkpoint of its state (its place in the class's state table) followed by the
// class's own values, and the events a trigger hands itself. Main thread only.

#include <cstdint>
#include <span>

#include "core/NameCrc.h"
#include "game/ICheckpointable.h"
#include "game/LeanStateMachine.h"
#include "scriptobjects/LSMContextBase.h"

class SoundTriggerBase : public LSMContextBase<LeanStateMachine>, public ICheckpointable {
 public:
  // A one-shot trigger hands itself this once it has done its work.
  static constexpr uint32_t kFinishedEvent = NameCrc("endmode");

  explicit SoundTriggerBase(BSObject* object) : LSMContextBase(object) {}
  ~SoundTriggerBase() override;

  bool HandleEventOrMessage(IEvent& event) override;
  void SaveState() override;
  void RestoreState(const Command& command) override;

 protected:
  // Handles a simple event with that id at once, through this machine alone.
  void HandToSelf(uint32_t id);

  // The class's states in checkpoint order, and its class id (its restore handler).
  virtual std::span<const State* const> States() const = 0;
  virtual uint32_t ClassId() const = 0;
  // The class's own checkpoint values after the state, written or read alike.
  virtual void SerializeOwnValues() {}
  // After a restore has read the values and set the state.
  virtual void OnRestored() {}

 private:
  void ReadCheckpoint();
};
