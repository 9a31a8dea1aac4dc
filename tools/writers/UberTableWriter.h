#pragma once
// Builds the alias table (audio.ubr) and the bus table (audio.bus) from a readable
// source. One directive a line, '#' starts a comment:
//
//   columns NAME[:TYPE] ...   the row layout, cells packed in order; a known column
//                             name (audio/UberColumns.h) has its own type, any other
//                             name needs :TYPE; the CRC-32 of the name identifies it
//   row VALUE ...             one value per column: an integer (decimal or 0x hex), a
//                             float for a type-6 column, or a name, written as its
//                             CRC-32; a bank-mask cell lists bank types ("31,28";
//                             "stream" for the stream archive)
//   slots N ...               alias table: the slot-offset table
//   usage TYPE ...            alias table: the bank-usage block, naming the bank types
//                             the level uses
//
// Alias rows are written sorted by key (the first type-7 column), rows of one key in
// source order; a bus table is written with kind 3.

#include <cstdint>
#include <string>
#include <vector>

namespace kestrel::tools {

enum class UberTableKind { kAlias, kBus };

bool BuildUberTable(const std::string& text, UberTableKind kind, std::vector<uint8_t>& image, std::string& error);

}  // namespace kestrel::tools
