#pragma once
// The container library's doubly-linked list. Its nodes (links and element together)
// come from an allocator that belongs to the list: a fixed-capacity one
// (static_allocator_list_base, sized with set_size) or a growing one
// (growing_allocator_list_base). The list is circular through a sentinel node:
// begin is the sentinel's next node, end is the sentinel itself.
//
//   orvo_std::list<Timer, orvo_std::static_allocator_list_base<Timer>> timers;
//   timers.set_size(64);
//   timers.push_back(timer);
//
// A list is owned by one thread. Lists cannot be copied or moved: nodes point at
// the sentinel inside the list object.

#include <cstdint>
#include <iterator>
#include <utility>

#include "core/OrvoStdAllocator.h"

namespace orvo_std {
namespace internal {

struct list_node_base {
  list_node_base* previous = nullptr;
  list_node_base* next = nullptr;
};

class list_base {
 public:
  // Receives a node that leaves the list, to destroy its element and free it.
  class node_operator {
   public:
    virtual void operator()(list_node_base* node) = 0;
    virtual ~node_operator() = default;
  };

  list_base() { reset(); }
  list_base(const list_base&) = delete;
  list_base& operator=(const list_base&) = delete;

  uint32_t size() const { return count_; }
  bool empty() const { return count_ == 0; }

 protected:
  // Links the node in front of position and counts it.
  void do_insert(list_node_base* position, list_node_base* node);
  // Unlinks the node, hands it to the operator and uncounts it. The sentinel is
  // never erased.
  void do_erase(node_operator& destroy, list_node_base* node);
  // Hands every node from first up to (not including) last to the operator. The
  // caller then resets the count and the sentinel.
  void do_clear(node_operator& destroy, list_node_base* first, list_node_base* last);
  // Empty: no count, the sentinel linked to itself.
  void reset();

  list_node_base* nil() { return &nil_; }
  const list_node_base* nil() const { return &nil_; }

 private:
  uint32_t count_ = 0;
  list_node_base nil_;
};

}  // namespace internal

template <typename T>
struct list_node : internal::list_node_base {
  template <typename... Args>
  explicit list_node(Args&&... args) : value(std::forward<Args>(args)...) {}
  T value;
};

// The node allocators a list can own. Either one's allocator is reached by the list
// through node_allocator().
template <typename T>
class static_allocator_list_base {
 public:
  using node_allocator_type = static_allocator<list_node<T>>;
  explicit static_allocator_list_base(uint32_t capacity = 0) : allocator_(capacity) {}
  // Sets the most elements the list can hold. Only while the list is empty: the
  // nodes' storage is replaced.
  bool set_size(uint32_t capacity) { return allocator_.set_size(capacity); }
  uint32_t capacity() const { return allocator_.capacity(); }

 protected:
  static_allocator<list_node<T>>& node_allocator() { return allocator_; }

 private:
  static_allocator<list_node<T>> allocator_;
};

template <typename T>
class growing_allocator_list_base {
 public:
  using node_allocator_type = growing_allocator<list_node<T>>;
  explicit growing_allocator_list_base(uint32_t nodesPerBlock = 8) : allocator_(nodesPerBlock) {}

 protected:
  growing_allocator<list_node<T>>& node_allocator() { return allocator_; }

 private:
  growing_allocator<list_node<T>> allocator_;
};

template <typename T, typename AllocatorBase = growing_allocator_list_base<T>>
class list : public AllocatorBase, public internal::list_base {
  using node_base = internal::list_node_base;
  using node = list_node<T>;

 public:
  template <typename Value, typename Node>
  class basic_iterator {
   public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = Value*;
    using reference = Value&;

    basic_iterator() = default;
    explicit basic_iterator(Node* at) : at_(at) {}
    template <typename OtherValue, typename OtherNode>
    // An iterator converts to a const_iterator.
    basic_iterator(const basic_iterator<OtherValue, OtherNode>& other)  // NOLINT
        : at_(other.at_) {}

    reference operator*() const { return static_cast<node*>(const_cast<node_base*>(at_))->value; }
    pointer operator->() const { return &**this; }
    basic_iterator& operator++() {
      at_ = at_->next;
      return *this;
    }
    basic_iterator operator++(int) {
      basic_iterator before = *this;
      at_ = at_->next;
      return before;
    }
    basic_iterator& operator--() {
      at_ = at_->previous;
      return *this;
    }
    basic_iterator operator--(int) {
      basic_iterator before = *this;
      at_ = at_->previous;
      return before;
    }
    template <typename OtherValue, typename OtherNode>
    bool operator==(const basic_iterator<OtherValue, OtherNode>& other) const {
      return at_ == other.at_;
    }

   private:
    template <typename, typename>
    friend class basic_iterator;
    friend class list;
    Node* at_ = nullptr;
  };
  using iterator = basic_iterator<T, node_base>;
  using const_iterator = basic_iterator<const T, const node_base>;

  template <typename... Args>
  explicit list(Args&&... allocatorArguments)
      : AllocatorBase(std::forward<Args>(allocatorArguments)...) {}
  ~list() { clear(); }

  iterator begin() { return iterator(nil()->next); }
  iterator end() { return iterator(nil()); }
  const_iterator begin() const { return const_iterator(nil()->next); }
  const_iterator end() const { return const_iterator(nil()); }

  // The list must not be empty.
  T& front() { return *begin(); }
  T& back() { return *--end(); }

  // Constructs an element in front of position. Returns it, or end() when no node
  // could be had (the allocator has printed why).
  template <typename... Args>
  iterator emplace(const_iterator position, Args&&... args) {
    node* created = this->node_allocator().construct(std::forward<Args>(args)...);
    if (created == nullptr) return end();
    do_insert(const_cast<node_base*>(position.at_), created);
    return iterator(created);
  }
  iterator insert(const_iterator position, const T& value) { return emplace(position, value); }
  // False when no node could be had.
  bool push_back(const T& value) { return emplace(end(), value) != end(); }
  bool push_front(const T& value) { return emplace(begin(), value) != end(); }

  // Destroys the element at position; returns the one after it. end() is left alone.
  iterator erase(const_iterator position) {
    node_base* at = const_cast<node_base*>(position.at_);
    if (at == nil()) return end();
    node_base* next = at->next;
    node_destroyer destroy(this->node_allocator());
    do_erase(destroy, at);
    return iterator(next);
  }
  void pop_front() { erase(begin()); }
  void pop_back() {
    if (!empty()) erase(--end());
  }

  void clear() {
    node_destroyer destroy(this->node_allocator());
    do_clear(destroy, nil()->next, nil());
    reset();
  }

 private:
  using allocator_type = typename AllocatorBase::node_allocator_type;

  class node_destroyer : public node_operator {
   public:
    explicit node_destroyer(allocator_type& allocator) : allocator_(allocator) {}
    void operator()(node_base* doomed) override { allocator_.destroy(static_cast<node*>(doomed)); }

   private:
    allocator_type& allocator_;
  };
};

}  // namespace orvo_std
