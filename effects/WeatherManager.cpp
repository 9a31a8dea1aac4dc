/*
 * Switches each player's weather by stopping the particle systems that run and making new ones
 * through a replaceable factory. Placed node records are first gathered into a map under the CRC
 * of their names; an interior request looks its nodes up there, while an exterior request names
 * particle definitions directly. Both compare the request with the ids in the player's
 * WeatherState, so that repeating it does not restart weather already running. A checkpoint stores
 * the request rather than the systems, and restoring it goes through the same two setters.
 */
#include "effects/WeatherManager.h"

#include "core/CRC32.h"
#include "core/Print.h"
#include "effects/CPSManager.h"
#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "scene/CScene.h"
#include "scriptobjects/FlexPropDatabase.h"
#include "scriptobjects/PropertyCreationCallbackObject.h"
#include "scriptobjects/TriggerObject.h"

namespace {

WeatherManager* s_weather = nullptr;

IParticleSystem* CreateWithParticleManager(uint32_t definitionId) { return CPSManager::Create(definitionId, true); }

// Not null at any time, since SetSystemFactory puts the default back for null; MakeSystem
// therefore calls it unchecked.
WeatherManager::SystemFactory s_factory = &CreateWithParticleManager;

// Stops the limiter's current system (its particles finish) when the slot has an id.
void StopCurrent(WeatherState::SystemLimiter& limiter, uint32_t slotId) {
  // A slot's id returns to 0 when its system is stopped, though the limiter still refers to that
  // system while it finishes. The id therefore keeps it from being deactivated a second time.
  if (slotId == 0) return;
  if (IParticleSystem* system = limiter.Current()) system->DeActivate();
}

// There is one manager, so index 0, which SaveState writes into its command, is the only valid
// one.
ICheckpointable* FindWeather(int32_t index) { return index == 0 ? s_weather : nullptr; }

}  // namespace

// ---- Per-player state -------------------------------------------------------------

WeatherState::~WeatherState() { DeactivateParticleSystemsAndReset(); }

// Only the ids are cleared. The limiters keep their systems and their current entry, so the next
// MakeSystem uses the other entry and the stopped system can finish.
void WeatherState::DeactivateParticleSystemsAndReset() {
  for (int i = 0; i < kSlots; ++i) {
    StopCurrent(limiterA[i], idA[i]);
    StopCurrent(limiterB[i], idB[i]);
    idA[i] = idB[i] = 0;
  }
}

// ---- Class life cycle -------------------------------------------------------------

void WeatherManager::InitClass() { CheckpointMgr::RegisterRestoreHandler(kRestoreHandlerId, &FindWeather); }

void WeatherManager::Startup() {
  if (s_weather == nullptr) s_weather = new WeatherManager;
  if (s_weather == nullptr) PRINT_string(PRINT_CHANNEL_ALERT, "WeatherManager: no memory; the level has no weather\n");
}

// Startup keeps a manager that exists, so the old one must be deleted first. Its states'
// destructors stop the systems still running.
void WeatherManager::Reset() {
  Shutdown();
  Startup();
}

void WeatherManager::Shutdown() {
  delete s_weather;
  s_weather = nullptr;
}

WeatherManager* WeatherManager::GetSingleton() { return s_weather; }

void WeatherManager::SetSystemFactory(SystemFactory factory) {
  s_factory = factory != nullptr ? factory : &CreateWithParticleManager;
}

// ---- Weather changes --------------------------------------------------------------

WeatherState* WeatherManager::StateOf(int player) {
  if (player < 0 || player >= kPlayers) {
    PRINT_string(PRINT_CHANNEL_ALERT, "WeatherManager: player %d has no weather\n", player);
    return nullptr;
  }
  return &m_states[player];
}

void WeatherManager::StopAll(WeatherState& state) { state.DeactivateParticleSystemsAndReset(); }

