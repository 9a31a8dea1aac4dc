// Arbitrary bytes as a level resource stream read by the archetype and smart-object
// record handlers, then every definition looked up and walked (states, transitions
// and their targets and statements, levels of detail, thresholds) and every archetype
// looked up: more records than announced, lists naming missing records, odd field
// sizes and wild labels must neither crash nor overrun, and only complete definitions
// are found.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "ai/agent/CArchetypeManager.h"
#include "fuzz/support/LevelStreamInput.h"
#include "vehicles/SmartObjectDefinition.h"
#include "vehicles/SmartObjectManager.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

uint32_t Walk(const SmartObject::Definition& definition) {
  uint32_t sink = definition.maxHitPoints;
  for (const SmartObject::State* state : definition.states) {
    Check(state != nullptr);
    for (const SmartObject::State::Transition* transition : state->transitions) {
      Check(transition != nullptr && transition->targetState != nullptr);
      sink += transition->targetState->id + static_cast<uint32_t>(transition->statements.size());
      // Statements kept when read name an action and fit its argument range.
      for (const SmartObject::Statement& statement : transition->statements) {
        Check(statement.GetAction() != nullptr && statement.GetArgumentCount() >= statement.GetMinArguments() &&
              statement.GetArgumentCount() <= statement.GetMaxArguments());
      }
    }
    Check(state->lodLevels.size() <= 3);
    for (const SmartObject::State::LOD* lod : state->lodLevels) {
      Check(lod != nullptr && lod->lodIndex >= 0 && lod->lodIndex <= 2);
      sink += lod->id;
    }
  }
  for (const SmartObject::HitPointThresholdEvent* threshold : definition.thresholds) sink += threshold->percentage;
  return sink;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (AI::Archetype::CArchetypeManager::InitClass(), SmartObject::Manager::InitClass(), true);
  (void)registered;
  if (size > (1u << 20)) return 0;
  const std::unique_ptr<uint8_t[]> stream = fuzzsupport::ReadAsLevelStream(data, size);

  SmartObject::DefinitionHandler& definitions = *SmartObject::Manager::GetDefinitionHandler();
  definitions.FinishLoading();
  volatile uint32_t sink = 0;
  for (int i = 0; i < definitions.GetCount(); ++i) {
    if (const SmartObject::Definition* definition = definitions.GetDefinition(definitions.At(i)->id)) {
      sink = sink + Walk(*definition);
    }
  }
  AI::Archetype::CArchetypeManager& archetypes = *AI::Archetype::CArchetypeManager::GetSingleton();
  if (const AI::Archetype::Record* record = archetypes.GetArchetype(0, nullptr)) sink = sink + record->archetypeId;
  definitions.DeleteDefinitions();
  AI::Archetype::CArchetypeManager::Shutdown();
  return 0;
}
