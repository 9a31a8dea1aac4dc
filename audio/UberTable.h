#pragma once
// The alias and bus tables (audio.ubr, audio.bus): a 32-byte big-endian header, a
// column map of 12-byte descriptors, fixed-size rows and, in an alias table, the
// slot-offset table and the optional bank-usage block. The image stays where it was
// loaded: rows are read (and two alias cells written) in place. Main thread.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/BigEndian.h"

namespace Vantor {

struct UberFileHeader {
  kestrel::be_u32 unread0;
  kestrel::be_u32 unread1;
  kestrel::be_u32 kind;            // the bus reader accepts only kBusTableKind
  kestrel::be_u32 usageBlockFlag;  // alias table: the bank-usage block follows
  kestrel::be_u32 columnCount;
  kestrel::be_u32 rowCount;
  kestrel::be_u32 rowSize;
  kestrel::be_u32 slotOffsetCount;  // alias table only
};
static_assert(sizeof(UberFileHeader) == 32);

struct ColumnMap {
  kestrel::be_u32 crc;
  kestrel::be_u32 type;
  kestrel::be_u32 offset;  // of the cell inside a row
};
static_assert(sizeof(ColumnMap) == 12);

inline constexpr uint32_t kBusTableKind = 3;
inline constexpr int kBankUsageWords = 33;
inline constexpr int kMostAliasRows = 8192;

// A checked view of a loaded table.
struct UberTableView {
  uint8_t* image = nullptr;
  const ColumnMap* columns = nullptr;
  int columnCount = 0;
  uint8_t* rows = nullptr;
  int rowSize = 0;
  int rowCount = 0;
  const uint8_t* slotOffsets = nullptr;  // big-endian signed 16-bit entries
  int slotOffsetCount = 0;
  const uint8_t* usageBlock = nullptr;   // 33 big-endian words, or null
};

enum class UberReader { kAlias, kBus };

// Bytes a cell of a type code occupies for a reader (0: the reader ignores it).
constexpr int UberCellBytes(UberReader reader, uint32_t type) {
  switch (type) {
    case 0: return reader == UberReader::kAlias ? 1 : 0;
    case 1: return 1;
    case 2: return 2;
    case 3: return reader == UberReader::kBus ? 2 : 0;
    case 4: case 7: case 8: return 4;
    case 5: case 6: return reader == UberReader::kAlias ? 4 : 0;
    case 9: return reader == UberReader::kBus ? 4 : 0;
    default: return 0;
  }
}

// Checks `bytes` bytes of a table and fills the view: false with `why` saying what is
// wrong (counts, column offsets or cell sizes past the row or the file). An alias
// table must have a key column (type 7) and at most 8192 rows; a bus table must be of
// kind 3. The reasons name no file: callers add it.
bool OpenUberTable(uint8_t* image, size_t bytes, UberReader reader, UberTableView& view, std::string& why);

// Reads a cell by its column's type code as the reader does: `read` is false for a
// type the reader ignores.
int32_t ReadAliasCell(const uint8_t* cell, uint32_t type, bool& read);
int32_t ReadBusCell(const uint8_t* cell, uint32_t type, bool& read);

inline uint8_t* UberRow(const UberTableView& view, int row) {
  return view.rows + static_cast<size_t>(row) * static_cast<size_t>(view.rowSize);
}

// The first column of a CRC (and, when typeCode >= 0, of that type): its index, or -1.
int FindUberColumn(const UberTableView& view, uint32_t crc, int typeCode = -1);

// Writes the `bytes` of `value` into a cell whose column's type code holds that many:
// codes 0 and 1 one byte, 2 two, 4 to 8 four; a cell of another width (a table that
// gives the column another type) or another code is left as it is.
void WriteUberCell(uint8_t* cell, uint32_t type, const uint8_t* value, size_t bytes);

}  // namespace Vantor
