/*
 * Builds player messages from locale strings and times how long a notice stays up. Start arms the
 * timer, Advance adds time while it is armed, and Holds compares the two and disarms it.
 */
#include "savedata/Message.h"

#include <algorithm>

#include "savedata/Locale.h"

namespace Veskmc {

namespace {

constexpr uint16_t kSlotA[] = {'A', 0};
constexpr uint16_t kSlotB[] = {'B', 0};

}  // namespace

void RVLMessage::LC_msg(uint32_t textId, const char* signature, const uintptr_t* arguments, int argumentCount,
                        const uint32_t* optionIds, int optionCount) {
  // Empty zeroes args, so `arguments` must not point into this message's own array.
  Empty();
  type = MSG_TRC_USER_MESSAGE;
  detail.trc.textId = textId;
  argCount = std::clamp(argumentCount, 0, kMaxMessageArguments);
  for (int i = 0; i < argCount; ++i) args[i] = arguments[i];
  detail.trc.text = argCount > 0 ? Locale::GetStringFromArguments(textId, signature, args)
                                 : Locale::GetStringFromArguments(textId, nullptr, args);
  detail.trc.optionCount = std::clamp(optionCount, 0, kMaxOptions);
  for (int i = 0; i < detail.trc.optionCount; ++i) {
    detail.trc.optionIds[i] = optionIds[i];
    detail.trc.optionTexts[i] = Locale::GetStringFromArguments(optionIds[i], nullptr, nullptr);
  }
}

const uint16_t* RVLMessage::LcGetSlotString(int slot) { return slot == 1 ? kSlotB : kSlotA; }

void MessageTimer::Start() {
  // Elapsed time and duration are set before mActive, because Advance and Holds test that flag
  // first.
  mElapsedMs.store(0);
  mDurationMs = static_cast<uint32_t>(std::max(mSeconds, 0)) * 1000u;
  mActive.store(true);
}

void MessageTimer::Advance(int milliseconds) {
  if (mActive.load() && milliseconds > 0) mElapsedMs.fetch_add(static_cast<uint32_t>(milliseconds));
}

bool MessageTimer::Holds() {
  if (!mActive.load()) return false;
  // The limit itself still holds: 3 seconds give 3000 ms, so 3000 elapsed returns true and 3001
  // stops the timer.
  if (mDurationMs >= mElapsedMs.load()) return true;
  Stop();
  return false;
}

}  // namespace Veskmc
