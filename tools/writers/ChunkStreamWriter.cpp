/*
 * Packs chunks of raw bytes end to end into one byte vector, each behind a header of id and size.
 * ParseChunkSource turns a directive line into a data buffer and hands it to AppendChunk, which
 * holds the size limit and the byte layout. Output goes after whatever the stream already holds,
 * and chunks from earlier lines stay there when a later line fails.
 */
#include "tools/writers/ChunkStreamWriter.h"

#include "core/ChunkStream.h"
#include "platform/arena/ByteSwap.h"
#include "tools/writers/SourceText.h"

namespace kestrel::tools {

namespace {

// 16777215, the largest size a header may state; it counts the header's own 8 bytes, so data stops
// at 16777207.
constexpr size_t kLargestChunk = (16u << 20) - 1;

bool ParseId(const std::string& word, uint32_t& id) {
  long long value = 0;
  if (!ParseNumber(word, value) || value < 0 || value > 0xFFFFFFFFll) return false;
  id = uint32_t(value);
  return true;
}

}  // namespace

bool AppendChunk(std::vector<uint8_t>& stream, uint32_t id, const uint8_t* data, size_t size) {
  // Taking the header off the limit, not adding it to size, keeps a huge size from wrapping past
  // the test.
  if (size > kLargestChunk - kStreamChunkHeaderBytes) return false;
  const size_t at = stream.size();
  stream.resize(at + kStreamChunkHeaderBytes + size);
  StoreLE32(stream.data() + at, id);
  StoreLE32(stream.data() + at + 4, uint32_t(size + kStreamChunkHeaderBytes));
  for (size_t i = 0; i < size; ++i) stream[at + kStreamChunkHeaderBytes + i] = data[i];
  return true;
}

bool ParseChunkSource(const std::string& text, std::vector<uint8_t>& stream, std::string& error) {
  SourceLines lines(text);
  std::string word;
  std::istringstream in;
  while (lines.Next(word, in)) {
    std::string idWord;
    uint32_t id = 0;
    if (!(in >> idWord) || !ParseId(idWord, id)) return error = lines.Error("a chunk needs a 32-bit id"), false;
    std::vector<uint8_t> data;
    if (word == "chunk") {
      if (!ParseHexBytes(in, data)) return error = lines.Error("bad hex bytes"), false;
    } else if (word == "text") {
      std::string rest;
      std::getline(in, rest);
      // Drops just the space that separates the id from the words; with two spaces after the id,
      // the second is data.
      if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
      data.assign(rest.begin(), rest.end());
    } else if (word == "fill") {
      std::string countWord, byteWord;
      long long count = 0, byte = 0;
      if (!(in >> countWord >> byteWord) || !ParseNumber(countWord, count) || !ParseNumber(byteWord, byte) ||
          count < 0 || count > static_cast<long long>(kLargestChunk) || byte < 0 || byte > 255)
        return error = lines.Error("fill needs a count and a byte"), false;
      data.assign(size_t(count), uint8_t(byte));
    } else {
      return error = lines.Error("unknown directive " + word), false;
    }
    if (!AppendChunk(stream, id, data.data(), data.size()))
      return error = lines.Error("chunk reaches 16 MiB"), false;
  }
  return true;
}

}  // namespace kestrel::tools
