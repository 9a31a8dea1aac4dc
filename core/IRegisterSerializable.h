#pragma once
// The registry of restorable classes. Each class registers one static
// RegisterSerializable holding its dispatch table; the constructor only links it into
// an intrusive list (no allocation at static initialisation). The first lookup builds
// an index ordered by class hash (signed), in the registry's own storage.
//
// Two different classes whose names hash alike are both refused: which one a hash
// would pick depends on the order of static initialisation, so images naming it fail
// to restore with a message naming both classes. The same table registered twice is
// kept once.
//
// Registration happens before the program starts (or, in tests, before the first
// lookup); lookups may then run on any thread.

#include <atomic>
#include <cstdint>
#include <mutex>

#include "core/Serialize.h"

namespace Serialize {

class IRegisterSerializable {
 public:
  // Links a restorer into the program's registry under `name`.
  static void Register(const char* name, IRegisterSerializable* restorer);
  // Makes object an object of the class registered under hash in the program's
  // registry; its table, or null when no single class has that hash.
  static const SerializableTable* DoRestore(int32_t hash, Serializable* object);

  // Writes this class's table address into the object's first word and changes
  // nothing else.
  void Restore(Serializable* object) const;

  const char* Name() const { return m_name; }
  const SerializableTable* Table() const { return m_table; }

 protected:
  constexpr IRegisterSerializable(const char* name, const SerializableTable* table)
      : m_name(name), m_table(table) {}
  ~IRegisterSerializable() = default;

 private:
  friend class SerializableRegistry;
  const char* m_name;
  const SerializableTable* m_table;
  IRegisterSerializable* m_next = nullptr;
  bool m_linked = false;
};

// The restorer of one class, registered under the class's name.
class RegisterSerializable : public IRegisterSerializable {
 public:
  explicit RegisterSerializable(const SerializableTable& table);
  // Into another registry (tests).
  RegisterSerializable(const SerializableTable& table, SerializableRegistry& registry);
};

class SerializableRegistry {
 public:
  static constexpr int kMaxClasses = 1024;

  struct Lookup {
    const IRegisterSerializable* restorer;    // null: no class, or more than one
    const IRegisterSerializable* sharing[2];  // two classes that share the hash
  };

  constexpr SerializableRegistry() = default;
  SerializableRegistry(const SerializableRegistry&) = delete;
  SerializableRegistry& operator=(const SerializableRegistry&) = delete;

  // The program's registry.
  static SerializableRegistry& Program();

  // Links a restorer under `name`; a restorer already linked is left as it is. Not
  // to be called while another thread looks up.
  void Link(const char* name, IRegisterSerializable* restorer);
  Lookup Find(int32_t hash) const;

 private:
  struct Entry {
    int32_t hash;
    bool ambiguous;
    const IRegisterSerializable* restorer;
    const IRegisterSerializable* other;
  };
  void BuildIndex() const;

  IRegisterSerializable* m_head = nullptr;
  mutable std::atomic<bool> m_indexed{false};
  mutable std::mutex m_indexMutex;  // guards building the index
  mutable Entry m_index[kMaxClasses] = {};
  mutable int m_count = 0;
};

}  // namespace Serialize
