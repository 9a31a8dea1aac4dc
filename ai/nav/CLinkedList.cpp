/*
 * Keeps the head, tail and count of an intrusive list in step as elements are linked in and out.
 * Work at either end takes constant time, while RemoveElement must walk from the head to find the
 * predecessor.
 */
#include "ai/nav/CLinkedList.h"

void CLinkedList::AddElementAtBeginning(CLinkedListElement* element) {
  if (m_head != nullptr) {
    element->m_next = m_head;
  } else {
    m_tail = element;
  }
  m_head = element;
  ++m_count;
}

// The element's own link is not written here, so it must arrive null or the list would run on past
// its tail.
void CLinkedList::AddElementAtEnd(CLinkedListElement* element) {
  if (m_tail != nullptr) {
    m_tail->m_next = element;
  } else {
    m_head = element;
  }
  m_tail = element;
  ++m_count;
}

void CLinkedList::RemoveFirstElement(CLinkedListElement* element) {
  // The first element is also the tail only when it is alone, so both ends empty.
  if (element == m_tail) {
    m_head = nullptr;
    m_tail = nullptr;
  } else {
    m_head = element->m_next;
  }
  element->m_next = nullptr;
  --m_count;
}

void CLinkedList::RemoveElementGivenPrevious(CLinkedListElement* element, CLinkedListElement* previous) {
  previous->m_next = element->m_next;
  if (element == m_tail) m_tail = previous;
  element->m_next = nullptr;
  --m_count;
}

void CLinkedList::RemoveElement(CLinkedListElement* element) {
  if (element == nullptr || m_head == nullptr) return;
  if (element == m_head) {
    RemoveFirstElement(element);
    return;
  }
  for (CLinkedListElement* previous = m_head; previous->m_next != nullptr; previous = previous->m_next) {
    if (previous->m_next == element) {
      RemoveElementGivenPrevious(element, previous);
      return;
    }
  }
}
