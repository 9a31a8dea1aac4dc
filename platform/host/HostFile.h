#pragma once
// Reading data files of the host: the disc's files, the built-in font file and the
// resume file. Opening never blocks: the file is opened without waiting (a FIFO with
// no writer, a device or a folder would otherwise stop the program) and anything
// that is not a regular file is refused.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kestrel::host {

// Opens `path` read-only; with `noFollow` a symbolic link as the last component is
// refused too. The descriptor is blocking again once the file is known to be a
// regular one. Returns it, with the file's size in *size, or -1 with what is wrong
// in *error.
int OpenRegularFile(const char* path, bool noFollow, uint64_t* size, std::string* error);

// Reads a whole regular file of at most maxSize bytes, refusing a larger one before
// reading it. False with what is wrong in *error.
bool ReadRegularFile(const char* path, bool noFollow, size_t maxSize, std::vector<uint8_t>* bytes,
                     std::string* error);

}  // namespace kestrel::host
