#pragma once
// The gesture library's machine definitions (named configurations, each with its
// per-sample callback) and its machines, one per channel, each attached to a
// definition by name. A machine with a definition runs its per-sample callback after
// every sample; definitions are added by name (the library holds none at start).
// Instances in platform memory.

#include <cstdint>

#include "input/KaltoTypes.h"

namespace ZQ::Kalto {

struct MachineDefinition {
  char name[64];
  Callback realtimeCallback;
  void* realtimeUserData;
};

class MachineDefinitionManager {
 public:
  static MachineDefinitionManager* GetInstance();
  // Adds a definition of that name (cut to 63 characters), or finds the one there is;
  // null when there is no memory for it.
  MachineDefinition* Add(const char* name);
  MachineDefinition* Find(const char* name);
  uint32_t Count() const { return m_definitions.Size(); }
  MachineDefinition* First() { return m_definitions.Size() > 0 ? &m_definitions[0] : nullptr; }

 private:
  KaltoVector<MachineDefinition> m_definitions;
};

class Machine {
 public:
  // Attaches the definition of that name (keeping the name while none has it).
  void SetDefinition(const char* name);
  // Detaches the definition and clears its name.
  void Detach();
  const char* DefinitionName() const { return m_definitionName; }
  bool HasDefinition() const { return m_definition != nullptr; }
  // Appends the sample to the channel's history, marks it processed and runs the
  // definition's per-sample callback; returns 1.
  int32_t Run(int32_t channel, const Input& input);

 private:
  char m_definitionName[64] = {};
  MachineDefinition* m_definition = nullptr;
};

class MachineManager {
 public:
  static MachineManager* GetInstance();
  // The channel's machine, or null outside 0 to 16.
  Machine* MachineOf(int32_t channel);
  // Gives every machine the first definition, else the name "DEFAULT_MACHINE".
  void Init();

 private:
  Machine m_machines[kNumChannels];
};

}  // namespace ZQ::Kalto
