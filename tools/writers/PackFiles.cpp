#include "tools/writers/PackFiles.h"

#include <cstdio>
#include <fstream>

namespace kestrel::tools {

namespace {

// Appends the rest of the file. istream::read rather than a streambuf iterator: a read
// error (a folder given as the file) then sets badbit instead of throwing out of the
// iterator. False on such an error.
template <typename Bytes>
bool ReadRest(std::ifstream& file, Bytes& into) {
  char buffer[64 * 1024];
  while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
    into.insert(into.end(), buffer, buffer + file.gcount());
  }
  return !file.bad();
}

}  // namespace

bool ReadFileBytes(const std::filesystem::path& path, std::vector<uint8_t>& data) {
  data.clear();
  std::ifstream file(path, std::ios::binary);
  return file && ReadRest(file, data);
}

bool ReadTextFile(const char* command, const char* path, std::string& text) {
  text.clear();
  std::ifstream file(path, std::ios::binary);
  if (!file || !ReadRest(file, text)) {
    std::fprintf(stderr, "kestrel-pack %s: cannot read %s\n", command, path);
    return false;
  }
  return true;
}

bool WriteBinaryFile(const char* command, const char* path, const std::vector<uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes; a write refused then (a full disc) counts as well.
  file.close();
  if (!file) {
    std::fprintf(stderr, "kestrel-pack %s: cannot write %s\n", command, path);
    return false;
  }
  return true;
}

}  // namespace kestrel::tools
