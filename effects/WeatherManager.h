#pragma once
// Weather (rain, snow) drawn with particle systems chosen per local player. Outdoors a
// player shows up to two systems attached to the player's avatar, so the weather
// follows the player; indoors weather shows only through placed weather nodes (a
// window, a hole in a roof), each with a position and up to two particle definitions.
// Weather triggers switch a player between exterior weather, interior weather and
// none. Every weather system is drawn only in its player's view. The manager is made
// per level, made again on restart, and keeps player 0's weather in checkpoints.
// Main thread only.

#include <cstdint>
#include <map>

#include "core/ClassAllocation.h"
#include "core/Matrix4.h"
#include "core/NameCrc.h"
#include "effects/CPSManager.h"
#include "effects/IParticleSystem.h"
#include "game/ICheckpointable.h"
#include "scene/ISubject.h"

class TriggerObject;

// The placed "WeatherNode" record's fields, also the exterior weather trigger's two
// particle definition names.
namespace WeatherNodeField {
constexpr uint32_t kDefinitionA = 0x2DC72F83;
constexpr uint32_t kDefinitionB = 0xB4CE7E39;
}  // namespace WeatherNodeField

struct WeatherNode {
  CMatrix matrix{true};
  uint32_t definitionA = 0;  // 0: none
  uint32_t definitionB = 0;
};

class WeatherState {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  enum Mode : int32_t { kNone = 0, kExterior = 1, kInterior = 2 };
  static constexpr int kSlots = 5;

  // The current system and the one before it, still finishing its particles.
  struct SystemLimiter {
    WeakPtr<IParticleSystem, 8> systems[2];
    int current = 1;
    IParticleSystem* Current() const { return systems[current].Get(); }
  };

  WeatherState() = default;
  ~WeatherState();
  WeatherState(const WeatherState&) = delete;
  WeatherState& operator=(const WeatherState&) = delete;

  // Stops the current systems of every slot with an id (their particles finish) and
  // sets every id to 0.
  void DeactivateParticleSystemsAndReset();

  Mode mode = kNone;
  uint32_t idA[kSlots] = {};
  uint32_t idB[kSlots] = {};
  SystemLimiter limiterA[kSlots];
  SystemLimiter limiterB[kSlots];
};

class WeatherManager : public ICheckpointable {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  static constexpr int kPlayers = 4;
  static constexpr uint32_t kRestoreHandlerId = NameCrc("WeatherManager");
  // Makes a particle system of a definition id, added to the scene; null when none is
  // made. The particle manager's Create unless a test program sets another.
  using SystemFactory = IParticleSystem* (*)(uint32_t definitionId);

  // Start-up: the checkpoint restore handler.
  static void InitClass();
  // Level start: the manager. Restart: a new one (weather and nodes dropped; placed
  // nodes are registered again as the trigger table is rebuilt). Level end: none.
  static void Startup();
  static void Reset();
  static void Shutdown();
  // Null outside a level.
  static WeatherManager* GetSingleton();
  static void SetSystemFactory(SystemFactory factory);

  WeatherManager() = default;
  ~WeatherManager() override = default;

  // Switches the player's outdoor weather to the two definitions (0: none).
  void SetExteriorWeather(int player, uint32_t idA, uint32_t idB);
  // Switches the player to the weather of up to five placed nodes (0 or an id of no
  // node: none there).
  void SetInteriorWeather(int player, uint32_t node0, uint32_t node1, uint32_t node2, uint32_t node3,
                          uint32_t node4);
  // True while interior systems are being made (the particle manager thins them); the
  // flag itself is the particle manager's, which reads it as it makes a system.
  bool IsCreatingInterior() const { return CPSManager::IsCreatingInteriorWeather(); }

  // A placed node; a node id already present keeps its first node.
  void AddNode(uint32_t id, const WeatherNode& node);
  const WeatherState& GetState(int player) const { return m_states[player]; }

  // Player 0's mode, definitions and the last interior request: 8 values of 32 bits.
  void SaveState() override;
  void RestoreState(const Command& command) override;

 private:
  WeatherState* StateOf(int player);
  void StopAll(WeatherState& state);
  // Makes a system of the definition in the limiter, attached to the player's avatar
  // (node == null) or placed at the node; the slot's id becomes the definition when
  // one is made.
  void MakeSystem(WeatherState::SystemLimiter& limiter, uint32_t& slotId, uint32_t definition, int player,
                  const WeatherNode* node);
  // Exterior slot 0 of one limiter: the current system stops and, for a new
  // definition, another is made.
  void ChangeExterior(WeatherState::SystemLimiter& limiter, uint32_t& slotId, uint32_t definition, int player);
  const WeatherNode* FindNode(uint32_t id) const;

  WeatherState m_states[kPlayers];
  std::map<uint32_t, WeatherNode> m_nodes;
  uint32_t m_lastInteriorRequest[WeatherState::kSlots] = {};
};

// The property-creation callback of placed "WeatherNode" objects.
void _HandleWeatherNodeProperty(TriggerObject* trigger);
