/*
 * Turns particle records into start and stop actions and plays them at the sequence's actor. Both
 * hash the record's handle text the same way, and that id in the actor's registry links them: a
 * start registers its system there, a later stop looks it up, removes it and ends it. Neither
 * touches carryOn, so the sequence is not blocked.
 */
#include "script/sequences/GagParticleActions.h"

#include "core/CMatrix.h"
#include "core/CRC32.h"
#include "core/Print.h"
#include "effects/CPSManager.h"
#include "effects/ImpactParticleList.h"
#include "objects/IGagActor.h"
#include "scene/CScene.h"
#include "scriptobjects/FlexPropDatabase.h"
#include "scriptobjects/TriggerObject.h"

namespace {

using namespace GagParticleActionField;

// A record without handle text hashes as empty text, so a start and a stop that both lack it still
// meet under one id.
uint32_t HandleOf(const FlexProp& record) {
  const char* handle = record.GetString(kHandle);
  return ZQ::CRC32::CalcString(handle != nullptr ? handle : "");
}

}  // namespace

CScriptedGagAction* ActionCreateParticle::Create(TriggerObject& record) {
  const FlexProp& property = record.GetProperty();
  const uint32_t definition = propertydata::GetBaseNameCRC(property.GetString(kParticle));
  // The level's impact effects are sized by the particles their sequences start.
  ImpactParticleList::Instance()->AddLevelParticle(definition);
  return new ActionCreateParticle(definition, property.GetInt(kBone), HandleOf(property));
}

void ActionCreateParticle::StartGagAction(IGagActor& actor, bool&) {
  IParticleSystem* system = CPSManager::Create(m_definition, false);
  if (system == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "ActionCreateParticle: Could not create particle system %d",
                 static_cast<int>(m_definition));
    return;
  }
  // With a node the system hangs on it; without one it is placed once, by the actor's matrix, and
  // added to the scene directly.
  if (SceneNode* node = actor.GetSceneNode()) {
    if (m_bone != 0) {
      system->Attach(*node, InheritFromParent::All, static_cast<unsigned int>(m_bone));
    } else {
      system->Attach(*node, InheritFromParent::All, CMatrix(true));
    }
  } else {
    CMatrix matrix(true);
    actor.GetMatrix(matrix);
    system->SetTMLocalToWorld(matrix);
    CScene::g_scene.Add(*system, nullptr);
  }
  actor.RegisterParticle(m_handle, *system);
}

CScriptedGagAction* ActionStopParticle::Create(TriggerObject& record) {
  return new ActionStopParticle(HandleOf(record.GetProperty()));
}

void ActionStopParticle::StartGagAction(IGagActor& actor, bool&) {
  RegistryInstance* entry = actor.FindRegistered(RegistryInstance::kParticleSystem, m_handle);
  if (entry == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "ScriptedGagActions: ERROR - Attempting to remove non-existent particle system\n");
    return;
  }
  // The pointer is taken out before the entry leaves the registry; the entry is not read after
  // that.
  IParticleSystem* system = entry->GetParticleSystem();
  actor.RemoveRegistered(*entry);
  if (system != nullptr) system->Terminate();
}
