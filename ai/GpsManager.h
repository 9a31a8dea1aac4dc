#pragma once
// The squads' route planner of the level. Its set-up comes with the AI navigation:
// the instance exists and holds nothing.

class GpsManager {
 public:
  // Creates the instance on first use; never null.
  static GpsManager* Instance();
};
