#pragma once
// The scripted ("creative") tactics: level designers name them in tactics lists next
// to the ordinary ones. The manager registers each under its name with the tactic
// manager (ai/agent/TacticManager.h) when it is made, and answers with the scripted tactic of
// a name (made on first use, never freed) or with none. One instance, made at
// start-up, lives to the end. Main thread only.

#include <cstdint>

class ITactic;

namespace AI::Creative {

class Manager {
 public:
  // Makes the instance once and registers the scripted tactics; whether it exists.
  static bool InitClass();
  // Null before InitClass.
  static Manager* GetSingleton();
  static bool Startup() { return true; }
  static bool Reset() { return true; }
  static bool Shutdown() { return true; }

  virtual ~Manager() = default;
  // The scripted tactic whose key (the CRC-32 of its class name) is crc; null for
  // any other value.
  virtual ITactic* GetTactic(unsigned int crc) = 0;
};

}  // namespace AI::Creative
