#pragma once
// The recognition machines: one per channel. On every sample a machine appends the
// record to the channel's history and, with a machine definition attached, runs many
// candidate matches at once, each walking one sequence from its first transition, so
// that a gesture can begin on any sample; a candidate whose last transition passes
// fires the callbacks its definition names for the sequence. Candidates are dropped
// when both devices rest (unless a sequence sets its own rest rules). Each machine
// keeps a pool of 32 candidates made at start: a sample allocates nothing unless more
// are alive at once. In platform memory.

#include <cstdint>

#include "input/KaltoDefinitions.h"
#include "input/KaltoTransitions.h"
#include "input/KaltoTypes.h"

namespace ZQ::Kalto {

// What a step observer is told about one candidate's step.
struct SequenceEventCallbackData {
  int32_t timestamp;
  int32_t transitionIndex;  // before the step (0 for a candidate that had not started)
  int32_t result;
};
using SequenceEventCallback = void (*)(const SequenceEventCallbackData& data, void* userData);

// One candidate match: the sequence it walks and the transition it stands on (-1 not
// started).
class TransitionMotile {
 public:
  // Exits the transition it stands on (when valid), then starts over on the sequence.
  void Reset(int32_t channel, SequenceDefinition* sequence);
  // One step: a transition result, or kComplete when the last transition passed.
  int32_t Tick();
  SequenceDefinition* GetSequence() const { return m_sequence; }
  int32_t GetTransitionIndex() const { return m_index; }
  TransitionRuntimeData& GetRuntimeData() { return m_data; }

 private:
  void EnterTransition(TransitionDefinition* transition);

  int32_t m_channel = 0;
  SequenceDefinition* m_sequence = nullptr;
  int32_t m_index = -1;
  TransitionRuntimeData m_data;
};

class MachineBase {
 public:
  virtual ~MachineBase() = default;
  virtual void SetMachineDefinition(const char* name) = 0;
  virtual void SetMachineDefinition(MachineDefinition* definition) = 0;
  virtual const char* GetMachineDefinitionName() const = 0;
  virtual bool IsMachineDefinitionAttached() const = 0;
  virtual int32_t Update(const Input& input) = 0;
  virtual void Reset() = 0;
  virtual void ResetSequences() = 0;
  virtual void ResolveToDefinition() = 0;
  virtual int32_t GetControllerId() const = 0;
  virtual TransitionRuntimeData* GetActiveTransitionRuntimeData() const = 0;
  virtual void SetSequenceEventCallback(SequenceEventCallback callback, const char* sequenceName,
                                        void* userData) = 0;
};

class Machine final : public MachineBase {
 public:
  static constexpr uint32_t kPooledMotiles = 32;

  explicit Machine(int32_t channel);
  ~Machine() override;
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // Copies the name (63 characters), then finds its definition.
  void SetMachineDefinition(const char* name) override;
  // Attaches the definition (null: none); the name becomes its name, or empty.
  void SetMachineDefinition(MachineDefinition* definition) override;
  const char* GetMachineDefinitionName() const override { return m_definitionName; }
  bool IsMachineDefinitionAttached() const override { return m_definition != nullptr; }
  // Appends the sample to the history and runs the recognition; 1. A candidate that
  // answers something unknown is dropped and, after the sample, so is every other.
  int32_t Update(const Input& input) override;
  // Timestamp 0, the channel's filters reset, every candidate dropped.
  void Reset() override;
  void ResetSequences() override { ResetMotiles(); }
  void ResolveToDefinition() override;
  int32_t GetControllerId() const override { return m_channel; }
  TransitionRuntimeData* GetActiveTransitionRuntimeData() const override { return m_activeRuntimeData; }
  void SetSequenceEventCallback(SequenceEventCallback callback, const char* sequenceName, void* userData) override;

  uint32_t GetActiveMotileCount() const { return m_active.Size(); }
  TransitionMotile* GetActiveMotile(uint32_t index) const { return index < m_active.Size() ? m_active[index] : nullptr; }

 private:
  void GenerateAtRestForSequenceReset(const KaltoOutput& newest);
  void SpawnAllNewMotiles();
  void GeneratePerMotileAtRest(const KaltoOutput* newest);
  // Steps every candidate; the sequences completed, or -1 after an unknown answer.
  int32_t TickMotiles();
  void ResetIfAtRest();
  bool NewMotile(SequenceDefinition* sequence);
  bool DeleteMotile(uint32_t index);
  void ResetMotiles();
  bool IsADuplicateOfAnOlderState(uint32_t index) const;
  void CallCallback(const char* sequenceName);

  MachineDefinition* m_definition = nullptr;
  char m_definitionName[64] = {};
  int32_t m_channel = 0;
  int32_t m_timestamp = 0;
  KaltoVector<TransitionMotile*> m_free;
  KaltoVector<TransitionMotile*> m_active;
  TransitionRuntimeData* m_activeRuntimeData = nullptr;
  int32_t m_remoteRestFrames = 0;
  int32_t m_nunchukRestFrames = 0;
  SequenceEventCallback m_eventCallback = nullptr;
  char m_eventFilter[64] = {};
  void* m_eventUserData = nullptr;
};

class MachineManager {
 public:
  static MachineManager* GetInstance();
  // Builds the 17 machines, each given the first machine definition when one exists,
  // else the name "DEFAULT_MACHINE".
  void Init();
  // The channel's machine, or null outside 0 to 16.
  MachineBase* MachineOf(int32_t channel) const;
  int32_t UpdateMachineOnChannel(int32_t channel, const Input& input);
  bool SetActiveConfigOnChannel(int32_t channel, const char* name);
  int32_t GetNewTimestamp(int32_t channel) const;
  void ResetMachines();

 private:
  KaltoVector<MachineBase*> m_machines;
};

}  // namespace ZQ::Kalto
