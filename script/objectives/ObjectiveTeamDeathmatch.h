#pragma once
// The team deathmatch mode (script class "ObjectiveTeamDeathmatch", objective type 2):
// a team game (the mode makes it one), a point a kill for the killer's side (scored
// by the settings); the first side whose round team score reaches the match's score
// limit wins the round (both in the same frame: the Allies). A match without a limit
// ends only on the clock. Main thread.

#include <cstdint>

#include "core/NameCrc.h"
#include "script/objectives/ObjectiveScoreLimitMode.h"

class ObjectiveTeamDeathmatch : public ObjectiveScoreLimitMode {
  CORE_CLASS_ALLOCATION(0)

 public:
  static constexpr uint32_t kClassId = NameCrc("ObjectiveTeamDeathmatch");

  // Start-up: registers the class.
  static void InitClass();
  // The class's create and destroy callback.
  static void ObjectiveTeamDeathmatchConstructor(BSObject* object, bool create);

  explicit ObjectiveTeamDeathmatch(BSObject* object) : ObjectiveScoreLimitMode(object) {}

 private:
  void EndRoundAtScoreLimit(int32_t limit) override;
};
