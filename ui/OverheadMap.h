#pragma once
// The overhead map of a level, started in the level's prologue and shut down in its
// epilogue, and the conversion between world coordinates and the map screens'
// coordinates. The map is the world seen from above, so a world point or direction
// is its own map point or direction. No map art is loaded, so there is nothing to
// start or free.

class CVector3;

class OverheadMap {
 public:
  // Never null.
  static OverheadMap* GetSingleton();
  void Startup();
  void Shutdown();
  // map = the map point of the world point; world and map may be the same vector.
  void GetMapCoord(const CVector3& world, CVector3& map) const;
  // map = the map direction of the world direction; world and map may be the same.
  void GetMapDirection(const CVector3& world, CVector3& map) const;
};
