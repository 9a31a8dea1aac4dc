/*
 * Turns the image of a state file into a registered animation state. Load first looks the image up
 * by address; for a new one Restore checks and fixes up the records in place, then Init builds the
 * name index, the embedded bank and the motion-graph rows, and finally the substates are
 * registered as task factories. The State object keeps a pointer into the image instead of copying
 * it, so its getters read the restored records directly. The registries are shared by both Load
 * overloads, LoadedCount and UnloadAll. Restore has to succeed before Init or a getter follows a
 * pointer in the record.
 */
#include "anim/State.h"

#include <cstring>

#include "anim/RTRMotionGraph.h"
#include "anim/TaskFactory.h"
#include "anim/data/AnimationData.h"
#include "core/CRC32.h"
#include "core/IRegisterSerializable.h"
#include "core/Print.h"

namespace ORVO::Character {

namespace {

// The classes a state file's operation trees are made of.
Serialize::RegisterSerializable s_animationOperation{Serialize::TableFor<AnimationOperation>()};
Serialize::RegisterSerializable s_messageOperation{Serialize::TableFor<MessageOperation>()};
Serialize::RegisterSerializable s_compoundOperation{Serialize::TableFor<CompoundOperation>()};
Serialize::RegisterSerializable s_simpleOperand{Serialize::TableFor<SimpleOperand>()};
Serialize::RegisterSerializable s_weightedOperand{Serialize::TableFor<WeightedOperand>()};
Serialize::RegisterSerializable s_matrixBlendOperand{Serialize::TableFor<MatrixBlendOperand>()};
Serialize::RegisterSerializable s_sequenceOperator{Serialize::TableFor<SequenceOperator>()};
Serialize::RegisterSerializable s_randomOperator{Serialize::TableFor<RandomOperator>()};
Serialize::RegisterSerializable s_selectionOperator{Serialize::TableFor<SelectionOperator>()};
Serialize::RegisterSerializable s_matrixBlendOperator{Serialize::TableFor<MatrixBlendOperator>()};
Serialize::RegisterSerializable s_linearBlendOperator{Serialize::TableFor<LinearBlendOperator>()};
Serialize::RegisterSerializable s_linearBlendExOperator{Serialize::TableFor<LinearBlendExOperator>()};
Serialize::RegisterSerializable s_phaseMatchedOperator{Serialize::TableFor<PhaseMatchedLinearBlendOperator>()};

// The registries, host memory, made on first use.
struct Registries {
  // The counted pointers here keep the states alive; the two maps below hold plain pointers that
  // are valid only as long as this map has its entries.
  std::map<const void*, ORVO::Resource::Pointer<State>> byImage;
  std::map<const State*, std::string> names;
  // Two images with the same base name share a key here, so the one loaded last is found by name,
  // while both stay in byImage.
  std::map<uint32_t, State*> byId;
};
Registries* g_registries = nullptr;

Registries& Get() {
  if (g_registries == nullptr) g_registries = new Registries;
  return *g_registries;
}

constexpr uint32_t kBankAlignment = 16;

// Works only for an alignment that is a power of two: 20 with alignment 16 gives 35, masked down
// to 32. The 64-bit sum keeps a size near the 32-bit limit from wrapping to a small one.
uint64_t RoundUp(uint64_t value, uint32_t alignment) { return (value + alignment - 1) & ~uint64_t{alignment - 1}; }

bool NewOrOld(Serialize::In::Target target) {
  return target == Serialize::In::Target::New || target == Serialize::In::Target::Old;
}

}  // namespace

// ---- Substates

ORVO::Anim::Pose::TaskPointer Substate::AllocTask() {
  // A substate without an operation tree yields an empty task, so callers must test the result.
  Operation* root = operation.get();
  return root != nullptr ? root->CreateOperator() : ORVO::Anim::Pose::TaskPointer();
}

bool Substate::AnimationExists() const {
  const Operation* root = operation.get();
  return root != nullptr && root->AnimationExists();
}

// ---- Loading

std::string State::BaseName(const char* name) {
  std::string base(name != nullptr ? name : "");
  // The cut to 255 comes before the extension test, so a longer name has usually lost its
  // extension by then and the test looks at whatever the cut left.
  if (base.size() > 255) base.resize(255);
  // "chr/idle.sta" has 12 characters and a dot at index 8, so it becomes "chr/idle" and then
  // "idle" below. ".sta" alone is too short and stays whole.
  if (base.size() > 4 && base[base.size() - 4] == '.') base.resize(base.size() - 4);
  const size_t folder = base.find_last_of("/\\");
  if (folder != std::string::npos) base.erase(0, folder + 1);
  return base;
}

bool State::Restore(StateRecord* record, uint32_t size, const char* name) {
  // The size test must come first, since n itself lies inside the record.
  if (size < sizeof(StateRecord)) {
    PRINT_string(PRINT_CHANNEL_ALERT, "State file %s: %u bytes hold no state record\n", name, size);
    return false;
  }
  const uint32_t n = record->n;
  // Testing n against its maximum first keeps Bytes(n) from overflowing: at 1024 substates it is
  // 48 + 4096 = 4144 bytes.
  if (n > StateRecord::kMaxSubstates || StateRecord::Bytes(n) > size) {
    PRINT_string(PRINT_CHANNEL_ALERT, "State file %s: %u substates do not fit its %u bytes (at most %u)\n", name,
                 n, size, StateRecord::kMaxSubstates);
    return false;
  }
  Serialize::In in(record, size, name);
  in.start(record, StateRecord::Bytes(n));
  record->referenceCount = 0;
  record->typeWord = 0;
  record->bank = 0;
  record->substateIndex = 0;
  record->image = 0;
  // The region is claimed at its rounded size, so a bank of 100 bytes takes 112. Init later passes
  // on the unrounded size.
  if (record->bankSize != 0) {
    in.RestoreBlock(&record->bankData, RoundUp(record->bankSize, kBankAlignment), kBankAlignment);
  } else if (record->bankData) {
    in.Fail("an embedded bank without a size");
  }
  // The field still holds an offset at this point. The count at that offset decides the list's
  // size, so it is bounds-checked and read by hand before the list can be restored as a block.
  if (in && record->transitions) {
    const uint32_t offset = record->transitions.address();
    if (uint64_t{offset} + 4 > size) {
      in.Fail("its transition list lies outside the image");
    } else {
      const uint32_t k = *reinterpret_cast<const kestrel::be_u32*>(reinterpret_cast<uint8_t*>(record) + offset);
      if (k > StateRecord::kMaxTransitions) in.Fail("%u transitions (at most %u)", k, StateRecord::kMaxTransitions);
      // One count word plus k offsets: 3 transitions make 16 bytes. The entries are restored only
      // when the list is New, and they start one word in, after the count.
      if (in && in.RestoreBlock(&record->transitions, 4 + uint64_t{k} * 4, 4) == Serialize::In::Target::New) {
        auto* entries = reinterpret_cast<kestrel::ConsolePtr<TransitionRecord>*>(record->transitions.get() + 1);
        for (uint32_t i = 0; i < k && in; ++i) in.RestoreBlock(&entries[i], sizeof(TransitionRecord), 4);
      }
    }
  }
  // Each substate is followed by its operation tree and its name before the next one is visited;
  // this order must match the order of the records in the image.
  for (uint32_t i = 0; i < n && in; ++i) {
    kestrel::ConsolePtr<Substate>& field = record->Substates()[i];
    const Serialize::In::Target target = in.RestoreBlock(&field, sizeof(Substate), 4);
    if (!NewOrOld(target) && target != Serialize::In::Target::Null) break;
    // A Null entry stays in the table as a gap, which is why users of GetSubstate test for null.
    // An Old target is passed over, so its fields are not restored a second time.
    if (target != Serialize::In::Target::New) continue;
    Substate* substate = field.get();
    in >> substate->operation;
    if (in) in >> substate->name;
  }
  return !in.Failed();
}

void State::Init(uint32_t stateId, StateRecord* record, uint32_t, const char* name) {
  // Set before the loop below, because GetSubstateCount and GetSubstate read through it.
  m_record = record;
  m_id = stateId;
  if (record->bankSize != 0 && record->bankData) {
    m_bank = AnimationBank::Restore(record->bankData.get(), record->bankSize, name);
  }
  for (int i = 0; i < GetSubstateCount(); ++i) {
    const Substate* substate = GetSubstate(i);
    // Unnamed substates get no entry, and of two with the same name the later index replaces the
    // earlier.
    if (substate != nullptr && substate->name.c_str() != nullptr) m_substateIndex[substate->name.c_str()] = i;
  }
  if (record->transitions) PopulateTransitionTable(stateId);
}

// Needs a record with a transition list; Restore has already limited k to 256. Null rows are
// skipped.
void State::PopulateTransitionTable(uint32_t stateId) {
  const kestrel::be_u32* list = m_record->transitions.get();
  const uint32_t k = list[0];
  const auto* entries = reinterpret_cast<const kestrel::ConsolePtr<TransitionRecord>*>(list + 1);
  for (uint32_t i = 0; i < k; ++i) {
    const TransitionRecord* row = entries[i].get();
    if (row != nullptr) RTRMotionGraph::AddTransition(row->to, row->from, stateId, row->substateId);
  }
}

ORVO::Resource::Pointer<State> State::Load(void* image, uint32_t size, const char* name) {
  Registries& registries = Get();
  auto found = registries.byImage.find(image);
  // Returning here keeps Restore from running again on an image whose offsets it has already
  // replaced.
  if (found != registries.byImage.end()) return found->second;
  const char* label = name != nullptr ? name : "(unnamed state file)";
  auto* record = static_cast<StateRecord*>(image);
  // A refused image returns before anything is registered, so no registry refers to it.
  if (image == nullptr || !Restore(record, size, label)) return ORVO::Resource::Pointer<State>();
  ORVO::Resource::Pointer<State> state(new State);
  if (!state) return state;
  const std::string base = BaseName(name);
  const uint32_t stateId = ZQ::CRC32::CalcString(base.c_str());
  state->Init(stateId, record, size, label);
  registries.byImage[image] = state;
  // A state loaded without a name is reachable only through its image address.
  if (name != nullptr) {
    registries.names[state.Get()] = base;
    registries.byId[ZQ::CRC32::CalcIString(base.c_str())] = state.Get();
  }
  for (int i = 0; i < state->GetSubstateCount(); ++i) {
    Substate* substate = state->GetSubstate(i);
    if (substate == nullptr) continue;
    const char* substateName = substate->name.c_str();
    // The factory key is case-sensitive, unlike the byId key. All unnamed substates of a state
    // share id 0.
    const uint32_t substateId = substateName != nullptr ? ZQ::CRC32::CalcString(substateName) : 0;
    ORVO::Anim::Pose::TaskFactory::RegisterFactory(stateId, substateId, substate);
  }
  return state;
}

ORVO::Resource::Pointer<State> State::Load(const char* name) {
  // A lookup before the first load returns empty without creating the registries.
  if (g_registries == nullptr || name == nullptr) return ORVO::Resource::Pointer<State>();
  auto found = g_registries->byId.find(ZQ::CRC32::CalcIString(BaseName(name).c_str()));
  return found != g_registries->byId.end() ? ORVO::Resource::Pointer<State>(found->second)
                                           : ORVO::Resource::Pointer<State>();
}

void State::UnloadAll() {
  // Destroying byImage drops its references. The next load from an image starts with fresh
  // registries.
  delete g_registries;
  g_registries = nullptr;
}

size_t State::LoadedCount() { return g_registries != nullptr ? g_registries->byImage.size() : 0; }

Substate* State::GetSubstate(int index) const {
  if (m_record == nullptr || index < 0 || index >= GetSubstateCount()) return nullptr;
  return m_record->Substates()[index].get();
}

// The match is case-sensitive. A result of -1 can go straight to GetSubstate, which returns null
// for it.
int State::GetSubstateIndex(const char* name) const {
  if (name == nullptr || name[0] == '\0') return 0;
  auto found = m_substateIndex.find(name);
  if (found == m_substateIndex.end()) {
    PRINT_string(PRINT_CHANNEL_FILE, "Could not find substate: %s.\n", name);
    return -1;
  }
  return found->second;
}

}  // namespace ORVO::Character
