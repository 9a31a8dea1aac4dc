/*
 * Makes a scene node for a placed object of the current map variation, together with the
 * destructible prop it may name. The class callback creates or deletes the object, and the
 * constructor does all the building. The level start only moves the state from Inactive to Active.
 * CreateDestructibleModel is static and uses nothing but the trigger, so CommandPost calls it too.
 */
#include "script/areas/MPObject.h"

#include "objects/ObjectCreation.h"
#include "scene/CScene.h"
#include "script/match/MPUtilities.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/FlexPropDatabase.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/TriggerObject.h"

const LeanStateMachine::Transition MPObject::s_inactiveTransitions[] = {
    {ScriptMessage::kLevelStart, nullptr, &s_state_Active, nullptr},
    {},
};

const LeanStateMachine::State MPObject::s_state_Inactive{"Inactive", nullptr, nullptr, s_inactiveTransitions};
// Has no transitions, so no event leads out of it.
const LeanStateMachine::State MPObject::s_state_Active{"Active", nullptr, nullptr, nullptr};

void MPObject::InitClass() { static BSObjectClassInfo s_info(kClassId, &MPObjectConstructor, BSObject::kScriptObject); }

bool MPObject::MPObjectConstructor(BSObject* object, uint32_t, BSObjectCallbackMsg message, void*) {
  const bool create = message == BSOBJECT_CALLBACK_CREATE;
  // Still answers true, so a skipped object is not reported as a failure.
  if (create && !MPUtilities::IsInCurrentMapVariation(object)) return true;
  CreateOrDelete<MPObject>(object, create, s_state_Inactive, kClassId);
  return true;
}

MPObject* MPObject::Of(BSObject* object) { return LSMContextBase::Of<MPObject>(object, kClassId); }

SceneNode* MPObject::CreateDestructibleModel(TriggerObject* trigger) {
  if (trigger == nullptr) return nullptr;
  const char* model = trigger->GetProperty().GetString(kDestructibleModelField);
  // An absent and an empty model name both mean that no prop is wanted.
  if (model == nullptr || model[0] == '\0') return nullptr;
  return CreateObject(trigger, ObjectCreation::kDestructableClass, propertydata::GetBaseNameCRC(model));
}

MPObject::MPObject(BSObject* object) : LSMContextBase(object) {
  CreateDestructibleModel(GetTrigger());
  CScene::g_scene.Add(*this, nullptr);
}

MPObject::~MPObject() { EventReceivers::Remove(*this); }
