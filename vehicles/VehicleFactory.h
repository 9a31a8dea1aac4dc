#pragma once
// Vehicles of a level. Class lifecycle steps of start-up, the level load, restart and
// shutdown. No vehicle is ever created, so each
// step has nothing to create, clear or free.

class VehicleFactory {
 public:
  static void InitClass();
  static void Startup();
  static void Reset();
  static void Shutdown();
};
