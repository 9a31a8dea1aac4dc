/*
 * Swaps raw stick readings for values bent by the player's event receiver. Execute picks the event
 * type by input id, and Filter sends it and reads the result back from the event itself.
 */
#include "player/airdrop/HookGetValueInput.h"

#include <cmath>

#include "core/MathFun.h"
#include "game/EventReceivers.h"
#include "player/airdrop/AirDropEvents.h"
#include "player/airdrop/ConstraintPlanner.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"

namespace AirDrop {

namespace {

IEventReceiver* FirstAvatarsReceiver() {
  SceneNode* avatar = CScene::g_scene.GetNumAvatars() > 0 ? CScene::g_scene.GetAvatar(0) : nullptr;
  return PlayerContextOf(avatar) != nullptr ? avatar->GetEventReceiver() : nullptr;
}

// The filtered value truncated towards zero, within the stick's integer range.
int32_t Truncated(float filtered) {
  if (!std::isfinite(filtered)) return 0;
  // A cast outside the integer range is undefined, and 2147483520 is the largest float below 2^31.
  // Within it, -12.7 becomes -12.
  return static_cast<int32_t>(MathFunClamp(std::trunc(filtered), -2147483520.0f, 2147483520.0f));
}

template <class Event>
int32_t Filter(int32_t value) {
  IEventReceiver* receiver = FirstAvatarsReceiver();
  if (receiver == nullptr) return value;
  Event event(value);
  // Preset to the raw value, so an event that nobody changes reports the reading as it came.
  event.filtered = static_cast<float>(value);
  receiver->HandleEventOrMessage(event);
  return Truncated(event.filtered);
}

}  // namespace

int32_t HookGetValueInput::Execute(int32_t value, uint8_t, uint16_t event, uint32_t, uint8_t) {
  if (value == 0) return value;
  if (event == ConstraintPlanner::kInputStickY) return Filter<ParachuteFilterYaxisEvent>(value);
  if (event == ConstraintPlanner::kInputStickX) return Filter<ParachuteFilterXaxisEvent>(value);
  return value;
}

}  // namespace AirDrop
