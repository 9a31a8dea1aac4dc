/*
 * Turns a loaded table image into a view of pointers into that same image, then reads, finds and
 * writes cells through it. All bounds checking happens once, in OpenUberTable: the cell readers
 * and the writer check no offsets themselves, so they rely on a view that opened successfully and
 * on an image that outlives it. The two readers decode the same type codes differently, so a table
 * must be read with the reader it was opened for.
 */
#include "audio/UberTable.h"

#include <cstring>

#include "platform/arena/ByteSwap.h"

namespace Vantor {

namespace {

bool UberTableFail(std::string& why, const std::string& text) {
  why = text;
  return false;
}

// Uses the columns and row size already stored in the view. Any column of the key type counts as
// the key, whatever its CRC.
bool CheckUberColumns(const UberTableView& view, UberReader reader, std::string& why) {
  bool hasKey = false;
  const uint32_t keyType = reader == UberReader::kAlias ? 7u : 9u;
  for (int i = 0; i < view.columnCount; ++i) {
    const ColumnMap& c = view.columns[i];
    const uint32_t type = c.type;
    // Summed in 64 bits: an offset of 0xFFFFFFFF plus 4 would wrap to 3 in 32 bits and pass. In a
    // 10-byte row a two-byte cell at 8 ends at 10 and fits; at 9 it is refused.
    const uint64_t end = static_cast<uint64_t>(static_cast<uint32_t>(c.offset)) +
                         static_cast<uint64_t>(UberCellBytes(reader, type));
    if (UberCellBytes(reader, type) > 0 && end > static_cast<uint64_t>(view.rowSize)) {
      return UberTableFail(why, "column " + std::to_string(i) + " has its cell at " +
                                    std::to_string(static_cast<uint32_t>(c.offset)) + ", past the row's " +
                                    std::to_string(view.rowSize) + " bytes");
    }
    if (type == keyType) hasKey = true;
  }
  if (!hasKey) return UberTableFail(why, "it has no key column");
  return true;
}

}  // namespace

bool OpenUberTable(uint8_t* image, size_t bytes, UberReader reader, UberTableView& view, std::string& why) {
  view = UberTableView{};
  if (image == nullptr || bytes < sizeof(UberFileHeader)) return UberTableFail(why, "it is shorter than its header");
  const auto* header = reinterpret_cast<const UberFileHeader*>(image);
  if (reader == UberReader::kBus && header->kind != kBusTableKind) {
    return UberTableFail(why, "its kind is " + std::to_string(static_cast<uint32_t>(header->kind)) + ", not 3");
  }
  const uint64_t columns = header->columnCount;
  const uint64_t rows = header->rowCount;
  const uint64_t rowSize = header->rowSize;
  const uint64_t slots = reader == UberReader::kAlias ? static_cast<uint64_t>(header->slotOffsetCount) : 0;
  if (reader == UberReader::kAlias && rows > static_cast<uint64_t>(kMostAliasRows)) {
    return UberTableFail(why, std::to_string(rows) + " rows are more than 8192");
  }
  // These caps keep the size sum below from overflowing 64 bits and let each count fit an int.
  if (rowSize > 0x10000 || columns > 0x10000 || rows > 0x1000000 || slots > 0x1000000) {
    return UberTableFail(why, "its counts are past its bytes");
  }
  const bool usage = reader == UberReader::kAlias && header->usageBlockFlag != 0;
  // For example, an alias table with 2 columns, 10 rows of 8 bytes, 3 slots and a usage block
  // needs 32 + 24 + 80 + 6 + 132 = 274 bytes. Surplus bytes are accepted.
  const uint64_t need = sizeof(UberFileHeader) + columns * sizeof(ColumnMap) + rows * rowSize + slots * 2 +
                        (usage ? kBankUsageWords * 4u : 0u);
  if (need > bytes) {
    return UberTableFail(why, "its counts need " + std::to_string(need) + " bytes, it has " + std::to_string(bytes));
  }
  view.image = image;
  view.columns = reinterpret_cast<const ColumnMap*>(image + sizeof(UberFileHeader));
  view.columnCount = static_cast<int>(columns);
  view.rows = image + sizeof(UberFileHeader) + columns * sizeof(ColumnMap);
  view.rowSize = static_cast<int>(rowSize);
  view.rowCount = static_cast<int>(rows);
  view.slotOffsets = view.rows + rows * rowSize;
  view.slotOffsetCount = static_cast<int>(slots);
  view.usageBlock = usage ? view.slotOffsets + slots * 2 : nullptr;
  // The view is emptied again on failure, so no caller keeps pointers to unchecked columns.
  if (!CheckUberColumns(view, reader, why)) {
    view = UberTableView{};
    return false;
  }
  return true;
}

// Single bytes come back unsigned, so 0xFF reads as 255 and a signed column is the caller's to
// convert. Type 6 returns the float's raw bits, not its value.
int32_t ReadAliasCell(const uint8_t* cell, uint32_t type, bool& read) {
  read = true;
  switch (type) {
    case 0: case 1: return cell[0];
    case 2: return static_cast<int16_t>(kestrel::LoadBE16(cell));
    case 4: case 5: case 6: case 7: case 8: return static_cast<int32_t>(kestrel::LoadBE32(cell));
    default: read = false; return 0;
  }
}

// Type 2 is unsigned here: bytes FF FE give 65534, where the alias reader gives -2.
int32_t ReadBusCell(const uint8_t* cell, uint32_t type, bool& read) {
  read = true;
  switch (type) {
    case 1: return cell[0];
    case 2: return kestrel::LoadBE16(cell);
    case 3: return static_cast<int16_t>(kestrel::LoadBE16(cell));
    case 4: case 7: case 8: case 9: return static_cast<int32_t>(kestrel::LoadBE32(cell));
    default: read = false; return 0;
  }
}

int FindUberColumn(const UberTableView& view, uint32_t crc, int typeCode) {
  for (int i = 0; i < view.columnCount; ++i) {
    if (view.columns[i].crc == crc && (typeCode < 0 || view.columns[i].type == static_cast<uint32_t>(typeCode))) {
      return i;
    }
  }
  return -1;
}

// The bytes are copied unswapped, so the value must already be in the file's big-endian order.
void WriteUberCell(uint8_t* cell, uint32_t type, const uint8_t* value, size_t bytes) {
  if (cell == nullptr || value == nullptr) return;
  const size_t width = type <= 1 ? 1 : type == 2 ? 2 : type >= 4 && type <= 8 ? 4 : 0;
  if (width != 0 && width == bytes) std::memcpy(cell, value, width);
}

}  // namespace Vantor
