// Arbitrary bytes as a level resource stream read by the AI's record handlers: the
// tactics lists ("TacticsListType", each name looked up among the registered tactics)
// and the voice-call tuning ("AIDTunableParametersType"). Lists past the announced
// count, more than sixteen names, unknown names, fields of any size and percentages of
// any value must neither crash nor overrun: every list holds at most sixteen known
// tactics, a list is found by its name, and every call's period lies within 0 to 100.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "ai/agent/TacticManager.h"
#include "ai/agent/TacticsList.h"
#include "ai/tactics/TacticRegistration.h"
#include "fuzz/support/LevelStreamInput.h"
#include "objects/AIDTunableParametersHandler.h"
#include "objects/AIVoiceCalls.h"
#include "objects/DialogueManager.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

bool StartHandlers() {
  TacticManager::InitClass();
  AI::RegisterTactics();
  static AI::AIDTunableParametersHandler voiceTuning;
  return true;
}

void CheckLists() {
  const TacticManager* manager = TacticManager::GetInstance();
  Check(manager != nullptr);
  // The lists are reached by name, as agents and squads reach them.
  const TacticsList* first = manager->GetTacticList(0, "fuzz");
  Check((first == nullptr) == (manager->GetNumLists() == 0));
  if (first == nullptr) return;
  const TacticsList* named = manager->GetTacticList(first->GetCrc(), "fuzz");
  Check(named != nullptr && named->GetCrc() == first->GetCrc());
  for (const TacticsList* list : {first, named}) {
    Check(list->GetNumTactics() >= 0 && list->GetNumTactics() <= TacticsList::kMaxTactics);
    for (int32_t t = 0; t < list->GetNumTactics(); ++t) Check(list->GetTactic(t) != nullptr);
    Check(list->GetTactic(list->GetNumTactics()) == nullptr);
  }
}

void CheckVoiceTuning() {
  for (int32_t call = 0; call < AI::VoiceCall::kCount; ++call) {
    const int32_t period = AI::DialogueManager::GetTuning(call).period;
    Check(period >= 0 && period <= 100);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = StartHandlers();
  (void)started;
  if (size > (1u << 20)) return 0;
  AI::DialogueManager::InitTunableParameters();
  const std::unique_ptr<uint8_t[]> stream = fuzzsupport::ReadAsLevelStream(data, size);
  CheckLists();
  CheckVoiceTuning();
  TacticManager::Shutdown();
  return 0;
}
