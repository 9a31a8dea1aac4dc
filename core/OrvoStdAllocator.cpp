/*
 * Hands out fixed-size elements from VOP_alloc storage by threading a free list through the free
 * elements themselves. Both allocators share the helpers: ChainElements links new storage, PopFree
 * takes the head, and PushFree puts an element back in front. Links are 32-bit console addresses
 * ending in 0, converted to host pointers at each use. The static allocator has elements only
 * after set_size succeeds; the growing one fetches a block when used_ reaches total_ and frees its
 * blocks when used_ falls back to 0.
 */
#include "core/OrvoStdAllocator.h"

#include <cstring>

#include "core/MemoryLibrary.h"
#include "core/Print.h"
#include "core/VOP.h"
#include "platform/arena/ConsoleAddress.h"

using kestrel::ToConsole;
using kestrel::ToHost;

namespace orvo_std::internal {
namespace {

// The link word of a free element or a block header: a console address in host
// byte order. Elements need not be 4-aligned (a 6-byte element size is allowed), so
// the word is copied rather than dereferenced.
uint32_t LoadLink(const void* at) {
  uint32_t link;
  std::memcpy(&link, at, sizeof link);
  return link;
}

void StoreLink(void* at, uint32_t link) { std::memcpy(at, &link, sizeof link); }

// Pops the head of a free list; the caller knows the list is not empty.
void* PopFree(uint32_t& freeHead) {
  void* element = ToHost(freeHead);
  // The link is read before the element is handed out, because the caller's data will overwrite
  // it.
  freeHead = LoadLink(element);
  return element;
}

void PushFree(uint32_t& freeHead, void* element) {
  StoreLink(element, freeHead);
  freeHead = ToConsole(element);
}

// Chains count elements of the given size starting at first in address order,
// the last one to tail.
void ChainElements(uint8_t* first, uint32_t count, uint32_t size, uint32_t tail) {
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t* element = first + static_cast<uint64_t>(i) * size;
    // With count 3, size 12 and tail 0, the elements at offsets 0, 12 and 24 link to offset 12,
    // offset 24 and 0.
    StoreLink(element, i + 1 < count ? ToConsole(element + size) : tail);
  }
}

// A byte count for VOP_alloc, or -1 when it does not fit in one request.
int32_t RequestSize(uint64_t bytes) { return bytes > INT32_MAX ? -1 : static_cast<int32_t>(bytes); }

}  // namespace

// ---- static_allocator_base ----

static_allocator_base::static_allocator_base(uint32_t elementSize)
    : elementSize_(elementSize < 4 ? 4 : elementSize) {}

static_allocator_base::~static_allocator_base() { release_storage(); }

// Runs no destructors, so elements still in use must be destroyed by their users beforehand.
void static_allocator_base::release_storage() {
  if (ownsStorage_ && storage_ != nullptr) VOP_free(storage_);
  storage_ = nullptr;
  freeHead_ = 0;
  used_ = 0;
}

bool static_allocator_base::set_size(uint32_t count) {
  release_storage();
  capacity_ = count;
  if (count == 0) return true;
  // Multiplying in 64 bits catches oversized requests: 0x10000 elements of 0x10000 bytes would
  // wrap to 0 in 32 bits, but here give -1 and no allocation.
  const int32_t bytes = RequestSize(static_cast<uint64_t>(count) * elementSize_);
  void* storage = bytes < 0 ? nullptr : VOP_alloc(nullptr, bytes, MEMFLAG_CLASS_ALIGN);
  if (storage == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "orvo_std::static_allocator: no storage for %u elements of %u bytes\n", count,
                 elementSize_);
    capacity_ = 0;
    return false;
  }
  storage_ = static_cast<uint8_t*>(storage);
  ownsStorage_ = true;
  init_free_list();
  return true;
}

void static_allocator_base::init_free_list() {
  freeHead_ = 0;
  if (storage_ == nullptr || capacity_ == 0) return;
  ChainElements(storage_, capacity_, elementSize_, 0);
  freeHead_ = ToConsole(storage_);
}

void* static_allocator_base::allocate() {
  if (freeHead_ == 0) {
    PRINT_string(PRINT_CHANNEL_ALERT, "orvo_std::static_allocator: all %u elements are in use\n",
                 capacity_);
    return nullptr;
  }
  ++used_;
  return PopFree(freeHead_);
}

