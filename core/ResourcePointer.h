#pragma once
// Counted pointers of the animation runtime: pose tasks, bound clips, choreographers
// and skinned meshes count the pointers that hold them. A pointer holds one reference
// (AddRef); letting go calls Release, which destroys the resource when its count
// reaches 0 (through its virtual destructor, whose class operator delete returns it to
// its pool or heap). Assigning compares the targets first and does nothing when they
// are equal, else takes a reference on the new target, then drops the old one. Counts
// are plain integers: main thread only.

#include <cstdint>
#include <type_traits>
#include <utility>

namespace ORVO::Resource {

// The count of a counted class whose Release destroys it through its own (virtual)
// destructor: the class defines `void Release() { if (DropReference()) delete this; }`.
class Counted {
 public:
  void AddRef() { ++m_referenceCount; }
  // True when the count reached 0.
  bool DropReference() { return --m_referenceCount == 0; }
  int32_t GetReferenceCount() const { return m_referenceCount; }

 protected:
  Counted() = default;
  // A copy starts uncounted.
  Counted(const Counted&) {}
  Counted& operator=(const Counted&) { return *this; }
  ~Counted() = default;

 private:
  int32_t m_referenceCount = 0;
};

template <typename T>
class Pointer {
 public:
  Pointer() = default;
  Pointer(T* resource) { Reset(resource); }  // NOLINT: resources convert to pointers
  Pointer(const Pointer& other) { Reset(other.m_resource); }
  Pointer(Pointer&& other) noexcept : m_resource(std::exchange(other.m_resource, nullptr)) {}
  template <typename U>
    requires std::is_convertible_v<U*, T*>
  Pointer(const Pointer<U>& other) {  // NOLINT: a derived resource's pointer converts
    Reset(other.Get());
  }
  Pointer& operator=(const Pointer& other) {
    Reset(other.m_resource);
    return *this;
  }
  Pointer& operator=(Pointer&& other) noexcept {
    if (this != &other) {
      T* resource = std::exchange(other.m_resource, nullptr);
      Reset(nullptr);
      m_resource = resource;
    }
    return *this;
  }
  ~Pointer() { Reset(nullptr); }

  void Reset(T* resource) {
    if (resource == m_resource) return;
    if (resource != nullptr) resource->AddRef();
    T* old = std::exchange(m_resource, resource);
    if (old != nullptr) old->Release();
  }
  T* Get() const { return m_resource; }
  T* operator->() const { return m_resource; }
  T& operator*() const { return *m_resource; }
  explicit operator bool() const { return m_resource != nullptr; }
  bool operator==(const Pointer& other) const { return m_resource == other.m_resource; }

 private:
  T* m_resource = nullptr;
};

}  // namespace ORVO::Resource
