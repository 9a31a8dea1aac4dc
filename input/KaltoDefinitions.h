#pragma once
// Gesture definitions: a sequence is an ordered list of transition tests that must
// pass one after another (a transition with children is followed directly by all its
// descendants, depth first, and tests them itself); a machine definition (a
// configuration such as "MainProfile") lists the active sequences and the named
// callback each completed sequence fires, and carries a per-sample callback. Each kind
// has a manager keeping its definitions by name (the first 63 characters, case
// sensitive) in creation order; definitions live for the rest of the run. The factory
// makes every object of the library by its type. All in platform memory.

#include <cstdint>

#include "input/KaltoTransitions.h"
#include "input/KaltoTypes.h"

namespace ZQ::Kalto {

class Serializer;

// Copies a name into a 64-character field, cut to 63 characters.
void CopyName(char (&to)[64], const char* name);
// Names are equal on their first 63 characters.
bool SameName(const char* a, const char* b);

class Factory {
 public:
  using MakeFunction = void* (*)();
  struct Entry {
    int32_t type;
    const char* name;
    MakeFunction make;
  };

  static Factory* GetInstance();
  // Reserves 20 entries.
  void Init();
  // Appends an entry; nothing when the type is registered already.
  void Register(int32_t type, const char* name, MakeFunction make);
  const Entry* FindCallbackByType(int32_t type) const;
  // A new object of the type with its constructed defaults; null for -1, a type not
  // registered or one without a make function.
  static bool MakeObject(void*& out, int32_t type);
  // A new transition of a transition type (2 to 9); null for any other.
  static TransitionDefinition* MakeTransition(int32_t type);

 private:
  KaltoVector<Entry> m_entries;
};

class SequenceDefinition {
 public:
  SequenceDefinition() = default;
  // Destroys every transition of the list.
  ~SequenceDefinition();
  SequenceDefinition(const SequenceDefinition&) = delete;
  SequenceDefinition& operator=(const SequenceDefinition&) = delete;

  int32_t GetRunTimeType() const { return kTypeSequenceDefinition; }
  // The record: name, the transition count (children included), then each top-level
  // transition's type and record. Reading replaces the list.
  bool Serialize(Serializer& serializer);
  // Inserts before the transition at the index (the count appends); the sequence owns
  // it from then on. False for an index outside 0 to the count, or without memory.
  bool AddTransition(TransitionDefinition* transition, int32_t index);
  TransitionDefinition* GetTransition(int32_t index) const;
  int32_t GetTransitionCount() const { return static_cast<int32_t>(m_transitions.Size()); }
  const char* GetName() const { return m_name; }
  void SetName(const char* name) { CopyName(m_name, name); }

 private:
  void DestroyTransitions();

  char m_name[64] = {};
  KaltoVector<TransitionDefinition*> m_transitions;
};

class MachineDefinition {
 public:
  struct SequenceEntry {
    char sequenceName[64];
    char callbackName[64];
  };

  int32_t GetRunTimeType() const { return kTypeMachineDefinition; }
  // The record: name, the entry count, then each entry's sequence and callback names.
  bool Serialize(Serializer& serializer);
  // Appends an entry (names cut to 63 characters); false when no sequence has the
  // name, or when checking and no callback has the callback name.
  bool AddSequence(const char* sequenceName, const char* callbackName, bool checkCallback);
  // The next entry after `after` (-1: from the start) naming the sequence, or -1.
  int32_t FindNextSequenceByName(const char* name, int32_t after) const;
  void RegisterRealtimeCallback(Callback callback, void* userData) {
    m_realtimeCallback = callback;
    m_realtimeUserData = userData;
  }
  Callback GetRealtimeCallback() const { return m_realtimeCallback; }
  void* GetRealtimeUserData() const { return m_realtimeUserData; }
  const char* GetName() const { return m_name; }
  void SetName(const char* name) { CopyName(m_name, name); }
  int32_t GetEntryCount() const { return static_cast<int32_t>(m_entries.Size()); }
  const SequenceEntry& GetEntry(int32_t index) const { return m_entries[static_cast<uint32_t>(index)]; }

 private:
  char m_name[64] = {};
  KaltoVector<SequenceEntry> m_entries;
  Callback m_realtimeCallback = nullptr;
  void* m_realtimeUserData = nullptr;
};

// The definitions of one kind by name, in creation order.
template <typename Definition>
class DefinitionManager {
 public:
  // A new empty definition of that name; null when the name exists or memory runs out.
  Definition* New(const char* name);
  // Takes a definition made elsewhere (read from a record); false, with the
  // definition destroyed, when its name exists or memory runs out.
  bool Adopt(Definition* definition);
  Definition* FindByName(const char* name) const;
  Definition* GetDefinition(int32_t index) const;
  int32_t GetCount() const { return static_cast<int32_t>(m_definitions.Size()); }

 private:
  KaltoVector<Definition*> m_definitions;
};

class MachineDefinitionManager : public DefinitionManager<MachineDefinition> {
 public:
  static MachineDefinitionManager* GetInstance();
};

class SequenceDefinitionManager : public DefinitionManager<SequenceDefinition> {
 public:
  static SequenceDefinitionManager* GetInstance();
};

}  // namespace ZQ::Kalto
