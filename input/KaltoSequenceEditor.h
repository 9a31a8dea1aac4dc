#pragma once
// The sequence editor: the facade through which gesture definitions are authored in
// code. It creates machine definitions and sequences by name, inserts transitions with
// its own defaults and sets their parameters. Every authoring call first resets every
// machine (their candidates and filters), so authoring is done before play. It is also
// a machine: the machine of channel 16, to which the machine operations forward. One
// instance, created on first use.

#include <cstdint>

#include "input/KaltoMachines.h"

namespace ZQ::Kalto {

class SequenceEditor final : public MachineBase {
 public:
  static constexpr int32_t kChannel = 16;

  // The editor; null when the library has no machine for its channel.
  static SequenceEditor* GetInstance();
  explicit SequenceEditor(MachineBase* machine) : m_machine(machine) {}

  // A new machine definition; false when the name exists.
  bool MachineNew(const char* name);
  // Adds the sequence with its callback to the machine definition; false when either
  // is missing (the callback checked only with checkCallback).
  bool MachineAddSequence(const char* machineName, const char* sequenceName, const char* callbackName,
                          bool checkCallback);
  bool SequenceNew(const char* name);
  // Appends a new transition of the type with the editor's defaults.
  bool TransitionNew(const char* sequenceName, int32_t type);
  // Inserts a new transition of the type (2 to 9) with the editor's defaults before
  // the one at the index; a dual-device transition takes the two transitions at the
  // index as its children. False when the sequence does not exist, the type is no
  // transition type or the index lies outside 0 to the count.
  bool TransitionNew(const char* sequenceName, int32_t type, int32_t index);
  // Sets every parameter of the magnitude threshold at the index; false when the
  // sequence does not exist or the transition there is of another kind.
  bool TransitionSetMagnitudeThreshold(const char* sequenceName, int32_t index, int32_t device,
                                       const Math::Coordinate3& direction, bool passOnRelease,
                                       bool passWhileMatched, float threshold, float matchAngle, float failAngle,
                                       bool useGestureVector, bool project, bool remove,
                                       const Math::Coordinate3& axis);
  // The magnitude threshold at the index, or null.
  MagnitudeThreshold* TransitionGetAsMagnitudeThreshold(const char* sequenceName, int32_t index);

  void SetMachineDefinition(const char* name) override;
  void SetMachineDefinition(MachineDefinition* definition) override;
  const char* GetMachineDefinitionName() const override;
  bool IsMachineDefinitionAttached() const override;
  int32_t Update(const Input& input) override;
  // The wrapped machine's Reset, then its channel's filters.
  void Reset() override;
  void ResetSequences() override;
  void ResolveToDefinition() override;
  int32_t GetControllerId() const override;
  TransitionRuntimeData* GetActiveTransitionRuntimeData() const override;
  // The editor watches no steps: does nothing.
  void SetSequenceEventCallback(SequenceEventCallback, const char*, void*) override {}

 private:
  MachineBase* m_machine;
};

}  // namespace ZQ::Kalto