void WeatherManager::MakeSystem(WeatherState::SystemLimiter& limiter, uint32_t& slotId, uint32_t definition,
                                int player, const WeatherNode* node) {
  if (definition == 0) return;
  // With current starting at 1, the first system goes into entry 0, the second into entry 1 and
  // the third into entry 0 again, where the first is terminated if it still exists.
  const int next = 1 - limiter.current;
  // The system replaced two changes ago goes at once; the one just replaced finishes.
  if (IParticleSystem* oldest = limiter.systems[next].Get()) oldest->Terminate();
  SceneNode* avatar = node == nullptr ? CScene::g_scene.GetAvatar(player) : nullptr;
  // Outdoor weather follows an avatar: a player without one gets none.
  IParticleSystem* system = node != nullptr || avatar != nullptr ? s_factory(definition) : nullptr;
  limiter.systems[next] = system;
  // The entry changes even when no system was made; Current() is then null and the slot's id stays
  // as the caller left it, 0.
  limiter.current = next;
  if (system == nullptr) return;
  if (node != nullptr)
    system->SetTMLocalToWorld(node->matrix);
  else
    system->Attach(*avatar, InheritFromParent::Position, CMatrix(true));
  system->RestrictToPlayerView(player);
  // Set only on success: after a failure the id differs from the definition, so the same request
  // tries again instead of being taken for running weather.
  slotId = definition;
}

void WeatherManager::ChangeExterior(WeatherState::SystemLimiter& limiter, uint32_t& slotId, uint32_t definition,
                                    int player) {
  if (definition == slotId) return;
  StopCurrent(limiter, slotId);
  slotId = 0;
  if (definition == 0) return;
  CPSManager::SetCreatingInteriorWeather(false);
  MakeSystem(limiter, slotId, definition, player, nullptr);
}

void WeatherManager::SetExteriorWeather(int player, uint32_t idA, uint32_t idB) {
  WeatherState* state = StateOf(player);
  if (state == nullptr) return;
  if (state->mode == WeatherState::kExterior && state->idA[0] == idA && state->idB[0] == idB) return;
  if (idA == 0 && idB == 0) {
    StopAll(*state);
    state->mode = WeatherState::kNone;
    return;
  }
  // Exterior weather shares slot 0 with the first interior node. Without clearing the ids here, an
  // interior definition equal to the new exterior one would make ChangeExterior return early and
  // leave the system at the node.
  if (state->mode == WeatherState::kInterior) StopAll(*state);
  ChangeExterior(state->limiterA[0], state->idA[0], idA, player);
  ChangeExterior(state->limiterB[0], state->idB[0], idB, player);
  state->mode = WeatherState::kExterior;
}

void WeatherManager::SetInteriorWeather(int player, uint32_t node0, uint32_t node1, uint32_t node2, uint32_t node3,
                                        uint32_t node4) {
  const uint32_t ids[WeatherState::kSlots] = {node0, node1, node2, node3, node4};
  const WeatherNode* nodes[WeatherState::kSlots];
  for (int i = 0; i < WeatherState::kSlots; ++i) {
    m_lastInteriorRequest[i] = ids[i];
    // The pointers stay valid through the call: map entries do not move, and nothing here adds or
    // removes nodes.
    nodes[i] = FindNode(ids[i]);
  }
  WeatherState* state = StateOf(player);
  if (state == nullptr) return;
  if (state->mode == WeatherState::kInterior) {
    bool same = true;
    for (int i = 0; i < WeatherState::kSlots; ++i) {
      // A missing node counts as definition 0, which matches the id of a slot without a system.
      const uint32_t wantA = nodes[i] != nullptr ? nodes[i]->definitionA : 0;
      const uint32_t wantB = nodes[i] != nullptr ? nodes[i]->definitionB : 0;
      same = same && state->idA[i] == wantA && state->idB[i] == wantB;
    }
    if (same) return;
  }
  StopAll(*state);
  bool requested = false;
  for (int i = 0; i < WeatherState::kSlots; ++i) {
    if (nodes[i] == nullptr) continue;
    if (nodes[i]->definitionA != 0) {
      // The particle manager reads this flag while it makes a system, so it must be set before the
      // factory runs.
      CPSManager::SetCreatingInteriorWeather(true);
      MakeSystem(state->limiterA[i], state->idA[i], nodes[i]->definitionA, player, nodes[i]);
      requested = true;
    }
    if (nodes[i]->definitionB != 0) {
      CPSManager::SetCreatingInteriorWeather(true);
      MakeSystem(state->limiterB[i], state->idB[i], nodes[i]->definitionB, player, nodes[i]);
      requested = true;
    }
  }
  CPSManager::SetCreatingInteriorWeather(false);
  // The mode follows what was asked for, not what was made: nodes without definitions, or no known
  // node at all, give kNone.
  state->mode = requested ? WeatherState::kInterior : WeatherState::kNone;
}

