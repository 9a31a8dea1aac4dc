#pragma once
// A singly linked intrusive list with head, tail and count; the list does not own its
// elements. Elements come unlinked (their next link empty) and leave unlinked. Main
// thread only.

#include <cstdint>

class CLinkedListElement {
 public:
  CLinkedListElement* GetNextElement() const { return m_next; }

 protected:
  void ClearLink() { m_next = nullptr; }

 private:
  friend class CLinkedList;
  CLinkedListElement* m_next = nullptr;
};

class CLinkedList {
 public:
  CLinkedListElement* GetHead() const { return m_head; }
  CLinkedListElement* GetTail() const { return m_tail; }
  uint32_t GetCount() const { return m_count; }

  void AddElementAtBeginning(CLinkedListElement* element);
  void AddElementAtEnd(CLinkedListElement* element);
  // An element not in the list leaves the list unchanged.
  void RemoveElement(CLinkedListElement* element);
  // The element is the head.
  void RemoveFirstElement(CLinkedListElement* element);
  // `previous` is the element before it.
  void RemoveElementGivenPrevious(CLinkedListElement* element, CLinkedListElement* previous);

 private:
  CLinkedListElement* m_head = nullptr;
  CLinkedListElement* m_tail = nullptr;
  uint32_t m_count = 0;
};
