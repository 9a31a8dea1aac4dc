#pragma once
// The BES mode (script class "ObjectiveBES", objective type 12): the level's bomb
// sites play their BES rules (general announcements, per-site timers, the bombers'
// win list); the round ends by the clock or when a bomb's explosion completes the
// bombers' objectives. Its medley score limit is 10 (script/match/MapCycle.h). Main thread.

#include <cstdint>

#include "core/NameCrc.h"
#include "script/objectives/ObjectiveBombMode.h"

class ObjectiveBES : public ObjectiveBombMode {
  CORE_CLASS_ALLOCATION(0)

 public:
  static constexpr uint32_t kClassId = NameCrc("ObjectiveBES");
  static constexpr int32_t kObjectiveType = 12;

  // Start-up: registers the class.
  static void InitClass();
  // The class's create and destroy callback.
  static void ObjectiveBESConstructor(BSObject* object, bool create);

  explicit ObjectiveBES(BSObject* object) : ObjectiveBombMode(object) {}
};
