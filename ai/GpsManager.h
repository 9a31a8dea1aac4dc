#pragma once
// The squads' route planner of the level. The level loads no navigation data, so
// the instance exists and holds nothing.

class GpsManager {
 public:
  // Creates the instance on first use; never null.
  static GpsManager* Instance();
};
