/*
 * Starts the gesture library and passes the game's calls on to its single-instance managers.
 * Initialize comes first: it sets the platform the managers take their memory from. Update then
 * stamps a sample and runs the channel's machine, while the registration calls report false when a
 * manager or definition is not there.
 */
#include "input/Kalto.h"

#include "core/MathFun.h"
#include "input/KaltoCallbackManager.h"
#include "input/KaltoDefinitions.h"
#include "input/KaltoHistory.h"
#include "input/KaltoMachines.h"

namespace ZQ::Kalto {

constinit EmptyPlatform sDefaultPlatform;
constinit IPlatform* sPlatform = &sDefaultPlatform;

namespace Math {
// These stay zero until Initialize runs, so no angle may be worked out from them earlier.
float Pi = 0.0f, HalfPi = 0.0f, QuarterPi = 0.0f, TwoPi = 0.0f;
void InitConstants() {
  Pi = kestrel::core::kPi;
  HalfPi = kestrel::core::kHalfPi;
  QuarterPi = kestrel::core::kQuarterPi;
  TwoPi = kestrel::core::kTwoPi;
}
}  // namespace Math

void Initialize(IPlatform* platform) {
  // The platform is set before anything below is created, as the instances live in its memory.
  sPlatform = platform != nullptr ? platform : &sDefaultPlatform;
  Math::InitConstants();
  FactoryInitialize();
  if (KaltoHistory* history = KaltoHistory::GetInstance()) history->Reset();
  // The results are dropped: these calls are made to create the instances now.
  CallbackManager::GetInstance();
  SequenceDefinitionManager::GetInstance();
  MachineDefinitionManager::GetInstance();
  MachineManager::GetInstance();
}

int32_t Update(int32_t channel, Input& input) {
  MachineManager* machines = MachineManager::GetInstance();
  // Checked before stamping, so a channel without a machine takes no sample number.
  if (machines == nullptr || machines->MachineOf(channel) == nullptr) return 0;
  input.timestamp = machines->GetNewTimestamp(channel);
  return machines->UpdateMachineOnChannel(channel, input);
}

bool RegisterCallback(const char* name, Callback callback, void* userData) {
  CallbackManager* manager = CallbackManager::GetInstance();
  return manager != nullptr && manager->RegisterCallback(name, callback, userData);
}

bool RegisterRealtimeCallback(const char* definitionName, Callback callback, void* userData) {
  MachineDefinitionManager* definitions = MachineDefinitionManager::GetInstance();
  MachineDefinition* definition = definitions != nullptr ? definitions->FindByName(definitionName) : nullptr;
  if (definition == nullptr) return false;
  // The callback is kept by the definition, not by a channel, so the definition must be built
  // before this call.
  definition->RegisterRealtimeCallback(callback, userData);
  return true;
}

bool SetActiveConfig(int32_t channel, const char* definitionName) {
  MachineManager* machines = MachineManager::GetInstance();
  return machines != nullptr && machines->SetActiveConfigOnChannel(channel, definitionName);
}

IPlatform* Platform() { return sPlatform; }

}  // namespace ZQ::Kalto
