#pragma once
// Storage for one object of the program whose life a start-up step and the exit chain
// decide: constructed in place when asked, destroyed when asked, never by static
// destruction (the memory library may be gone by then). Main thread only.

#include <new>
#include <utility>

template <class T>
class ProgramObject {
 public:
  constexpr ProgramObject() = default;
  ProgramObject(const ProgramObject&) = delete;
  ProgramObject& operator=(const ProgramObject&) = delete;

  // Builds the object unless it is built; the object either way.
  template <class... Args>
  T& Construct(Args&&... args) {
    if (m_object == nullptr) m_object = new (m_storage) T(std::forward<Args>(args)...);
    return *m_object;
  }
  void Destroy() {
    if (m_object == nullptr) return;
    m_object->~T();
    m_object = nullptr;
  }
  // The object; null while it is not built.
  T* Get() const { return m_object; }

 private:
  alignas(T) unsigned char m_storage[sizeof(T)] = {};
  T* m_object = nullptr;
};
