#pragma once
// The reader of the level's voice-call tuning record ("AIDTunableParametersType"):
// each field is a call's frequency as a percentage p, stored in the voice-call
// manager's frequency table as "one request in 100 / p" (p of 0 or above 100: never).
// The table is program-wide, so a level without the record keeps the previous level's
// tuning. The encounter director makes the one handler; making it registers it for the
// record type. Main thread only.

#include "core/ResourceManager.h"

namespace AI {

class AIDTunableParametersHandler : public Vantor::ResourceManager::Handler {
 public:
  AIDTunableParametersHandler();
  ~AIDTunableParametersHandler() override;
  bool BeginResource(const Vantor::ResourceManager::Id& type, int resource) override;
  // A field of a call's frequency sets that call's period; any other field is said on
  // the alert channel and ignored.
  void ProcessField(const Vantor::ResourceManager::Id& type, int resource,
                    const Vantor::ResourceManager::Field& field) override;
  void EndResource(const Vantor::ResourceManager::Id& type, int resource) override;

  // The period that a percentage gives: 100 / p, or 0 (never) for p of 0, below 0 or
  // above 100.
  static int32_t PeriodOfPercentage(int32_t percentage);
};

}  // namespace AI
