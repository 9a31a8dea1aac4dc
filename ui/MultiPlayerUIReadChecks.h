#pragma once
// Outside bytes handed to the multiplayer menus' data reader as the multiplayer
// handler's start hands it the file, and the tables it left checked: every table holds
// its count of records, every text ends within its field, and the tug-of-war list
// built from them fits its reply. Each call leaves nothing behind. The fuzz target's
// entry into the reader. Main thread.

#include <cstddef>

namespace mpui {

// Reads the XML as the data file; false when a table it left does not hold together.
bool ReadDataFileBytes(const char* xml, size_t size);

}  // namespace mpui
