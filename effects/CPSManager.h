#pragma once
// The particle subsystem's front: registers the "ProcParticleType" and
// "MeshParticleType" record handlers at start-up, sorts and searches the definitions
// at level start, creates systems by definition id, keeps the particle clock and tears
// everything down between levels. Main thread only.

#include <cstdint>

#include "effects/IParticleSystem.h"

class CScreen;
class CParticleDef;
class ProcParticleTypeHandler;
class MeshParticleTypeHandler;

class CPSManager {
 public:
  // A definition whose particles live 16 seconds whatever its record says: the smoke a
  // detonation leaves.
  static constexpr uint32_t kLongSmokeId = 0x779D8026;

  // Once at boot: the handlers and the state-based random state.
  static void InitClass(CScreen* screen);
  // Level start, after the stream: sorts both definition tables by id.
  static void Startup();
  // Level restart: destroys every procedural and mesh system at once.
  static void Reset();
  // Level end: destroys the systems (the mesh ones before their definitions go)
  // and both definition tables.
  static void Shutdown();
  // Advances the particle clock by dt ticks (once a game frame).
  static void Update(float dt);
  // The particle clock: ticks summed since boot, never reset.
  static float GetCurrentTicks() { return s_currentTicks; }
  // A particle system of the definition id, added to the scene when asked; null for
  // id 0, an id no table holds, or a pool that refuses it.
  static IParticleSystem* Create(unsigned int id, bool addToScene);
  // The definition of the id: procedural table first, then mesh; null when none.
  static CParticleDef* FindDefinition(uint32_t id);

  static ProcParticleTypeHandler* GetProcHandler() { return s_procHandler; }
  static MeshParticleTypeHandler* GetMeshHandler() { return s_meshHandler; }
  // The generator state state-based systems emit from (one for all of them).
  static uint32_t GetStateBasedSeed() { return s_stateBasedSeed; }
  static void SetStateBasedSeed(uint32_t state) { s_stateBasedSeed = state; }
  // Whether interior weather systems are being made (the weather sets it around its
  // creations); the two weather definitions emit less indoors.
  static bool IsCreatingInteriorWeather() { return s_creatingInteriorWeather; }
  static void SetCreatingInteriorWeather(bool creating) { s_creatingInteriorWeather = creating; }

 private:
  static ProcParticleTypeHandler* s_procHandler;
  static MeshParticleTypeHandler* s_meshHandler;
  static float s_currentTicks;
  static uint32_t s_stateBasedSeed;
  static bool s_creatingInteriorWeather;
};
