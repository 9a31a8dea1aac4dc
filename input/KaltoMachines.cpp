#include "input/KaltoMachines.h"

#include <cstring>

#include "input/KaltoHistory.h"

namespace ZQ::Kalto {
namespace {

MachineDefinitionManager* s_definitions = nullptr;
MachineManager* s_machines = nullptr;
constexpr const char* kDefaultMachine = "DEFAULT_MACHINE";

void CopyName(char (&to)[64], const char* name) {
  std::memset(to, 0, sizeof to);
  if (name != nullptr) std::strncpy(to, name, sizeof to - 1);
}

}  // namespace

MachineDefinitionManager* MachineDefinitionManager::GetInstance() {
  if (s_definitions == nullptr) s_definitions = New<MachineDefinitionManager>();
  return s_definitions;
}

MachineDefinition* MachineDefinitionManager::Find(const char* name) {
  if (name == nullptr) return nullptr;
  for (uint32_t i = 0; i < m_definitions.Size(); ++i) {
    if (std::strncmp(m_definitions[i].name, name, sizeof m_definitions[i].name) == 0) return &m_definitions[i];
  }
  return nullptr;
}

MachineDefinition* MachineDefinitionManager::Add(const char* name) {
  if (MachineDefinition* found = Find(name)) return found;
  MachineDefinition definition{};
  CopyName(definition.name, name);
  if (!m_definitions.PushBack(definition)) return nullptr;
  // The array may have moved: machines find their definitions again by name.
  if (MachineManager* machines = MachineManager::GetInstance()) {
    for (int32_t channel = 0; channel < kNumChannels; ++channel) {
      Machine* machine = machines->MachineOf(channel);
      if (machine->DefinitionName()[0] != '\0') machine->SetDefinition(machine->DefinitionName());
    }
  }
  return &m_definitions[m_definitions.Size() - 1];
}

void Machine::SetDefinition(const char* name) {
  char copy[64];
  CopyName(copy, name);
  std::memcpy(m_definitionName, copy, sizeof copy);
  MachineDefinitionManager* definitions = MachineDefinitionManager::GetInstance();
  m_definition = definitions != nullptr ? definitions->Find(m_definitionName) : nullptr;
}

void Machine::Detach() {
  std::memset(m_definitionName, 0, sizeof m_definitionName);
  m_definition = nullptr;
}

int32_t Machine::Run(int32_t channel, const Input& input) {
  KaltoHistory* history = KaltoHistory::GetInstance();
  if (history == nullptr) return 0;
  KaltoOutput* record = history->Append(channel, input);
  record->processed = true;
  if (m_definition != nullptr && m_definition->realtimeCallback != nullptr) {
    m_definition->realtimeCallback(record, m_definition->realtimeUserData);
  }
  return 1;
}

MachineManager* MachineManager::GetInstance() {
  if (s_machines == nullptr) {
    s_machines = New<MachineManager>();
    if (s_machines != nullptr) s_machines->Init();
  }
  return s_machines;
}

Machine* MachineManager::MachineOf(int32_t channel) {
  return channel >= 0 && channel < kNumChannels ? &m_machines[channel] : nullptr;
}

void MachineManager::Init() {
  MachineDefinitionManager* definitions = MachineDefinitionManager::GetInstance();
  const MachineDefinition* first = definitions != nullptr ? definitions->First() : nullptr;
  for (Machine& machine : m_machines) machine.SetDefinition(first != nullptr ? first->name : kDefaultMachine);
}

}  // namespace ZQ::Kalto
