/*
 * Turns CODE=PERCENT strings into number fields of one record, finding in kDescriptions the field
 * each code is stored under. The first unusable pair ends the work with `error` set and the
 * earlier fields still in `resource`.
 */
#include "tools/writers/VoiceTuningWriter.h"

#include "objects/AIVoiceCalls.h"
#include "tools/writers/SourceText.h"

namespace kestrel::tools {

bool MakeVoiceTuningResource(const std::string& name, const std::vector<std::string>& pairs,
                             LevelStreamResource& resource, std::string& error) {
  resource = LevelStreamResource{};
  resource.id = LevelStreamId(name);
  resource.type = AI::VoiceCall::kTuningRecordType;
  for (const std::string& pair : pairs) {
    const size_t equals = pair.find('=');
    const std::string code = pair.substr(0, equals);
    const std::string text = equals == std::string::npos ? std::string() : pair.substr(equals + 1);
    // 0 doubles as "not found", which is why calls whose tuningField is 0 are passed over in the
    // search.
    uint32_t field = 0;
    for (const AI::VoiceCall::Description& call : AI::VoiceCall::kDescriptions) {
      if (call.tuningField != 0 && code == call.code) field = call.tuningField;
    }
    if (field == 0) {
      error = "voice call " + code + " has no tuning";
      return false;
    }
    long long percentage = 0;
    // The range is checked on the signed value, before the cast below could turn -1 into a huge
    // unsigned number.
    if (!ParseNumber(text, percentage) || percentage < 0 || percentage > 100) {
      error = "voice call " + code + " percentage " + text + " is not a whole number from 0 to 100";
      return false;
    }
    resource.fields.push_back(LevelStreamWords(field, kLevelStreamNumberKind, {static_cast<uint32_t>(percentage)}));
  }
  return true;
}

}  // namespace kestrel::tools
