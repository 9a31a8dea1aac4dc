/*
 * Parses the source text line by line into columns, rows, slot offsets and usage words, then lays
 * them out as one binary image: header, column map, row cells, slots, usage block. A columns line
 * fixes each column's type, width and offset, and later rows are converted against that layout, so
 * columns have to come before rows. Cells, slots and usage words are stored big-endian. Nothing is
 * written to the image until the whole source has been accepted, so a failed build leaves the
 * caller's buffer as it was.
 */
#include "tools/writers/UberTableWriter.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <sstream>

#include "audio/UberColumns.h"
#include "audio/UberTable.h"
#include "core/CRC32.h"
#include "platform/arena/ByteSwap.h"

namespace kestrel::tools {

namespace {

struct UberWriterColumn {
  uint32_t crc = 0;
  uint32_t type = 0;
  uint32_t offset = 0;
  uint32_t bytes = 0;
};

// A row already encoded; key repeats the key column's cell as a host number so that rows can be
// sorted without decoding.
struct UberWriterRow {
  uint32_t key = 0;
  std::vector<uint8_t> cells;
};

// The width depends on which table's reader will load the cell. A type for which that reader gives
// no positive width takes 4 bytes.
uint32_t UberWriterCellBytes(UberTableKind kind, uint32_t type) {
  const Vantor::UberReader reader = kind == UberTableKind::kAlias ? Vantor::UberReader::kAlias : Vantor::UberReader::kBus;
  const int bytes = Vantor::UberCellBytes(reader, type);
  return bytes > 0 ? static_cast<uint32_t>(bytes) : 4u;
}

bool UberWriterColumnOf(const std::string& word, UberTableKind kind, UberWriterColumn& column, std::string& error) {
  const size_t colon = word.find(':');
  const std::string name = word.substr(0, colon);
  bool typed = false;
  if (colon != std::string::npos) {
    column.type = static_cast<uint32_t>(std::stoul(word.substr(colon + 1)));
    typed = true;
  }
  column.crc = ZQ::CRC32::CalcString(name.c_str());
  const auto* names = kind == UberTableKind::kAlias ? std::begin(Vantor::kAliasColumnNames) : std::begin(Vantor::kBusColumnNames);
  const auto* end = kind == UberTableKind::kAlias ? std::end(Vantor::kAliasColumnNames) : std::end(Vantor::kBusColumnNames);
  for (const auto* known = names; known != end; ++known) {
    if (name == known->name) {
      column.crc = known->crc;
      // A type written in the source wins over the known column's own; the table's type is used
      // only when the word has no colon.
      if (!typed) column.type = known->typeCode;
      typed = true;
    }
  }
  if (!typed) {
    error = "column " + name + " needs a type (NAME:TYPE)";
    return false;
  }
  column.bytes = UberWriterCellBytes(kind, column.type);
  return true;
}

// Accepts a word only when strtoll uses all of it, so "12" is a number while "12a" is left for the
// caller to treat otherwise.
bool UberWriterNumber(const std::string& word, int64_t& value) {
  char* end = nullptr;
  value = std::strtoll(word.c_str(), &end, 0);
  return end != word.c_str() && *end == '\0';
}

// Bank type N sets bit N - 1: "31,28" gives 0x40000000 | 0x08000000 = 0x48000000, and "stream",
// type 32, gives 0x80000000. One bad item clears ok for the whole list.
uint32_t UberWriterBankMask(const std::string& word, bool& ok) {
  uint32_t mask = 0;
  std::stringstream list(word);
  std::string item;
  ok = true;
  while (std::getline(list, item, ',')) {
    int64_t type = 0;
    if (item == "stream") type = 32;
    else if (!UberWriterNumber(item, type) || type < 1 || type > 32) ok = false;
    if (ok) mask |= 1u << (type - 1);
  }
  return mask;
}

bool UberWriterCell(const UberWriterColumn& column, const std::string& word, uint8_t* cell, std::string& error) {
  uint32_t bits = 0;
  int64_t number = 0;
  // The bank mask is recognised by its column's CRC before the type is looked at, since a list
  // such as "31,28" could otherwise be hashed as a name.
  if (column.crc == Vantor::kColumnBankMask) {
    bool ok = false;
    bits = UberWriterBankMask(word, ok);
    if (!ok) {
      error = "bank mask " + word + " is not a list of bank types 1 to 32";
      return false;
    }
  } else if (column.type == 6) {
    float f = std::strtof(word.c_str(), nullptr);
    std::memcpy(&bits, &f, 4);
  } else if (UberWriterNumber(word, number)) {
    bits = static_cast<uint32_t>(number);
  } else {
    bits = ZQ::CRC32::CalcString(word.c_str());
  }
  // Narrow cells keep only the low bits: -1 becomes 0xFF in one byte and 0xFFFF in two.
  if (column.bytes == 1) cell[0] = static_cast<uint8_t>(bits);
  else if (column.bytes == 2) StoreBE16(cell, static_cast<uint16_t>(bits));
  else StoreBE32(cell, bits);
  return true;
}

std::vector<std::string> UberWriterWords(const std::string& line) {
  std::vector<std::string> words;
  std::stringstream in(line.substr(0, line.find('#')));
  std::string word;
  while (in >> word) words.push_back(word);
  return words;
}

}  // namespace

bool BuildUberTable(const std::string& text, UberTableKind kind, std::vector<uint8_t>& image, std::string& error) {
  std::vector<UberWriterColumn> columns;
  std::vector<UberWriterRow> rows;
  std::vector<int16_t> slots;
  std::vector<uint32_t> usage;
  bool hasUsage = false;
  uint32_t rowSize = 0;
  int keyColumn = -1;
  std::stringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    const std::vector<std::string> words = UberWriterWords(line);
    if (words.empty()) continue;
    const std::string where = "line " + std::to_string(number) + ": ";
    if (words[0] == "columns") {
      for (size_t i = 1; i < words.size(); ++i) {
        UberWriterColumn column;
        if (!UberWriterColumnOf(words[i], kind, column, error)) {
          error = where + error;
          return false;
        }
        // Cells are packed without padding: widths 4, 1 and 2 give offsets 0, 4 and 5 and a row of
        // 7 bytes.
        column.offset = rowSize;
        rowSize += column.bytes;
        if (keyColumn < 0 && column.type == (kind == UberTableKind::kAlias ? 7u : 9u)) {
          keyColumn = static_cast<int>(columns.size());
        }
        columns.push_back(column);
      }
    } else if (words[0] == "row") {
      if (words.size() != columns.size() + 1) {
        error = where + "a row needs " + std::to_string(columns.size()) + " values";
        return false;
      }
      UberWriterRow row;
      row.cells.assign(rowSize, 0);
      for (size_t i = 0; i < columns.size(); ++i) {
        if (!UberWriterCell(columns[i], words[i + 1], row.cells.data() + columns[i].offset, error)) {
          error = where + error;
          return false;
        }
      }
      // Read back from the encoded cell, so a key given as a name sorts by its CRC.
      if (keyColumn >= 0) row.key = LoadBE32(row.cells.data() + columns[static_cast<size_t>(keyColumn)].offset);
      rows.push_back(std::move(row));
    } else if (words[0] == "slots" && kind == UberTableKind::kAlias) {
      for (size_t i = 1; i < words.size(); ++i) slots.push_back(static_cast<int16_t>(std::stoi(words[i], nullptr, 0)));
    } else if (words[0] == "usage" && kind == UberTableKind::kAlias) {
      hasUsage = true;
      // Each usage line starts the block afresh, whereas slots lines add up. Type 31 sets word 30
      // to 1; types outside 1 to 32 are passed over.
      usage.assign(Vantor::kBankUsageWords, 0);
      for (size_t i = 1; i < words.size(); ++i) {
        const int type = std::stoi(words[i]);
        if (type >= 1 && type <= 32) usage[static_cast<size_t>(type - 1)] = 1;
      }
    } else {
      error = where + "unknown directive " + words[0];
      return false;
    }
  }
  if (keyColumn < 0) {
    error = kind == UberTableKind::kAlias ? "no key column (type 7)" : "no key column (type 9)";
    return false;
  }
  if (kind == UberTableKind::kAlias) {
    std::stable_sort(rows.begin(), rows.end(), [](const UberWriterRow& a, const UberWriterRow& b) { return a.key < b.key; });
  }
  image.assign(sizeof(Vantor::UberFileHeader), 0);
  // This pointer is good only until the first insert below, which may move the vector's storage,
  // so the header fields are all set before then.
  auto* header = reinterpret_cast<Vantor::UberFileHeader*>(image.data());
  header->kind = kind == UberTableKind::kBus ? Vantor::kBusTableKind : 0u;
  header->usageBlockFlag = hasUsage ? 1u : 0u;
  header->columnCount = static_cast<uint32_t>(columns.size());
  header->rowCount = static_cast<uint32_t>(rows.size());
  header->rowSize = rowSize;
  header->slotOffsetCount = static_cast<uint32_t>(slots.size());
  for (const UberWriterColumn& column : columns) {
    Vantor::ColumnMap entry{};
    entry.crc = column.crc;
    entry.type = column.type;
    entry.offset = column.offset;
    const auto* bytes = reinterpret_cast<const uint8_t*>(&entry);
    image.insert(image.end(), bytes, bytes + sizeof(entry));
  }
  for (const UberWriterRow& row : rows) image.insert(image.end(), row.cells.begin(), row.cells.end());
  for (int16_t slot : slots) {
    uint8_t be[2];
    StoreBE16(be, static_cast<uint16_t>(slot));
    image.insert(image.end(), be, be + 2);
  }
  for (uint32_t word : usage) {
    uint8_t be[4];
    StoreBE32(be, word);
    image.insert(image.end(), be, be + 4);
  }
  return true;
}

}  // namespace kestrel::tools
