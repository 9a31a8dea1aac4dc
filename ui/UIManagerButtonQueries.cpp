// The queries through which the controls movies read a control scheme's buttons: the
// action each button is bound to, and the label of each button's action.

#include <iterator>

#include "core/StringTable.h"
#include "input/ControlEvents.h"
#include "input/CControllerConfigProfile.h"
#include "input/CGameControllerDef.h"
#include "input/CInputManager.h"
#include "ui/CUIManager.h"
#include "ui/UIActionTable.h"
#include "ui/frontend/URLDecoder.h"
#include "ui/frontend/URLEncoder.h"

namespace {

constexpr int32_t kUiButtonReplyBytes = 1024;

// The buttons the movies ask about, in their order, as entries of the controller keys
// (input/ControlEvents.h): the sticks' axes, the d-pad, 1, B, 2, Z, A, C and minus;
// the pause key follows them.
constexpr int kUiButtonsToCheck[] = {2, 0, 3, 1, 12, 13, 10, 11, 4, 7, 5, 9, 6, 8, 14};
constexpr int kUiButtonCount = static_cast<int>(std::size(kUiButtonsToCheck)) + 1;

uint32_t UiButtonKey(int button) {
  return button < kUiButtonCount - 1 ? g_ControllerKeys[kUiButtonsToCheck[button]].keyId : kestrel::ui::kUiPauseKey;
}

// The action a key is bound to in the definition: the pause key stands for itself;
// no binding gives the "not used" action.
uint32_t UiBoundAction(const CGameControllerDef& definition, uint32_t key) {
  if (key == kestrel::ui::kUiPauseKey) return key;
  const uint32_t action = definition.GetKeyAction(key);
  return action != 0xFFFFFFFFu ? action : kestrel::ui::kUiActionNotUsed;
}

// The action's number in the action table; 0 when it is not there.
int32_t UiActionNumber(uint32_t action) {
  for (int32_t number = 1; number < kestrel::ui::kUiActionCount; ++number) {
    if (kestrel::ui::UiActionId(number) == action) return number;
  }
  return 0;
}

void UiAppendConfigName(URLEncoder& reply, const CGameControllerDef& definition) {
  reply.AppendNameValue("buttonConfigName",
                        System::StringTable::FindWithDefault(definition.nameId, "zzzControlerConfig"));
}

}  // namespace

URLEncoder CUIManager::LoadVarGetButtonActions(URLDecoder& query) {
  URLEncoder reply(kUiButtonReplyBytes);
  const CControllerConfigProfile* profile = CControllerConfigProfile::GetCustomProfile(query.Int(1));
  const CGameControllerDef* definition =
      profile != nullptr ? g_inputMgr.GetControllerDefinition(profile->GetControlScheme()) : nullptr;
  // No custom profile or no definition for its scheme: the variable has no value.
  if (definition == nullptr) {
    reply.AppendName("getButtonActions");
    return reply;
  }
  UiAppendConfigName(reply, *definition);
  reply.AppendName("getButtonActions");
  for (int button = 0; button < kUiButtonCount; ++button) {
    reply.AppendValue(UiActionNumber(UiBoundAction(*definition, UiButtonKey(button))));
  }
  return reply;
}

URLEncoder CUIManager::LoadVarButtonConfigTexts(URLDecoder& query) {
  URLEncoder reply(kUiButtonReplyBytes);
  const int32_t count = static_cast<int32_t>(g_inputMgr.GetDefinitionCount());
  int32_t index = query.HasItem(1) ? query.Int(1) - 1 : 0;
  if (index >= count) index = count - 1;
  if (index < 0) index = 0;
  const CGameControllerDef* definition = g_inputMgr.GetControllerDefinition(index);
  if (definition == nullptr) {
    reply.AppendName("buttonConfigText");
    return reply;
  }
  UiAppendConfigName(reply, *definition);
  if (CControllerConfigProfile* profile = CControllerConfigProfile::GetProfile(index)) {
    if (profile->GetCustomizableSlot() != -1) profile->Activate(0);
  }
  reply.AppendName("buttonConfigText");
  for (int button = 0; button < kUiButtonCount; ++button) {
    const uint32_t action = UiBoundAction(*definition, UiButtonKey(button));
    const char* text = System::StringTable::Find(action);
    reply.AppendValue(text != nullptr ? text : UIManagerStringTableLookup(action));
  }
  return reply;
}
