/*
 * Maps a pair of ids to a substate and asks that substate for a fresh task on each request.
 * Registration fills a two-level map that the lookups share through one search, and shutdown
 * empties it. The map holds plain pointers, so a substate must stay valid for as long as its pair
 * is registered.
 */
#include "anim/TaskFactory.h"

#include <map>

#include "anim/PlaybackTask.h"
#include "anim/PoolAllocator.h"
#include "anim/State.h"

namespace ORVO::Anim::Pose {

namespace {

// state id -> substate id -> substate; host memory, made on first registration.
std::map<uint32_t, std::map<uint32_t, ORVO::Character::Substate*>>* g_registry = nullptr;

// Searches with find, because indexing would insert empty entries for unknown ids. A pair
// registered with a null substate looks the same as a missing one.
ORVO::Character::Substate* Find(uint32_t stateId, uint32_t substateId) {
  if (g_registry == nullptr) return nullptr;
  auto state = g_registry->find(stateId);
  if (state == g_registry->end()) return nullptr;
  auto substate = state->second.find(substateId);
  return substate != state->second.end() ? substate->second : nullptr;
}

}  // namespace

void TaskFactory::InitClass() { ORVO::Character::PoolAllocator::ReserveAll(); }

void TaskFactory::Shutdown() {
  // Frees the map only, not the substates. The null pointer makes lookups fail until the next
  // registration builds a new map.
  delete g_registry;
  g_registry = nullptr;
}

bool TaskFactory::RegisterFactory(uint32_t stateId, uint32_t substateId, ORVO::Character::Substate* substate) {
  if (g_registry == nullptr) g_registry = new std::map<uint32_t, std::map<uint32_t, ORVO::Character::Substate*>>;
  (*g_registry)[stateId][substateId] = substate;
  return true;
}

TaskPointer TaskFactory::CreateTask(uint32_t stateId, uint32_t substateId) {
  ORVO::Character::Substate* substate = Find(stateId, substateId);
  return substate != nullptr ? substate->AllocTask() : TaskPointer();
}

TaskPointer TaskFactory::CreateClipTask(uint32_t clipId, uint32_t loopCount) {
  // Clip tasks bypass the registry, so they need no registered pair.
  return PlaybackTask::Create(clipId, loopCount, 0.0f, 0.0f);
}

bool TaskFactory::ControlExists(uint32_t stateId, uint32_t substateId) {
  return Find(stateId, substateId) != nullptr;
}

bool TaskFactory::AnimationExists(uint32_t stateId, uint32_t substateId) {
  const ORVO::Character::Substate* substate = Find(stateId, substateId);
  return substate != nullptr && substate->AnimationExists();
}

}  // namespace ORVO::Anim::Pose
