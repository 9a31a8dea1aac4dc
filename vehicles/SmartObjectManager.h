#pragma once
// Smart objects: placed objects with scripted states (doors, switches, destructible
// props). Class lifecycle steps of start-up, the level load, restart and shutdown,
// main thread or the level load's "Background" worker.
//
// No smart object is ever created, so each step has nothing to create, bring to its
// initial state, clear or free.

namespace SmartObject {

class Manager {
 public:
  static void InitClass();
  static void Init();
  // Brings every instance to its initial state once the script system runs.
  static void UpdateInstances();
  static void Reset();
  static void Shutdown();
};

}  // namespace SmartObject
