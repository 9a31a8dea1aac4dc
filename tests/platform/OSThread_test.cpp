/*
 * Exercises threads, thread queues, mutexes, message queues and the interrupt lock with real
 * concurrent threads. Most tests start a ThreadBox, let it reach a known point through an atomic
 * flag or a blocking call, check the shared state, then join it. The join has to come before the
 * box leaves scope, because the box holds both the thread object and its stack. Thread bodies are
 * lambdas without captures, so what they share with the test is static and is set up again at the
 * start of each run.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "platform/os/OSInterrupt.h"
#include "platform/os/OSMessage.h"
#include "platform/os/OSMutex.h"
#include "platform/os/OSThread.h"

namespace {

struct ThreadBox {
  OSThread thread;
  alignas(32) uint8_t stack[4096];
  bool Start(OSThreadEntry entry, void* argument, int32_t priority = 16) {
    // The stack is passed by its upper end, as it grows downwards. A new thread starts suspended,
    // and the resume must report 1, the suspend count before the call.
    return OSCreateThread(&thread, entry, argument, stack + sizeof stack, sizeof stack, priority,
                          0) &&
           OSResumeThread(&thread) == 1;
  }
};

}  // namespace

TEST(OSThread, RunsAndHandsBackItsResult) {
  ThreadBox box;
  ASSERT_TRUE(box.Start([](void* a) -> void* { return static_cast<int*>(a) + 1; }, nullptr));
  void* result = nullptr;
  ASSERT_TRUE(OSJoinThread(&box.thread, &result));
  EXPECT_EQ(result, static_cast<int*>(nullptr) + 1);
  EXPECT_TRUE(OSIsThreadTerminated(&box.thread));
}

TEST(OSThread, OutOfRangePriorityIsRefused) {
  ThreadBox box;
  EXPECT_FALSE(OSCreateThread(&box.thread, [](void*) -> void* { return nullptr; }, nullptr,
                              box.stack, 64, 32, 0));
}

TEST(OSThread, ExitThreadEndsWithItsResult) {
  ThreadBox box;
  // The body has no return statement, so the 7 seen by the join can only have come through
  // OSExitThread.
  ASSERT_TRUE(box.Start([](void*) -> void* { OSExitThread(reinterpret_cast<void*>(7)); }, nullptr));
  void* result = nullptr;
  OSJoinThread(&box.thread, &result);
  EXPECT_EQ(result, reinterpret_cast<void*>(7));
}

TEST(OSThread, WakeupTakesWaitersInPriorityOrder) {
  static OSThreadQueue queue;
  static OSMutex orderLock;
  static std::vector<int32_t> order;
  static std::atomic<int> waiting{0};
  OSInitThreadQueue(&queue);
  OSInitMutex(&orderLock);
  order.clear();
  waiting = 0;
  auto waiter = [](void*) -> void* {
    // Held from before the count until OSSleepThread has queued the thread and let the lock go.
    // Without it, the test could see waiting reach 3 while the last waiter was not yet in the
    // queue.
    bool enabled = OSDisableInterrupts();
    ++waiting;
    OSSleepThread(&queue);
    OSRestoreInterrupts(enabled);
    // The woken threads append to one vector, which is not safe to modify concurrently.
    OSLockMutex(&orderLock);
    order.push_back(OSGetThreadPriority(nullptr));
    OSUnlockMutex(&orderLock);
    return nullptr;
  };
  ThreadBox boxes[3];
  const int32_t priorities[3] = {20, 5, 12};
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(boxes[i].Start(waiter, nullptr, priorities[i]));
  while (waiting < 3) OSYieldThread();
  // Every waiter is in the queue once the interrupt lock is free again.
  bool enabled = OSDisableInterrupts();
  OSThread* first = queue.head;
  ASSERT_NE(first, nullptr);
  // Lower numbers come first: the threads were started as 20, 5, 12 but are linked as 5, 12, 20.
  EXPECT_EQ(first->priority, 5);
  EXPECT_EQ(first->link.next->priority, 12);
  EXPECT_EQ(queue.tail->priority, 20);
  OSRestoreInterrupts(enabled);
  OSWakeupThread(&queue);
  for (auto& box : boxes) OSJoinThread(&box.thread, nullptr);
  // Checks only that all three woke; the priority order was checked on the queue links above.
  EXPECT_EQ(order.size(), 3u);
}

TEST(OSThread, CancelStopsAWaitingThread) {
  static OSMessageQueue queue;
  static OSMessage slots[1];
  OSInitMessageQueue(&queue, slots, 1);
  ThreadBox box;
  ASSERT_TRUE(box.Start(
      [](void*) -> void* {
        OSReceiveMessage(&queue, nullptr, OS_MESSAGE_BLOCK);  // never sent
        return reinterpret_cast<void*>(1);
      },
      nullptr));
  OSCancelThread(&box.thread);
  // Preset to 99 so that the null below must have been stored by the join; a normal return would
  // have given 1.
  void* result = reinterpret_cast<void*>(99);
  ASSERT_TRUE(OSJoinThread(&box.thread, &result));
  EXPECT_EQ(result, nullptr);  // it never returned normally
}

TEST(OSMutex, IsRecursiveAndExcludesOtherThreads) {
  static OSMutex mutex;
  static std::atomic<int> triedLock{0};  // 1: try failed, 2: try succeeded
  static std::atomic<bool> gotLock{false};
  OSInitMutex(&mutex);
  triedLock = 0;
  gotLock = false;
  // Locked twice, so the first unlock leaves the count at 1 and the mutex still owned.
  OSLockMutex(&mutex);
  OSLockMutex(&mutex);
  EXPECT_EQ(mutex.count, 2);
  ThreadBox box;
  ASSERT_TRUE(box.Start(
      [](void*) -> void* {
        // The try is recorded before the blocking lock, so the test can wait for its outcome while
        // still holding the mutex.
        triedLock = OSTryLockMutex(&mutex) ? 2 : 1;
        OSLockMutex(&mutex);
        gotLock = true;
        OSUnlockMutex(&mutex);
        return nullptr;
      },
      nullptr));
  while (triedLock == 0) OSYieldThread();
  EXPECT_EQ(triedLock.load(), 1);
  OSUnlockMutex(&mutex);
  // Gives the other thread repeated chances to run, so a mutex freed one unlock too early would
  // show up in gotLock.
  for (int i = 0; i < 100; ++i) OSYieldThread();
  EXPECT_FALSE(gotLock);  // still held once
  OSUnlockMutex(&mutex);
  OSJoinThread(&box.thread, nullptr);
  EXPECT_TRUE(gotLock);
}

TEST(OSMessage, QueueKeepsOrderAndJamPutsFirst) {
  OSMessageQueue queue;
  OSMessage slots[3];
  OSInitMessageQueue(&queue, slots, 3);
  // Small integers travel as pointer values and are never dereferenced.
  auto message = [](uintptr_t v) { return reinterpret_cast<OSMessage>(v); };
  EXPECT_TRUE(OSSendMessage(&queue, message(1), OS_MESSAGE_NOBLOCK));
  EXPECT_TRUE(OSSendMessage(&queue, message(2), OS_MESSAGE_NOBLOCK));
  // Jamming 0 ahead of 1 and 2 fills the third slot, so the next send fails and the reads return
  // 0, 1, 2.
  EXPECT_TRUE(OSJamMessage(&queue, message(0), OS_MESSAGE_NOBLOCK));
  EXPECT_FALSE(OSSendMessage(&queue, message(3), OS_MESSAGE_NOBLOCK));  // full
  for (uintptr_t expected = 0; expected < 3; ++expected) {
    OSMessage got = nullptr;
    ASSERT_TRUE(OSReceiveMessage(&queue, &got, OS_MESSAGE_NOBLOCK));
    EXPECT_EQ(got, message(expected));
  }
  EXPECT_FALSE(OSReceiveMessage(&queue, nullptr, OS_MESSAGE_NOBLOCK));  // empty
}

TEST(OSMessage, BlockingSendWaitsForRoom) {
  static OSMessageQueue queue;
  static OSMessage slots[1];
  OSInitMessageQueue(&queue, slots, 1);
  ThreadBox box;
  ASSERT_TRUE(box.Start(
      [](void*) -> void* {
        // With one slot for five messages, the sender has to block whenever it gets ahead of the
        // receiver, and each receive makes room for the next send.
        for (uintptr_t i = 1; i <= 5; ++i) {
          OSSendMessage(&queue, reinterpret_cast<OSMessage>(i), OS_MESSAGE_BLOCK);
        }
        return nullptr;
      },
      nullptr));
  for (uintptr_t expected = 1; expected <= 5; ++expected) {
    OSMessage got = nullptr;
    OSReceiveMessage(&queue, &got, OS_MESSAGE_BLOCK);
    EXPECT_EQ(got, reinterpret_cast<OSMessage>(expected));
  }
  OSJoinThread(&box.thread, nullptr);
}

TEST(OSInterrupt, DisableIsNotCountedAndRestoreFollowsItsLevel) {
  // Each call returns the previous state: true here, false for the nested one. Restoring false
  // leaves interrupts disabled, and restoring the outer true enables them in one step, however
  // many disables came before.
  const bool outer = OSDisableInterrupts();
  EXPECT_TRUE(outer);
  const bool inner = OSDisableInterrupts();
  EXPECT_FALSE(inner);
  OSRestoreInterrupts(inner);  // still held
  ThreadBox box;
  static std::atomic<bool> entered{false};
  entered = false;
  ASSERT_TRUE(box.Start(
      [](void*) -> void* {
        // Waits here while the test holds the interrupt lock, so entered stays false until the
        // outer restore.
        const bool level = OSDisableInterrupts();
        entered = true;
        OSRestoreInterrupts(level);
        return nullptr;
      },
      nullptr));
  for (int i = 0; i < 100; ++i) OSYieldThread();
  EXPECT_FALSE(entered);
  OSRestoreInterrupts(outer);
  OSJoinThread(&box.thread, nullptr);
  EXPECT_TRUE(entered);
}
