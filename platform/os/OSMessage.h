#pragma once
// Message queues: a ring of pointer-sized messages with waiting senders and
// receivers.

#include <cstdint>

#include "platform/os/OSThread.h"

using OSMessage = void*;

enum : int32_t { OS_MESSAGE_NOBLOCK = 0, OS_MESSAGE_BLOCK = 1 };

struct OSMessageQueue {
  OSThreadQueue queueSend;
  OSThreadQueue queueReceive;
  OSMessage* messages;
  int32_t capacity;
  int32_t first;
  int32_t used;
};

void OSInitMessageQueue(OSMessageQueue* queue, OSMessage* messages, int32_t capacity);
// Appends a message; a full queue waits with OS_MESSAGE_BLOCK, else returns false.
bool OSSendMessage(OSMessageQueue* queue, OSMessage message, int32_t flags);
// Puts a message at the front, to be received next.
bool OSJamMessage(OSMessageQueue* queue, OSMessage message, int32_t flags);
// Takes the first message (stored when `message` is not null); an empty queue
// waits with OS_MESSAGE_BLOCK, else returns false.
bool OSReceiveMessage(OSMessageQueue* queue, OSMessage* message, int32_t flags);
