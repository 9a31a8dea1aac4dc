#pragma once
// The scripted ("creative") tactics: level designers name them in tactics lists next
// to the ordinary ones, and the tactics registry passes every name it does not know
// itself to this manager, which answers with the scripted tactic of that name (made on
// first use, never freed) or with none. One instance, made at start-up, lives to the
// end. Main thread only.

#include <cstdint>

class ITactic;

namespace AI::Creative {

class Manager {
 public:
  // Makes the instance once; whether it exists.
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
