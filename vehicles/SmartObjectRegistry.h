#pragma once
// The registry of smart-object kinds. Class lifecycle steps of start-up, restart and
// shutdown; no kind is registered, so there is nothing to clear.

namespace SmartObject {

class Registry {
 public:
  static void InitClass();
  static void Reset();
};

}  // namespace SmartObject
