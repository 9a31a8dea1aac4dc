#include "script/EnteringPlayer.h"

#include "scene/IAvatarContext.h"
#include "scene/SceneNode.h"
#include "scriptobjects/BSObject.h"

// The proximity tracker sends the entering node as the event's data.
int EnteringPlayerIndex(const IEvent& event) {
  const BSScriptEvent* script = event.AsBSScriptEvent();
  if (script == nullptr) return -1;
  auto* node = static_cast<SceneNode*>(script->GetPayload());
  const IAvatarContext* avatar = node != nullptr ? SceneNodeCast<IAvatarContext>(node) : nullptr;
  if (avatar == nullptr || !avatar->IsPlayer()) return -1;
  return avatar->GetPlayerIndex();
}
