#pragma once
// Element allocators of the container library: fixed-size elements handed out from
// storage taken with VOP_alloc (flags 0x400, the current allocation label).
//
// - static_allocator: one block of storage sized once with set_size; its users size
//   it for the most elements they will ever hold.
// - growing_allocator: adds blocks of elements as needed and gives every block back
//   when its last element is freed.
//
// A free element holds the link to the next free element in its first four bytes
// (a console address), so elements are at least 4 bytes. Elements are reused
// last-freed first. Not thread-safe: each allocator belongs to one owner.

#include <cstdint>
#include <new>
#include <utility>

namespace orvo_std {
namespace internal {

class allocator_base {
 public:
  allocator_base() = default;
  allocator_base(const allocator_base&) = delete;
  allocator_base& operator=(const allocator_base&) = delete;
  virtual ~allocator_base() = default;

  // An element's memory (not constructed, not cleared), or null when none can be had.
  virtual void* allocate() = 0;
  // Takes back an element that allocate handed out. Null is ignored.
  virtual void deallocate(void* element) = 0;
};

class static_allocator_base : public allocator_base {
 public:
  explicit static_allocator_base(uint32_t elementSize);
  ~static_allocator_base() override;

  // Drops the present storage (every element with it) and makes room for count
  // elements. False when the storage cannot be had; the allocator is then empty
  // with a capacity of 0.
  bool set_size(uint32_t count);

  // Null, with a message, when every element is in use: users must size the
  // allocator for the most elements they hold.
  void* allocate() override;
  // An address that is not an element of the storage is refused with a message.
  void deallocate(void* element) override;

  uint32_t used() const { return used_; }
  uint32_t capacity() const { return capacity_; }
  uint32_t element_size() const { return elementSize_; }
  const void* storage() const { return storage_; }

 protected:
  // Chains every element to the next in address order; the first becomes the head.
  void init_free_list();

 private:
  void release_storage();

  uint32_t used_ = 0;
  uint32_t capacity_ = 0;
  uint32_t elementSize_ = 4;
  uint8_t* storage_ = nullptr;
  uint32_t freeHead_ = 0;  // console address of the first free element; 0: none
  bool ownsStorage_ = true;
};

class growing_allocator_base : public allocator_base {
 public:
  // Bytes before the elements of every block; the first word links to the block
  // allocated before it.
  static constexpr uint32_t kBlockHeaderSize = 16;

  growing_allocator_base(uint32_t elementsPerBlock, uint32_t elementSize);
  ~growing_allocator_base() override;

  // Adds a block when every element is in use; null when that block cannot be had.
  void* allocate() override;
  // Freeing the last element in use gives every block back.
  void deallocate(void* element) override;

  enum free_option : int { free_all = 0, keep_first_block = 1 };
  // free_all gives every block back. keep_first_block keeps the block allocated
  // first, with all of its elements free, and gives the others back. Either way no
  // element is in use afterwards.
  void free_memory(int option);

  uint32_t used() const { return used_; }
  uint32_t total() const { return total_; }
  uint32_t elements_per_block() const { return elementsPerBlock_; }
  uint32_t element_size() const { return elementSize_; }
  uint32_t block_count() const;

 protected:
  bool allocate_block();

 private:
  uint8_t* first_element(uint32_t block) const;
  void chain_free_list(uint32_t block);

  uint32_t used_ = 0;
  uint32_t total_ = 0;
  uint32_t elementsPerBlock_ = 1;
  uint32_t elementSize_ = 4;
  uint32_t blockChain_ = 0;  // console address of the newest block; 0: none
  uint32_t freeHead_ = 0;
};

}  // namespace internal

// Typed faces of the allocators. construct gives a constructed element or null;
// destroy runs the destructor and gives the element back.
template <typename T>
class static_allocator : public internal::static_allocator_base {
  static_assert(alignof(T) <= 16,
                "elements are placed at their size's stride in 16-aligned storage");

 public:
  explicit static_allocator(uint32_t count = 0) : static_allocator_base(sizeof(T)) {
    if (count != 0) set_size(count);
  }
  template <typename... Args>
  T* construct(Args&&... args) {
    void* memory = allocate();
    return memory ? new (memory) T(std::forward<Args>(args)...) : nullptr;
  }
  void destroy(T* element) {
    if (element == nullptr) return;
    element->~T();
    deallocate(element);
  }
};

template <typename T>
class growing_allocator : public internal::growing_allocator_base {
  static_assert(alignof(T) <= 16,
                "elements are placed at their size's stride after a 16-byte header");

 public:
  explicit growing_allocator(uint32_t elementsPerBlock = 8)
      : growing_allocator_base(elementsPerBlock, sizeof(T)) {}
  template <typename... Args>
  T* construct(Args&&... args) {
    void* memory = allocate();
    return memory ? new (memory) T(std::forward<Args>(args)...) : nullptr;
  }
  void destroy(T* element) {
    if (element == nullptr) return;
    element->~T();
    deallocate(element);
  }
};

}  // namespace orvo_std
