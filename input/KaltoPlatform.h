#pragma once
// The gesture library's way out: the platform object it is given at start-up, for
// memory and (for an adapter to implement) files. The library itself calls only Alloc
// and Free. Until Initialize replaces it the platform is the do-nothing one, whose
// Alloc gives null.

#include <cstdint>
#include <new>

namespace ZQ::Kalto {

class IPlatform {
 public:
  // How a file is opened (Kestrel's values).
  enum OpenMode : int32_t { kOpenRead = 0, kOpenWrite = 1, kOpenReadWrite = 2 };

  virtual void PlatformAssert(bool condition, const char* message) = 0;
  virtual void* Alloc(uint32_t count) = 0;
  virtual void Free(void* block) = 0;
  virtual int32_t fopen(const char* name, OpenMode mode) = 0;
  virtual int32_t fsize(int32_t handle) = 0;
  virtual int32_t fread(int32_t handle, void* buffer, uint32_t count) = 0;
  virtual int32_t fclose(int32_t handle) = 0;
  virtual int32_t fwrite(int32_t handle, const void* buffer, uint32_t count) = 0;

 protected:
  ~IPlatform() = default;
};

class EmptyPlatform final : public IPlatform {
 public:
  void PlatformAssert(bool, const char*) override {}
  void* Alloc(uint32_t) override { return nullptr; }
  void Free(void*) override {}
  int32_t fopen(const char*, OpenMode) override { return 0; }
  int32_t fsize(int32_t) override { return 0; }
  int32_t fread(int32_t, void*, uint32_t) override { return 0; }
  int32_t fclose(int32_t) override { return 0; }
  int32_t fwrite(int32_t, const void*, uint32_t) override { return 0; }
};

extern EmptyPlatform sDefaultPlatform;
extern IPlatform* sPlatform;

// An object of the library in platform memory (null when there is none).
template <typename T, typename... Args>
T* New(Args&&... args) {
  void* block = sPlatform->Alloc(sizeof(T));
  return block != nullptr ? new (block) T(static_cast<Args&&>(args)...) : nullptr;
}

// Destroys an object made with New and gives its memory back.
template <typename T>
void Delete(T* object) {
  if (object == nullptr) return;
  object->~T();
  sPlatform->Free(object);
}

}  // namespace ZQ::Kalto
