/*
 * Turns the fields of a tuning record into request periods. The constructor registers the handler
 * for the record type and the destructor unregisters it; in between, ProcessField looks up the
 * field's call, converts its percentage and writes the result into DialogueManager's tuning entry
 * for that call.
 */
#include "objects/AIDTunableParametersHandler.h"

#include "core/Print.h"
#include "core/StringTable.h"
#include "objects/AIVoiceCalls.h"
#include "objects/DialogueManager.h"

namespace AI {

namespace RM = Vantor::ResourceManager;

AIDTunableParametersHandler::AIDTunableParametersHandler() {
  RM::Register(this, RM::Id(VoiceCall::kTuningRecordType));
}

AIDTunableParametersHandler::~AIDTunableParametersHandler() { RM::Unregister(this); }

bool AIDTunableParametersHandler::BeginResource(const RM::Id&, int) { return true; }

void AIDTunableParametersHandler::EndResource(const RM::Id&, int) {}

int32_t AIDTunableParametersHandler::PeriodOfPercentage(int32_t percentage) {
  // A negative percentage would give a negative period, which no request could pass
  // sensibly: it silences the call like 0 does.
  if (percentage <= 0) return 0;
  // Integer division drops the remainder: 30 gives 3, 60 gives 1, and 101 or more gives 0, which
  // means never.
  return 100 / percentage;
}

void AIDTunableParametersHandler::ProcessField(const RM::Id&, int, const RM::Field& field) {
  const int32_t percentage = field.GetInt32(0);
  const uint32_t id = field.GetID();
  const int32_t call = VoiceCall::CallOfTuningField(id);
  if (call < 0) {
    const char* name = System::StringTable::Find(id);
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "AIDTuningParametersHandlerPrivate::ProcessField() - Unexpected field 0x%08x (%s)\n", id,
                 name != nullptr ? name : "");
    return;
  }
  DialogueManager::GetTuning(call).period = PeriodOfPercentage(percentage);
}

}  // namespace AI
