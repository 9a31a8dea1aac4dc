#pragma once
// The steps of the rooms above anim/ that it runs at fixed places. Each room installs
// its step when its classes are registered: the AI's rig manager (ai/GlobalAI.h). An
// empty step is skipped. Main thread only.

namespace kestrel::anim {

struct Steps {
  // A streamed animation bank has loaded (AnimStream::BankManager): the rig
  // definitions that wait for streamed animation are retried.
  void (*streamedBankLoaded)() = nullptr;
};

extern constinit Steps g_steps;

}  // namespace kestrel::anim
