/*
 * Makes, stores and serializes the gesture definitions. The factory turns a type number into an
 * object, a sequence holds transitions, a machine definition pairs sequence names with callback
 * names, and a manager per kind owns the definitions under unique names. A sequence keeps its
 * transition trees as one flat list with each parent directly before its descendants, and its
 * serializing relies on that order. FactoryInitialize must run before objects can be made by type
 * number.
 */
#include "input/KaltoDefinitions.h"

#include <cstring>

#include "input/Kalto.h"
#include "input/KaltoCallbackManager.h"
#include "input/KaltoSerializer.h"

namespace ZQ::Kalto {
namespace {

// One less than the 64 bytes of a name, leaving room for the closing zero.
constexpr size_t kNameKept = 63;
constexpr uint32_t kFactoryEntries = 20;
Factory* s_factory = nullptr;
MachineDefinitionManager* s_machineDefinitions = nullptr;
SequenceDefinitionManager* s_sequenceDefinitions = nullptr;

template <typename T>
void* Make() {
  return New<T>();
}
template <typename T>
void* MakeTransitionOf() {
  // Converted to the base class while the real type is still known. MakeTransition casts the void
  // pointer back to TransitionDefinition, which is valid only if it was a pointer to that base
  // before.
  return static_cast<TransitionDefinition*>(New<T>());
}

// Destroys a transition read from a record together with the children it made.
void DeleteWithDescendants(TransitionDefinition* transition) {
  if (transition == nullptr) return;
  // Children go first, because they are reached through the parent.
  for (int32_t i = transition->GetNumberOfChildren() - 1; i >= 0; --i) {
    DeleteWithDescendants(transition->GetChild(i));
  }
  DeleteTransition(transition);
}

// Appends a transition and its descendants, depth first.
bool AppendWithDescendants(KaltoVector<TransitionDefinition*>& list, TransitionDefinition* transition) {
  if (!list.PushBack(transition)) return false;
  // A parent with two children, the first having a child of its own, is listed as parent, first
  // child, grandchild, second child.
  for (int32_t i = 0; i < transition->GetNumberOfChildren(); ++i) {
    if (!AppendWithDescendants(list, transition->GetChild(i))) return false;
  }
  return true;
}

}  // namespace

void CopyName(char (&to)[64], const char* name) {
  // Clearing the whole buffer ends the name with a zero even when 63 characters are copied, and
  // makes a null name empty.
  std::memset(to, 0, sizeof to);
  if (name != nullptr) std::strncpy(to, name, kNameKept);
}

bool SameName(const char* a, const char* b) {
  // Only the 63 kept characters count, so a 70-character name still matches its shortened stored
  // copy. Two null names are not the same.
  return a != nullptr && b != nullptr && std::strncmp(a, b, kNameKept) == 0;
}

// --- Factory

Factory* Factory::GetInstance() {
  if (s_factory == nullptr) {
    s_factory = New<Factory>();
    if (s_factory != nullptr) s_factory->Init();
  }
  return s_factory;
}

void Factory::Init() { m_entries.Reserve(kFactoryEntries); }

void Factory::Register(int32_t type, const char* name, MakeFunction make) {
  // The first registration of a type stays, so running FactoryInitialize again adds nothing.
  if (FindCallbackByType(type) != nullptr) return;
  m_entries.PushBack(Entry{type, name, make});
}

const Factory::Entry* Factory::FindCallbackByType(int32_t type) const {
  for (uint32_t i = 0; i < m_entries.Size(); ++i) {
    if (m_entries[i].type == type) return &m_entries[i];
  }
  return nullptr;
}

bool Factory::MakeObject(void*& out, int32_t type) {
  out = nullptr;
  const Factory* factory = GetInstance();
  // Readers start their type at -1, which is refused here without a search.
  const Entry* entry = factory != nullptr && type != -1 ? factory->FindCallbackByType(type) : nullptr;
  if (entry == nullptr || entry->make == nullptr) return false;
  out = entry->make();
  return out != nullptr;
}

TransitionDefinition* Factory::MakeTransition(int32_t type) {
  // Keeps out machine definitions and sequences: they are not transitions, and the cast below
  // would be wrong for them.
  if (type < kTypeMagnitudePeak || type >= kNumFactoryTypes) return nullptr;
  void* object = nullptr;
  return MakeObject(object, type) ? static_cast<TransitionDefinition*>(object) : nullptr;
}

void FactoryInitialize() {
  Factory* factory = Factory::GetInstance();
  if (factory == nullptr) return;
  // These type numbers are also the type words of written definitions, so renumbering a kind makes
  // existing data read as something else.
  factory->Register(kTypeMachineDefinition, "MachineDefinition", Make<MachineDefinition>);
  factory->Register(kTypeSequenceDefinition, "SequenceDefinition", Make<SequenceDefinition>);
  factory->Register(kTypeMagnitudePeak, "MagnitudePeak", MakeTransitionOf<MagnitudePeak>);
  factory->Register(kTypeMagnitudeThreshold, "MagnitudeThreshold", MakeTransitionOf<MagnitudeThreshold>);
  factory->Register(kTypeAccelerometerAtRest, "AccelerometerAtRest", MakeTransitionOf<AccelerometerAtRest>);
  factory->Register(kTypeAccelerometerOrientation, "AccelerometerOrientation",
                    MakeTransitionOf<AccelerometerOrientation>);
  factory->Register(kTypeAtRestResetDelay, "AtRestResetDelay", MakeTransitionOf<AtRestResetDelay>);
  factory->Register(kTypeDualDeviceTransition, "DualDeviceTransition", MakeTransitionOf<DualDeviceTransition>);
  factory->Register(kTypeAtRestSetCriteria, "AtRestSetCriteria", MakeTransitionOf<AtRestSetCriteria>);
  factory->Register(kTypeAccelerometerAtRestInPast, "AccelerometerAtRestInPast",
                    MakeTransitionOf<AccelerometerAtRestInPast>);
}

// --- SequenceDefinition

SequenceDefinition::~SequenceDefinition() { DestroyTransitions(); }

void SequenceDefinition::DestroyTransitions() {
  // Children are in the list too: each is destroyed once, by the list.
  while (m_transitions.Size() > 0) {
    TransitionDefinition* last = m_transitions[m_transitions.Size() - 1];
    // Taken off the list before it is destroyed, and from the end, so no other entry has to move.
    // As children have entries of their own, DeleteTransition must not be relied on to free them.
    m_transitions.Erase(m_transitions.Size() - 1);
    DeleteTransition(last);
  }
}

// Grows the list by one, shifts the tail up and puts the transition in the gap. Inserting at 1 in
// a list of three moves entry 2 to 3 and entry 1 to 2; an index equal to the count appends. Only
// the given transition is inserted, not its children.
bool SequenceDefinition::AddTransition(TransitionDefinition* transition, int32_t index) {
  if (transition == nullptr || index < 0 || index > GetTransitionCount()) return false;
  if (!m_transitions.PushBack(transition)) return false;
  for (int32_t i = GetTransitionCount() - 1; i > index; --i) {
    m_transitions[static_cast<uint32_t>(i)] = m_transitions[static_cast<uint32_t>(i - 1)];
  }
  m_transitions[static_cast<uint32_t>(index)] = transition;
  return m_transitions.Healthy();
}

TransitionDefinition* SequenceDefinition::GetTransition(int32_t index) const {
  if (index < 0 || index >= GetTransitionCount()) return nullptr;
  return m_transitions[static_cast<uint32_t>(index)];
}

bool SequenceDefinition::Serialize(Serializer& s) {
  int32_t count = GetTransitionCount();
  if (!s.Name(m_name) || !s.Int32(count)) return false;
  if (s.IsWriting()) {
    // The count covers descendants too, but a parent writes its own, so the loop steps over them.
    // For a parent with two children followed by a single transition, the count is 4 and the index
    // goes 0, 3, 4.
    for (int32_t i = 0; i < count;) {
      TransitionDefinition* transition = GetTransition(i);
      int32_t type = transition->GetRunTimeType();
      if (!s.Int32(type) || !transition->Serialize(s)) return false;
      i += 1 + transition->GetNumberOfTotalDescendants();
    }
    return true;
  }
  // Every transition's record takes at least its type word and a few bytes: a count
  // beyond what remains is a damaged record, refused before anything is made.
  if (count < 0 || static_cast<uint32_t>(count) > s.Remaining() / 5) return false;
  // The old transitions go only after the count has passed its check; the name has been replaced
  // by then.
  DestroyTransitions();
  // Counts listed transitions, not records read: a parent with two children moves it on by three.
  while (GetTransitionCount() < count) {
    int32_t type = -1;
    // On failure the transitions listed so far stay with the sequence and are destroyed with it.
    if (!s.Int32(type)) return false;
    TransitionDefinition* transition = Factory::MakeTransition(type);
    if (transition == nullptr) return false;
    // The middle test refuses a tree that would overrun the count: with a count of 4 and 2 listed,
    // a transition with two descendants would make 5.
    if (!transition->Serialize(s) || GetTransitionCount() + 1 + transition->GetNumberOfTotalDescendants() > count ||
        !AppendWithDescendants(m_transitions, transition)) {
      DeleteWithDescendants(transition);
      return false;
    }
  }
  return true;
}

// --- MachineDefinition

bool MachineDefinition::AddSequence(const char* sequenceName, const char* callbackName, bool checkCallback) {
  SequenceDefinitionManager* sequences = SequenceDefinitionManager::GetInstance();
  // The sequence must already be known to its manager, though the entry keeps only its name.
  if (sequences == nullptr || sequences->FindByName(sequenceName) == nullptr) return false;
  // Without this check a definition can be built before the game has registered its callbacks.
  if (checkCallback) {
    CallbackManager* callbacks = CallbackManager::GetInstance();
    if (callbacks == nullptr || callbacks->FindCallback(callbackName) < 0) return false;
  }
  SequenceEntry entry{};
  CopyName(entry.sequenceName, sequenceName);
  CopyName(entry.callbackName, callbackName);
  m_entries.PushBack(entry);
  return m_entries.Healthy();
}

int32_t MachineDefinition::FindNextSequenceByName(const char* name, int32_t after) const {
  if (name == nullptr) return -1;
  // Passing the last result back in walks through repeated entries: for a name at 0 and 2, the
  // calls with -1, 0 and 2 give 0, 2 and -1.
  for (int32_t i = after < 0 ? 0 : after + 1; i < GetEntryCount(); ++i) {
    if (std::strcmp(GetEntry(i).sequenceName, name) == 0) return i;
  }
  return -1;
}

bool MachineDefinition::Serialize(Serializer& s) {
  int32_t count = GetEntryCount();
  if (!s.Name(m_name) || !s.Int32(count)) return false;
  if (!s.IsWriting()) {
    // Each entry holds two names of at least a length word each.
    if (count < 0 || static_cast<uint32_t>(count) > s.Remaining() / 8) return false;
    while (m_entries.Size() > 0) m_entries.Erase(m_entries.Size() - 1);
    // Reserved only after the count has been checked against the bytes left, so a damaged count
    // cannot ask for a huge block. With 40 bytes left, at most 5 entries pass.
    if (!m_entries.Reserve(static_cast<uint32_t>(count))) return false;
  }
  for (int32_t i = 0; i < count; ++i) {
    // Name both reads and writes its argument, so writing works on a copy of the entry and reading
    // starts from an empty one.
    SequenceEntry entry = s.IsWriting() ? GetEntry(i) : SequenceEntry{};
    if (!s.Name(entry.sequenceName) || !s.Name(entry.callbackName)) return false;
    if (!s.IsWriting() && !m_entries.PushBack(entry)) return false;
  }
  return true;
}

// --- Managers

template <typename Definition>
Definition* DefinitionManager<Definition>::FindByName(const char* name) const {
  for (uint32_t i = 0; i < m_definitions.Size(); ++i) {
    // SameName is false for null, so a null name finds nothing.
    if (SameName(m_definitions[i]->GetName(), name)) return m_definitions[i];
  }
  return nullptr;
}

template <typename Definition>
Definition* DefinitionManager<Definition>::GetDefinition(int32_t index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return m_definitions[static_cast<uint32_t>(index)];
}

// Takes ownership from the moment of the call: a definition whose name is taken, or that the list
// has no room for, is deleted here. After a false result the caller must not use the pointer
// again.
template <typename Definition>
bool DefinitionManager<Definition>::Adopt(Definition* definition) {
  if (definition == nullptr) return false;
  if (FindByName(definition->GetName()) != nullptr || !m_definitions.PushBack(definition)) {
    Delete(definition);
    return false;
  }
  return true;
}

template <typename Definition>
Definition* DefinitionManager<Definition>::New(const char* name) {
  if (name == nullptr || FindByName(name) != nullptr) return nullptr;
  // The full qualification is needed because this member function's own name hides the library's
  // New.
  Definition* definition = ZQ::Kalto::New<Definition>();
  if (definition == nullptr) return nullptr;
  definition->SetName(name);
  // A refused definition has already been deleted by Adopt, so nothing is left to free here.
  return Adopt(definition) ? definition : nullptr;
}

// The member templates are defined in this source file, so other files can link only to the kinds
// instantiated here; a further kind needs its own line.
template class DefinitionManager<MachineDefinition>;
template class DefinitionManager<SequenceDefinition>;

MachineDefinitionManager* MachineDefinitionManager::GetInstance() {
  // When there is no memory the pointer stays null, so the next call tries again.
  if (s_machineDefinitions == nullptr) s_machineDefinitions = ZQ::Kalto::New<MachineDefinitionManager>();
  return s_machineDefinitions;
}

SequenceDefinitionManager* SequenceDefinitionManager::GetInstance() {
  if (s_sequenceDefinitions == nullptr) s_sequenceDefinitions = ZQ::Kalto::New<SequenceDefinitionManager>();
  return s_sequenceDefinitions;
}

}  // namespace ZQ::Kalto
