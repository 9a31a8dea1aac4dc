/*
 * Keeps a ring of messages under the scheduler mutex, where the next free slot is (first + used) %
 * capacity. Senders and receivers sleep on separate queues, and each side wakes the other after
 * changing the ring.
 */
#include "platform/os/OSMessage.h"

#include "platform/os/Scheduler.h"

using namespace kestrel::os;

namespace {

bool WaitForRoom(SchedulerLock& lock, OSMessageQueue* queue, int32_t flags) {
  // Tested again after every sleep, since all waiting senders wake and another may have taken the
  // slot.
  while (queue->used >= queue->capacity) {
    if (!(flags & OS_MESSAGE_BLOCK)) return false;
    SleepIn(lock, &queue->queueSend);
  }
  return true;
}

}  // namespace

void OSInitMessageQueue(OSMessageQueue* queue, OSMessage* messages, int32_t capacity) {
  *queue = {};
  queue->messages = messages;
  // With capacity 0 there is never room, so no send reaches the modulo by zero.
  queue->capacity = capacity > 0 ? capacity : 0;
}

bool OSSendMessage(OSMessageQueue* queue, OSMessage message, int32_t flags) {
  SchedulerLock lock(SchedulerMutex());
  if (!WaitForRoom(lock, queue, flags)) return false;
  queue->messages[(queue->first + queue->used) % queue->capacity] = message;
  ++queue->used;
  WakeAllIn(&queue->queueReceive);
  return true;
}

bool OSJamMessage(OSMessageQueue* queue, OSMessage message, int32_t flags) {
  SchedulerLock lock(SchedulerMutex());
  if (!WaitForRoom(lock, queue, flags)) return false;
  // Adding capacity first keeps the index from going negative: with capacity 4, first 0 becomes 3.
  queue->first = (queue->first + queue->capacity - 1) % queue->capacity;
  queue->messages[queue->first] = message;
  ++queue->used;
  WakeAllIn(&queue->queueReceive);
  return true;
}

bool OSReceiveMessage(OSMessageQueue* queue, OSMessage* message, int32_t flags) {
  SchedulerLock lock(SchedulerMutex());
  while (queue->used == 0) {
    if (!(flags & OS_MESSAGE_BLOCK)) return false;
    SleepIn(lock, &queue->queueReceive);
  }
  if (message) *message = queue->messages[queue->first];
  queue->first = (queue->first + 1) % queue->capacity;
  --queue->used;
  WakeAllIn(&queue->queueSend);
  return true;
}
