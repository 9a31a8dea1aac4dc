#pragma once
// File input and output shared by the kestrel-pack commands: each reads a readable
// source (and the files it names) and writes one built file.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kestrel::tools {

// Reads a whole file, bytes as they stand. False when it cannot be opened or read;
// prints nothing (the caller names the source line that asked for the file).
bool ReadFileBytes(const std::filesystem::path& path, std::vector<uint8_t>& data);

// Reads a command's text source whole. On failure prints
// "kestrel-pack COMMAND: cannot read PATH" to stderr and returns false.
bool ReadTextFile(const char* command, const char* path, std::string& text);

// Writes (replaces) the built file. On failure prints
// "kestrel-pack COMMAND: cannot write PATH" to stderr and returns false.
bool WriteBinaryFile(const char* command, const char* path, const std::vector<uint8_t>& bytes);

}  // namespace kestrel::tools
