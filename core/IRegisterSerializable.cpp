/*
 * Maps a class hash to the restorer that writes that class's table into an object's dispatch word.
 * Restorers are pushed onto an intrusive list as they are constructed; the first Find turns that
 * list into a sorted array with one entry per hash, which later lookups binary-search. The
 * m_indexed flag joins the two halves: Link clears it, and Find rebuilds the array whenever it is
 * clear.
 */
#include "core/IRegisterSerializable.h"

#include <algorithm>

#include "core/Print.h"

namespace Serialize {

namespace {

// Constant-initialised, so static restorers in other source files can link into it whatever order
// their constructors run in.
constinit SerializableRegistry g_programRegistry;

}  // namespace

SerializableRegistry& SerializableRegistry::Program() { return g_programRegistry; }

void IRegisterSerializable::Register(const char* name, IRegisterSerializable* restorer) {
  g_programRegistry.Link(name, restorer);
}

// On a null return the object has not been touched.
const SerializableTable* IRegisterSerializable::DoRestore(int32_t hash, Serializable* object) {
  const SerializableRegistry::Lookup lookup = g_programRegistry.Find(hash);
  if (lookup.restorer == nullptr) return nullptr;
  lookup.restorer->Restore(object);
  return lookup.restorer->Table();
}

void IRegisterSerializable::Restore(Serializable* object) const { object->dispatch = m_table; }

RegisterSerializable::RegisterSerializable(const SerializableTable& table)
    : IRegisterSerializable(table.kind->name, &table) {
  Register(table.kind->name, this);
}

RegisterSerializable::RegisterSerializable(const SerializableTable& table,
                                           SerializableRegistry& registry)
    : IRegisterSerializable(table.kind->name, &table) {
  registry.Link(table.kind->name, this);
}

void SerializableRegistry::Link(const char* name, IRegisterSerializable* restorer) {
  // Runs at static initialisation: link only.
  if (restorer->m_linked) return;
  restorer->m_name = name;
  restorer->m_linked = true;
  restorer->m_next = m_head;
  m_head = restorer;
  m_indexed.store(false, std::memory_order_release);
}

void SerializableRegistry::BuildIndex() const {
  m_count = 0;
  for (const IRegisterSerializable* r = m_head; r != nullptr; r = r->m_next) {
    if (m_count == kMaxClasses) {
      // The list runs newest first, so the classes left out are the earliest registered.
      PRINT_string(PRINT_CHANNEL_ALERT,
                   "Serialize: more than %d restorable classes; \"%s\" is not registered\n",
                   kMaxClasses, r->m_name);
      continue;
    }
    m_index[m_count++] = Entry{ClassHash(r->m_name), false, r, nullptr};
  }
  // Ordered by hash as signed values; the list holds the last registration first, so
  // a stable sort keeps that order among equal hashes.
  std::stable_sort(m_index, m_index + m_count,
                   [](const Entry& a, const Entry& b) { return a.hash < b.hash; });
  int kept = 0;
  for (int i = 0; i < m_count; ++i) {
    Entry& last = m_index[kept > 0 ? kept - 1 : 0];
    // Compacts in place: kept never passes i, so no unread entry is overwritten. Hashes 5, 5, 9
    // with different tables for the 5s leave 5 (ambiguous) and 9, a count of 2.
    if (kept > 0 && last.hash == m_index[i].hash) {
      if (last.restorer->m_table != m_index[i].restorer->m_table && !last.ambiguous) {
        last.ambiguous = true;
        last.other = m_index[i].restorer;
        PRINT_string(PRINT_CHANNEL_ALERT,
                     "Serialize: classes \"%s\" and \"%s\" share the class hash 0x%08X; images "
                     "holding it are refused\n",
                     last.restorer->m_name, m_index[i].restorer->m_name,
                     static_cast<uint32_t>(last.hash));
      }
      continue;
    }
    m_index[kept++] = m_index[i];
  }
  m_count = kept;
}

SerializableRegistry::Lookup SerializableRegistry::Find(int32_t hash) const {
  if (!m_indexed.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> lock(m_indexMutex);
    // Another thread may have built the index while this one waited for the mutex.
    if (!m_indexed.load(std::memory_order_relaxed)) {
      BuildIndex();
      // Pairs with the acquire load above: a thread that sees true also sees the finished array
      // and count.
      m_indexed.store(true, std::memory_order_release);
    }
  }
  const Entry* begin = m_index;
  const Entry* end = m_index + m_count;
  const Entry* found = std::lower_bound(
      begin, end, hash, [](const Entry& entry, int32_t value) { return entry.hash < value; });
  // lower_bound stops at the first hash not below the wanted one, which may be a different hash.
  if (found == end || found->hash != hash) return Lookup{nullptr, {nullptr, nullptr}};
  if (found->ambiguous) return Lookup{nullptr, {found->restorer, found->other}};
  return Lookup{found->restorer, {nullptr, nullptr}};
}

}  // namespace Serialize
