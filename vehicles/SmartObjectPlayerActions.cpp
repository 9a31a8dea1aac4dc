// Statement actions that carry the first local player on the object: the player's
// node hangs from the object, its own movement stopped and locked, until a detach
// gives it back.

#include <array>

#include "core/CRC32.h"
#include "core/Print.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "vehicles/SmartObjectActionFamilies.h"
#include "vehicles/SmartObjectArguments.h"
#include "vehicles/SmartObjectInstance.h"
#include "vehicles/VehicleSteps.h"

namespace SmartObject {
namespace {

constexpr uint32_t kCarriedFlags = IAvatarContext::kPhysicsFrozenFlag | IAvatarContext::kLockedFlag;

// The first local player's node and its player; both null without one.
struct LocalPlayer {
  SceneNode* node = nullptr;
  IAvatarContext* player = nullptr;
};

LocalPlayer FirstLocalPlayer() {
  LocalPlayer first;
  SceneNode* node = CScene::g_scene.GetNumAvatars() > 0 ? CScene::g_scene.GetAvatar(0) : nullptr;
  IAvatarContext* player = node != nullptr ? PlayerContextOf(node) : nullptr;
  if (player != nullptr) first = {node, player};
  return first;
}

void AttachPlayer(Instance& instance, const Action::Arguments& arguments) {
  const LocalPlayer first = FirstLocalPlayer();
  if (first.node == nullptr) return;
  first.node->Attach(instance, InheritFromParent::All, Argument::TextId(instance, arguments[0]));
  first.player->Enable(kCarriedFlags);
  first.player->Disable(IAvatarContext::kAttachmentFlags);
}

void DetachPlayer(Instance& instance, const Action::Arguments&) {
  const LocalPlayer first = FirstLocalPlayer();
  if (first.node == nullptr || first.node->GetParent() != &instance) {
    PRINT_string(PRINT_CHANNEL_ALERT, "SOBAction: DetachPlayer: Player not attached to this SOB.\n");
    return;
  }
  first.node->Detach();
  first.player->Disable(kCarriedFlags);
  first.player->Enable(IAvatarContext::kAttachmentFlags);
}

// Seats the player on the rig of the named type in the object's rig collection, his
// own movement stopped and locked; an object without such a rig says so and leaves the
// player alone.
void AttachPlayerToRig(Instance& instance, const Action::Arguments& arguments) {
  const LocalPlayer first = FirstLocalPlayer();
  const auto seat = kestrel::vehicles::g_steps.seatPlayerOnRig;
  if (first.node == nullptr || seat == nullptr) return;
  if (!seat(*first.node, instance, Argument::TextId(instance, arguments[0]))) {
    PRINT_string(PRINT_CHANNEL_ALERT, "SOBAction: AttachPlayerToRig: no rig of that type on this SOB.\n");
    return;
  }
  first.player->Enable(kCarriedFlags);
  first.player->Disable(IAvatarContext::kAttachmentFlags);
}

}  // namespace

std::span<const Action> PlayerActions() {
  static const std::array<Action, 3> s_actions = {{
      {ZQ::CRC32::CalcString("AttachPlayer"), 0, 1, &AttachPlayer},
      {ZQ::CRC32::CalcString("DetachPlayer"), 0, 0, &DetachPlayer},
      {ZQ::CRC32::CalcString("AttachPlayerToRig"), 0, 1, &AttachPlayerToRig},
  }};
  return s_actions;
}

}  // namespace SmartObject
