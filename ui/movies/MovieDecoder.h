#pragma once
// The movie library's base: the system object every library allocation passes through,
// the movie file's chunks, the frame and codec interfaces, and the decoder that hands
// frame requests to the codec the first video chunk chose.
//
// A movie is a sequence of chunks with no file header: a four-character id, a
// little-endian 32-bit size counting the 8 header bytes, then the data. Ids are
// compared as the big-endian value of their four bytes.

#include <cstddef>
#include <cstdint>

namespace Movra {

constexpr uint32_t ChunkId(const char (&id)[5]) {
  return (static_cast<uint32_t>(static_cast<uint8_t>(id[0])) << 24) |
         (static_cast<uint32_t>(static_cast<uint8_t>(id[1])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(id[2])) << 8) | static_cast<uint8_t>(id[3]);
}

inline constexpr uint32_t kChunkVp6Header = ChunkId("MVhd");
inline constexpr uint32_t kChunkVp6Key = ChunkId("MV0K");
inline constexpr uint32_t kChunkVp6Inter = ChunkId("MV0F");
inline constexpr uint32_t kChunkMadKey = ChunkId("MADk");
inline constexpr uint32_t kChunkMadRef = ChunkId("MADm");
inline constexpr uint32_t kChunkMadPredicted = ChunkId("MADe");
inline constexpr uint32_t kChunkHeaderBytes = 8;
// Chunk sizes are always below 2^24.
inline constexpr uint32_t kChunkSizeLimit = 1u << 24;

// An n-byte (1 to 4) little-endian unsigned value.
inline uint32_t geti(const uint8_t* p, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}
inline uint32_t ChunkIdAt(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

// The allocation hooks every object and buffer of the library goes through; the movie
// player installs them. Blocks come back zero-filled.
struct Movra_SYSTEM {
  using AllocHook = void* (*)(const char* label, int32_t size, int32_t alignment, int32_t offset, int32_t flags);
  using FreeHook = int (*)(void* block);
  AllocHook alloc = nullptr;
  FreeHook free = nullptr;
  int32_t memClass = 0;
};
extern Movra_SYSTEM movra_sys;

void* Alloc(const char* label, size_t size, int32_t alignment = 0, int32_t offset = 0);
void Free(void* block);
// Constructs a T in a block of the library hooks (none when they fail).
template <typename T, typename... Args>
T* New(const char* label, Args&&... args) {
  void* block = Alloc(label, sizeof(T), alignof(T) > 16 ? static_cast<int32_t>(alignof(T)) : 0);
  return block != nullptr ? new (block) T(static_cast<Args&&>(args)...) : nullptr;
}
template <typename T>
void Delete(T* object) {
  if (object == nullptr) return;
  object->~T();
  Free(object);
}

// Says on the alert channel that the movie `source` is damaged and why; the movie ends
// there.
void ReportDamagedMovie(const char* source, const char* what);

// One video chunk handed to a codec: the raw chunk (its 8-byte header first) and the
// chunk's size field.
struct CHUNK {
  const uint8_t* start = nullptr;
  const uint8_t* data = nullptr;
  uint32_t size = 0;
};

// A decoded picture: three 8-bit planes Y, U, V, the chroma planes half size in both
// directions. Each plane's first byte is its top-left visible pixel.
struct FRAME {
  enum Kind : int32_t { KIND_MAD = 1, KIND_VP6 = 3 };
  int32_t kind = 0;
  int32_t width = 0;
  int32_t height = 0;
  const uint8_t* plane[3] = {};
  int32_t stride[3] = {};
  int32_t refCount = 0;
};

class DECODER;

class CODEC {
 public:
  static constexpr int kAccepted = 2;
  virtual ~CODEC() = default;
  // Binds the codec to the decoder; kAccepted when it takes the stream.
  virtual int Init(DECODER* decoder, CHUNK* chunk) = 0;
  // The frame for `frameNumber`, or none at the end of the stream.
  virtual FRAME* GetFrame(uint32_t frameNumber) = 0;
  // The codec's running count of chunks taken.
  virtual uint32_t GetCurrentFrameNumber() const = 0;
  virtual float GetFrameRate() const = 0;
  virtual void ReleaseFrame(FRAME* frame) = 0;
};

// What both codecs share: the decoder they are bound to, the running count of chunks
// taken, frames given back by reference count, and ending the movie on damaged data.
class CountingCodec : public CODEC {
 public:
  int Init(DECODER* decoder, CHUNK* chunk) override;
  uint32_t GetCurrentFrameNumber() const override { return m_chunkCounter; }
  void ReleaseFrame(FRAME* frame) override {
    if (frame != nullptr && frame->refCount > 0) --frame->refCount;
  }

 protected:
  // The decoder's next chunk, counted.
  CHUNK* NextChunk();
  // Says why the movie ends; every later frame request gives none.
  void Refuse(const char* what);

  DECODER* m_decoder = nullptr;
  uint32_t m_chunkCounter = 0;
  bool m_failed = false;
};

// The decoder's set-up: the streamer handed back to both chunk callbacks, and the frame
// pool parameter (a codec keeps this many plus one frames). `source` names the movie in
// messages about damaged data.
struct CODEC_IDATA {
  using GetChunkFn = void (*)(DECODER* decoder, void* streamer, CHUNK** chunk);
  using ReleaseChunkFn = void (*)(DECODER* decoder, void* streamer, CHUNK* chunk);
  void* streamer = nullptr;
  GetChunkFn getChunk = nullptr;
  ReleaseChunkFn releaseChunk = nullptr;
  uint32_t framePool = 2;
  const char* source = "";
};

class DECODER {
 public:
  explicit DECODER(const CODEC_IDATA& setup) : m_setup(setup) {}
  ~DECODER() { FreeChosenCodec(); }
  DECODER(const DECODER&) = delete;
  DECODER& operator=(const DECODER&) = delete;

  // The frame for `frameNumber`; the first call pulls the first video chunk, which
  // chooses the codec. None at the end, or when no codec was chosen.
  FRAME* GetFrame(uint32_t frameNumber);
  // The pending chunk when there is one, else the next pulled chunk; none at the end.
  CHUNK* GetChunk();
  void ReleaseChunk(CHUNK* chunk);
  int ChooseCodec(CODEC* codec, CHUNK* chunk);
  void FreeChosenCodec();
  bool HasCodec() const { return m_codec != nullptr; }
  uint32_t GetCurrentFrameNumber() const { return m_codec != nullptr ? m_codec->GetCurrentFrameNumber() : 0; }
  float GetFrameRate() const { return m_codec != nullptr ? m_codec->GetFrameRate() : 0.0f; }
  void ReleaseFrame(FRAME* frame) {
    if (m_codec != nullptr && frame != nullptr) m_codec->ReleaseFrame(frame);
  }
  uint32_t FramePool() const { return m_setup.framePool; }
  const char* Source() const { return m_setup.source; }

 private:
  CODEC_IDATA m_setup;
  CODEC* m_codec = nullptr;
  CHUNK* m_pending = nullptr;
};

}  // namespace Movra
