// Arbitrary bytes as a level resource stream read by the AI's record handlers: the
// tactics lists ("TacticsListType", each name looked up among the registered tactics)
// and the voice-call tuning ("AIDTunableParametersType"). Lists past the announced
// count, more than sixteen names, unknown names, fields of any size and percentages of
// any value must neither crash nor overrun, and every call's period lies within 0 to
// 100. The handlers are made as the program makes them: the global AI's start-up makes
// the tactic manager and registers the tactics, the encounter director's the tuning.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "ai/GlobalAI.h"
#include "fuzz/support/LevelStreamInput.h"
#include "objects/EncounterManager.h"
#include "objects/AIVoiceCalls.h"
#include "objects/DialogueManager.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

bool StartHandlers() {
  AI::GlobalAI::InitClass();
  AI::EncounterManager::InitClass();
  return true;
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
  CheckVoiceTuning();
  return 0;
}
