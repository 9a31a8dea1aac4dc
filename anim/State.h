#pragma once
// Animation-graph states: the state files of the level resource stream. A state file
// describes one animation state of a character (idle, cover, a weapon state): named
// substates, each with an operation tree that builds the substate's pose task
// (anim/Operation.h, anim/Operators.h), optionally an embedded clip bank, and rows for
// the motion graph (anim/RTRMotionGraph.h). Loading one registers each substate with
// the task factory (anim/TaskFactory.h) under (state id, substate id): the case-
// sensitive CRC-32 of the file's base name (the resource name without folder and
// without a three-character extension) and of the substate's name (0 for none).
//
// The image (big-endian, offsets from its start, restored in place, core/Serialize.h):
//   state record at 0, 0x30 + 4n bytes:
//     0 reference count, 4 type word, 8 reserved, 12 bank, 16 substate index,
//     20 image (the five cleared by the load), 24 embedded bank (offset), 28 bank
//     size (0: none), 32 transition list (offset, 0: none), 36 reserved, 40 n,
//     44 reserved, 48 n substate record offsets
//   embedded bank: a clip-bank image, 16-byte aligned, its region rounded to 16;
//   transition list: u32 k, k offsets of 16-byte records {from, to, substate id,
//     reserved};
//   substate record, 16 bytes: 0 reserved, 4 operation tree root, 8 name (offset),
//     12 name length.
// Records lie in the order the load visits them: the state record, the bank, the
// transition list and its records, then per substate its record, its operation tree
// (depth first) and its name. A file whose image breaks these rules is refused whole
// with a message naming it.
//
// A loaded State is a counted object beside its image (the image belongs to the
// resource system); three registries keep the loaded states: by image address
// (owning), by state and base name, and by the case-insensitive CRC-32 of the base
// name, all emptied by UnloadAll at level end. Main thread only.

#include <cstdint>
#include <map>
#include <string>

#include "anim/Operation.h"
#include "core/BigEndian.h"
#include "core/ClassAllocation.h"
#include "core/ResourcePointer.h"
#include "core/Serialize.h"

namespace ORVO::Character {

struct AnimationBank;

struct TransitionRecord {
  kestrel::be_u32 from;
  kestrel::be_u32 to;
  kestrel::be_u32 substateId;
  kestrel::be_u32 reserved;
};
static_assert(sizeof(TransitionRecord) == 16);

struct Substate {
  kestrel::be_u32 reserved;
  kestrel::ConsolePtr<Operation> operation;
  ::Serialize::string name;

  // A new task from the operation tree; empty without one.
  ORVO::Anim::Pose::TaskPointer AllocTask();
  bool AnimationExists() const;
};
static_assert(sizeof(Substate) == 16);

struct StateRecord {
  static constexpr uint32_t kMaxSubstates = 1024;
  static constexpr uint32_t kMaxTransitions = 256;
  kestrel::be_u32 referenceCount;
  kestrel::be_u32 typeWord;
  kestrel::be_u32 reserved0;
  kestrel::be_u32 bank;
  kestrel::be_u32 substateIndex;
  kestrel::be_u32 image;
  kestrel::ConsolePtr<uint8_t> bankData;
  kestrel::be_u32 bankSize;
  kestrel::ConsolePtr<kestrel::be_u32> transitions;
  kestrel::be_u32 reserved1;
  kestrel::be_u32 n;
  kestrel::be_u32 reserved2;

  static constexpr uint32_t Bytes(uint32_t substates) { return 0x30 + 4 * substates; }
  kestrel::ConsolePtr<Substate>* Substates() { return reinterpret_cast<kestrel::ConsolePtr<Substate>*>(this + 1); }
};
static_assert(sizeof(StateRecord) == 0x30);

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
