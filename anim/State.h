#pragma once
// Animation-graph states: the state files of the level resource stream. A state file
// describes one animation state of a character (idle, cover, a weapon state): named
// substates, each with an operation tree that builds the substate's pose task
// (anim/StateFileRecords.h), optionally an embedded clip bank, and rows for
// the motion graph (anim/RTRMotionGraph.h). Loading one registers each substate with
// the task factory (anim/TaskFactory.h) under (state id, substate id): the case-
// sensitive CRC-32 of the file's base name (the resource name without folder and
// without a three-character extension) and of the substate's name (0 for none).
//
// The image's records (anim/StateFileRecords.h) lie in the order the load visits
// them: the state record, the bank, the transition list and its records, then per
// substate its record, its operation tree (depth first) and its name. A file whose
// image breaks these rules is refused whole with a message naming it.
//
// A loaded State is a counted object beside its image (the image belongs to the
// resource system); three registries keep the loaded states: by image address
// (owning), by state and base name, and by the case-insensitive CRC-32 of the base
// name, all emptied by UnloadAll at level end. Main thread only.

#include <cstdint>
#include <map>
#include <string>

#include "anim/StateFileRecords.h"
#include "core/BigEndian.h"
#include "core/ClassAllocation.h"
#include "core/ResourcePointer.h"

namespace ORVO::Character {

struct AnimationBank;

class State : public ORVO::Resource::Counted {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  // Restores and registers the image of a state file (size bytes, resource name);
  // the state already loaded from that image; empty when the image is refused.
  static ORVO::Resource::Pointer<State> Load(void* image, uint32_t size, const char* name);
  // The loaded state of that name (folder and extension ignored, letter case too).
  static ORVO::Resource::Pointer<State> Load(const char* name);
  // Forgets every loaded state (level end); states still held elsewhere live on.
  static void UnloadAll();
  // The base name of a resource name: up to 255 characters, without a final
  // three-character extension (names longer than four characters) and without any
  // folder part ('/' or '\').
  static std::string BaseName(const char* name);
  // States registered (tests).
  static size_t LoadedCount();

  State() = default;
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  virtual ~State() = default;
  void Release() {
    if (DropReference()) delete this;
  }

  // The index of the named substate: 0 for a null or empty name, -1 (reported) when
  // absent.
  int GetSubstateIndex(const char* name) const;
  uint32_t GetId() const { return m_id; }
  int GetSubstateCount() const { return m_record != nullptr ? static_cast<int>(m_record->n) : 0; }
  Substate* GetSubstate(int index) const;
  const AnimationBank* GetBank() const { return m_bank; }

 private:
  // Restores the image's records; false, with a message, when it is refused.
  static bool Restore(StateRecord* record, uint32_t size, const char* name);
  // The load steps after the restore: index, embedded bank, motion-graph rows.
  void Init(uint32_t stateId, StateRecord* record, uint32_t size, const char* name);
  void PopulateTransitionTable(uint32_t stateId);

  StateRecord* m_record = nullptr;
  uint32_t m_id = 0;
  const AnimationBank* m_bank = nullptr;
  std::map<std::string, int> m_substateIndex;
};

}  // namespace ORVO::Character
