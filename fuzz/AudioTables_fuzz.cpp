// Arbitrary bytes as a level's alias table, and the same bytes as its bus table: the
// sound manager checks each (a copy of exactly the input's size); what it takes is
// searched, resolved into entries (which writes the run-time cells back into the
// copy) and activated as buses, all inside the image.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "audio/SoundEntryPool.h"
#include "audio/SoundMan.h"
#include "audio/UberTable.h"
#include "platform/arena/ByteSwap.h"

namespace {

constexpr size_t kMostInput = 256u << 10;

// The keys of the first rows of a table the manager took: what the game would ask for.
void ResolveSomeAliases(Vantor::SoundMan& manager) {
  const Vantor::UberTableView& table = manager.GetAliasTable();
  static Vantor::SoundEntryPool pool;
  int key = -1;
  for (int c = 0; c < table.columnCount && key < 0; ++c) {
    if (table.columns[c].type == 7u) key = c;
  }
  for (int row = 0; key >= 0 && row < table.rowCount && row < 8; ++row) {
    const uint32_t alias = kestrel::LoadBE32(Vantor::UberRow(table, row) + static_cast<uint32_t>(table.columns[key].offset));
    manager.GetSoundEntries(pool, alias);
  }
  pool.Clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMostInput) return 0;
  std::unique_ptr<uint8_t[]> alias(new uint8_t[size > 0 ? size : 1]);
  std::unique_ptr<uint8_t[]> bus(new uint8_t[size > 0 ? size : 1]);
  if (size > 0) {
    std::memcpy(alias.get(), data, size);
    std::memcpy(bus.get(), data, size);
  }
  Vantor::SoundMan& manager = *Vantor::SoundMan::Instance();
  manager.InitLevel(alias.get(), size, "fuzz.ubr", bus.get(), size, "fuzz.bus");
  ResolveSomeAliases(manager);
  if (size >= 4) {
    manager.ActivateBus(kestrel::LoadBE32(data));
    manager.ActivateBusImmediate(kestrel::LoadBE32(data + size - 4));
  }
  manager.RemoveLevelStreamFile();
  manager.LoadLevelUbr(nullptr, 0, "");
  return 0;
}