// ---- Weather nodes ----------------------------------------------------------------

void WeatherManager::AddNode(uint32_t id, const WeatherNode& node) { m_nodes.emplace(id, node); }

const WeatherNode* WeatherManager::FindNode(uint32_t id) const {
  if (id == 0) return nullptr;
  const auto found = m_nodes.find(id);
  return found != m_nodes.end() ? &found->second : nullptr;
}

void _HandleWeatherNodeProperty(TriggerObject* trigger) {
  WeatherManager* manager = WeatherManager::GetSingleton();
  if (trigger == nullptr || manager == nullptr) return;
  const FlexProp& record = trigger->GetProperty();
  WeatherNode node;
  trigger->GetMatrix(node.matrix);
  node.definitionA = propertydata::GetBaseNameCRC(record.GetString(WeatherNodeField::kDefinitionA));
  node.definitionB = propertydata::GetBaseNameCRC(record.GetString(WeatherNodeField::kDefinitionB));
  const char* name = trigger->GetName();
  // This CRC is the id by which SetInteriorWeather finds the node.
  manager->AddNode(ZQ::CRC32::CalcString(name != nullptr ? name : ""), node);
}

namespace {
PropertyCreationCallbackObject s_weatherNodeProperties("WeatherNode", _HandleWeatherNodeProperty);
}

// ---- Checkpoints ------------------------------------------------------------------

void WeatherManager::SaveState() {
  Command command{kRestoreHandlerId, 0};
  command.SerializeValue(g_GameSettings);
  WeatherState& state = m_states[0];
  // SerializeValue gets a plain int here, and RestoreState reads the mode back into one. The order
  // and the 32-bit widths must match in both functions.
  int mode = state.mode;
  g_GameSettings.SerializeValue(mode, 32);
  g_GameSettings.SerializeValue(state.idA[0], 32);
  g_GameSettings.SerializeValue(state.idB[0], 32);
  for (uint32_t& id : m_lastInteriorRequest) g_GameSettings.SerializeValue(id, 32);
}

void WeatherManager::RestoreState(const Command&) {
  int mode = 0;
  uint32_t idA = 0, idB = 0;
  g_GameSettings.SerializeValue(mode, 32);
  g_GameSettings.SerializeValue(idA, 32);
  g_GameSettings.SerializeValue(idB, 32);
  uint32_t request[WeatherState::kSlots] = {};
  // All eight values are read before the mode is looked at, so the stream ends at the same place
  // whichever branch follows.
  for (uint32_t& id : request) g_GameSettings.SerializeValue(id, 32);
  // Kept for exterior and no weather too, where SetInteriorWeather does not run, so that the next
  // save writes the same request.
  for (int i = 0; i < WeatherState::kSlots; ++i) m_lastInteriorRequest[i] = request[i];
  if (mode == WeatherState::kExterior) {
    SetExteriorWeather(0, idA, idB);
  } else if (mode == WeatherState::kInterior) {
    // The request holds node ids, so the placed nodes must be registered before this runs;
    // otherwise no node is found and the player ends with kNone.
    SetInteriorWeather(0, request[0], request[1], request[2], request[3], request[4]);
  } else {
    StopAll(m_states[0]);
    m_states[0].mode = WeatherState::kNone;
  }
}
