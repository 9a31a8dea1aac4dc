// Which placed multiplayer objects exist in the map variation being played.
#include <cstdint>

#include "core/Print.h"
#include "game/CGameSettings.h"
#include "script/match/MPUtilities.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/PlacedTriggerFields.h"
#include "scriptobjects/TriggerObject.h"

namespace {

// The list of the variations an object exists in.
constexpr uint32_t kVariationList = 0x4F64F13B;
// The fields of an object that exists in one variation, in the order they decide.
constexpr uint32_t kVariationFields[] = {0x642B7628, 0xC3CD7A18, PlacedTriggerField::kTeam};

}  // namespace

bool MPUtilities::IsObjectInMapVariation(const TriggerObject* object, int variation) {
  if (object == nullptr) return false;
  const FlexPropList& list = object->GetList(kVariationList);
  if (list.GetCount() > 0) return list.Contains(static_cast<uint32_t>(variation));
  for (uint32_t field : kVariationFields) {
    if (!object->HasField(field)) continue;
    const int value = static_cast<int>(object->GetEnum(field));
    SysPrintMsg("IOIMV: %d vs. %d\n", value, variation);
    return value == variation;
  }
  return false;
}

bool MPUtilities::IsInCurrentMapVariation(const BSObject* object) {
  return object != nullptr && IsObjectInMapVariation(object->GetTrigger(), g_GameSettings.GetMapVariation());
}
