#pragma once
// A vehicle: a scene node whose position and forward vector are its world matrix's,
// with the three states squads read of it: parked (hidden and held still until a
// message reveals it; set from its placed property at start), destroyed (set when it
// is killed), and whether it may drive (on at construction; clear, the vehicle stands
// still). The class-wide reset of the level load and restart finds no class-wide state
// to reset. Main thread only.

#include "scene/SceneNode.h"

class CVehicle : public SceneNode {
 public:
  CVehicle* AsVehicle() override { return this; }
  const CVehicle* AsVehicle() const override { return this; }

  bool IsParked() const { return m_parked; }
  void SetParked(bool parked) { m_parked = parked; }
  bool IsDestroyed() const { return m_destroyed; }
  void SetDestroyed(bool destroyed) { m_destroyed = destroyed; }
  bool MayDrive() const { return m_mayDrive; }
  void SetMayDrive(bool mayDrive) { m_mayDrive = mayDrive; }

  static void Reset();

 private:
  bool m_parked = false;
  bool m_destroyed = false;
  bool m_mayDrive = true;
};
