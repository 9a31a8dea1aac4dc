#pragma once
// The deathmatch mode (script class "ObjectiveDeathmatch", objective type 1): every
// player for himself (the mode makes the match no team game), a point a kill (scored
// by the settings); the first local player whose round points reach the match's score
// limit wins the round (two in the same frame: the lower index). A match without a
// limit ends only on the clock. Main thread.

#include <cstdint>

#include "core/NameCrc.h"
#include "script/objectives/ObjectiveScoreLimitMode.h"

class ObjectiveDeathmatch : public ObjectiveScoreLimitMode {
  CORE_CLASS_ALLOCATION(0)

 public:
  static constexpr uint32_t kClassId = NameCrc("ObjectiveDeathmatch");

  // Start-up: registers the class.
  static void InitClass();
  // The class's create and destroy callback.
  static void ObjectiveDeathmatchConstructor(BSObject* object, bool create);

  explicit ObjectiveDeathmatch(BSObject* object) : ObjectiveScoreLimitMode(object) {}

 private:
  void EndRoundAtScoreLimit(int32_t limit) override;
};
