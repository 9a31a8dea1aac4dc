#pragma once
// A list of at most N elements kept inside its owner: no allocation ever, so the
// per-frame code that builds short lists (way points, planning lists) never reaches
// a heap. Adding past the capacity is refused (push_back answers false, the list
// unchanged); callers that can meet a longer list say so and keep what fits. The
// elements are default-constructed and copied, as an array's are.

#include <cstddef>
#include <initializer_list>

template <typename T, std::size_t N>
class FixedList {
 public:
  static constexpr std::size_t kCapacity = N;

  FixedList() = default;
  // The leading elements, as many as fit.
  FixedList(std::initializer_list<T> items) {
    for (const T& item : items) {
      if (!push_back(item)) break;
    }
  }

  // False, the list unchanged, when it is full.
  bool push_back(const T& item) {
    if (m_size == N) return false;
    m_items[m_size++] = item;
    return true;
  }
  void pop_back() {
    if (m_size > 0) --m_size;
  }
  // Puts the item before element i (at the end for i past it); false, the list
  // unchanged, when it is full.
  bool insert(std::size_t i, const T& item) {
    if (m_size == N) return false;
    if (i > m_size) i = m_size;
    for (std::size_t j = m_size; j > i; --j) m_items[j] = m_items[j - 1];
    m_items[i] = item;
    ++m_size;
    return true;
  }
  // Removes element i, the later ones moving up; nothing for i past the end.
  void erase(std::size_t i) {
    if (i >= m_size) return;
    for (std::size_t j = i + 1; j < m_size; ++j) m_items[j - 1] = m_items[j];
    --m_size;
  }
  void clear() { m_size = 0; }

  std::size_t size() const { return m_size; }
  static constexpr std::size_t capacity() { return N; }
  bool empty() const { return m_size == 0; }
  bool full() const { return m_size == N; }

  T& operator[](std::size_t i) { return m_items[i]; }
  const T& operator[](std::size_t i) const { return m_items[i]; }
  T& front() { return m_items[0]; }
  const T& front() const { return m_items[0]; }
  T& back() { return m_items[m_size - 1]; }
  const T& back() const { return m_items[m_size - 1]; }

  T* begin() { return m_items; }
  T* end() { return m_items + m_size; }
  const T* begin() const { return m_items; }
  const T* end() const { return m_items + m_size; }

 private:
  T m_items[N] = {};
  std::size_t m_size = 0;
};