void static_allocator_base::deallocate(void* element) {
  if (element == nullptr) return;
  const uintptr_t address = reinterpret_cast<uintptr_t>(element);
  const uintptr_t start = reinterpret_cast<uintptr_t>(storage_);
  const uint64_t offset = address - start;  // wraps high when below the storage
  // Only the start of an element passes: with 4 elements of 12 bytes, offset 24 is accepted, 30 is
  // off the stride and 48 is past the end.
  if (storage_ == nullptr || address < start ||
      offset >= static_cast<uint64_t>(capacity_) * elementSize_ || offset % elementSize_ != 0 ||
      used_ == 0) {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "orvo_std::static_allocator: %p is not an element in use; not freed\n", element);
    return;
  }
  PushFree(freeHead_, element);
  --used_;
}

// ---- growing_allocator_base ----

growing_allocator_base::growing_allocator_base(uint32_t elementsPerBlock, uint32_t elementSize)
    : elementsPerBlock_(elementsPerBlock == 0 ? 1 : elementsPerBlock),
      elementSize_(elementSize < 4 ? 4 : elementSize) {}

growing_allocator_base::~growing_allocator_base() { free_memory(free_all); }

uint8_t* growing_allocator_base::first_element(uint32_t block) const {
  return ToHost<uint8_t>(block) + kBlockHeaderSize;
}

void growing_allocator_base::chain_free_list(uint32_t block) {
  // The last new element links to the old head, so elements that were already free stay reachable.
  ChainElements(first_element(block), elementsPerBlock_, elementSize_, freeHead_);
  freeHead_ = ToConsole(first_element(block));
}

bool growing_allocator_base::allocate_block() {
  const int32_t bytes =
      RequestSize(static_cast<uint64_t>(elementsPerBlock_) * elementSize_ + kBlockHeaderSize);
  void* memory = bytes < 0 ? nullptr : VOP_alloc(nullptr, bytes, MEMFLAG_CLASS_ALIGN);
  if (memory == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "orvo_std::growing_allocator: no block for %u elements of %u bytes\n",
                 elementsPerBlock_, elementSize_);
    return false;
  }
  // Newest first: the block allocated first ends the chain with link 0, which is how free_memory
  // recognises it.
  StoreLink(memory, blockChain_);
  blockChain_ = ToConsole(memory);
  total_ += elementsPerBlock_;
  chain_free_list(blockChain_);
  return true;
}

void* growing_allocator_base::allocate() {
  // The two counts are equal just when no element is free. With 8 elements per block, the ninth
  // allocation adds a second block and total_ becomes 16.
  if (used_ == total_ && !allocate_block()) return nullptr;
  ++used_;
  return PopFree(freeHead_);
}

void growing_allocator_base::deallocate(void* element) {
  if (element == nullptr) return;
  if (used_ == 0) {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "orvo_std::growing_allocator: %p freed with no element in use; not freed\n",
                 element);
    return;
  }
  // The element must come from this allocator; its address is not compared with the blocks.
  PushFree(freeHead_, element);
  if (--used_ == 0) free_memory(free_all);
}

void growing_allocator_base::free_memory(int option) {
  uint32_t keep = 0;
  uint32_t block = blockChain_;
  while (block != 0) {
    // The link lies inside the block, so it is read before VOP_free takes the block.
    const uint32_t older = LoadLink(ToHost(block));
    if (option == keep_first_block && older == 0) {
      keep = block;  // the end of the chain: the block allocated first
    } else {
      VOP_free(ToHost(block));
    }
    block = older;
  }
  blockChain_ = keep;
  total_ = keep != 0 ? elementsPerBlock_ : 0;
  // The old list may run through freed blocks. It must be cleared before chain_free_list, which
  // appends whatever freeHead_ holds.
  freeHead_ = 0;
  used_ = 0;
  if (keep != 0) chain_free_list(keep);
}

uint32_t growing_allocator_base::block_count() const {
  uint32_t count = 0;
  for (uint32_t block = blockChain_; block != 0; block = LoadLink(ToHost(block))) ++count;
  return count;
}

}  // namespace orvo_std::internal
