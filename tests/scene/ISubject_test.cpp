// Observers, weak pointers and the destructor queue.

#include <gtest/gtest.h>

#include "SceneTestNodes.h"
#include "scene/ISubject.h"

namespace {

using scene_test::LoggingNode;

class QueueTest : public scene_test::SceneFixture {};

TEST_F(QueueTest, WeakPointersClearOnTheirMask) {
  LoggingNode node(nullptr, "n");
  WeakPtr<SceneNode, 12> untilMarked(&node);
  WeakPtr<SceneNode, 8> untilDestroyed(&node);
  node.MarkForDestruction(1);
  EXPECT_EQ(untilMarked.Get(), nullptr);
  EXPECT_EQ(untilDestroyed.Get(), &node);
  CDestructorQueue::Execute();
  EXPECT_EQ(node.destroyed, 1);
  // Destroy of a node owned here does nothing; its destructor tells the pointer.
  {
    LoggingNode scoped(nullptr, "s");
    untilDestroyed.Set(&scoped);
    EXPECT_EQ(untilDestroyed.Get(), &scoped);
  }
  EXPECT_EQ(untilDestroyed.Get(), nullptr);
}

class SelfRemover : public IBasicObserver {
 public:
  void HandleEvent(ISubject*, ESubjectEvent) override {
    ++heard;
    Observe(nullptr);
  }
  int heard = 0;
};

TEST_F(QueueTest, AnObserverRemovingItselfDoesNotStopTheOthers) {
  LoggingNode node(nullptr, "n");
  SelfRemover first, second, third;
  third.Observe(&node);
  second.Observe(&node);
  first.Observe(&node);
  node.NotifyObservers(SUBJECT_EVENT_MARKED_FOR_DESTRUCTION);
  EXPECT_EQ(first.heard + second.heard + third.heard, 3);
  EXPECT_FALSE(node.HasObservers());
}

TEST_F(QueueTest, DelayCountsExecutesAndTheFirstDelayStands) {
  struct Case {
    int delay;
    int destroyedAtExecute;
  };
  for (const Case& c : {Case{0, 1}, Case{1, 1}, Case{2, 2}, Case{3, 3}}) {
    LoggingNode node(nullptr, "n");
    node.MarkForDestruction(c.delay);
    node.MarkForDestruction(1);  // ignored: already queued
    int executes = 0;
    while (node.destroyed == 0 && executes < 10) {
      CDestructorQueue::Execute();
      ++executes;
    }
    EXPECT_EQ(executes, c.destroyedAtExecute) << "delay " << c.delay;
  }
}

// Destroying this node marks another one.
class ChainNode : public LoggingNode {
 public:
  ChainNode(LoggingNode* next) : LoggingNode(nullptr, "c"), m_next(next) {}
  void Destroy() override {
    LoggingNode::Destroy();
    if (m_next != nullptr) m_next->MarkForDestruction(0);
  }
  LoggingNode* m_next;
};

TEST_F(QueueTest, ObjectsQueuedByDestroyWaitForTheNextExecuteButNotForReset) {
  LoggingNode later(nullptr, "later");
  LoggingNode other(nullptr, "other");
  ChainNode chain(&later);
  other.MarkForDestruction(2);
  chain.MarkForDestruction(1);
  CDestructorQueue::Execute();
  EXPECT_EQ(chain.destroyed, 1);
  EXPECT_EQ(later.destroyed, 0);
  EXPECT_EQ(CDestructorQueue::GetNumQueued(), 2);
  CDestructorQueue::Execute();
  EXPECT_EQ(later.destroyed, 1);
  EXPECT_EQ(other.destroyed, 1);

  LoggingNode last(nullptr, "last");
  ChainNode again(&last);
  again.MarkForDestruction(5);
  CDestructorQueue::Reset();
  EXPECT_EQ(again.destroyed, 1);
  EXPECT_EQ(last.destroyed, 1);
  CDestructorQueue::Reset();  // empty: nothing happens
  EXPECT_EQ(CDestructorQueue::GetNumQueued(), 0);
}

// Its Destroy marks the nodes it names, with their delays.
class MarkingNode : public LoggingNode {
 public:
  MarkingNode() : LoggingNode(nullptr, "m") {}
  void Destroy() override {
    LoggingNode::Destroy();
    marked = false;
    for (auto& [other, delay] : marks) {
      other->MarkForDestruction(delay);
      other->marked = true;
    }
  }
  std::vector<std::pair<MarkingNode*, int>> marks;
  bool marked = false;
};

// Whatever the Destroys of a walk mark (themselves, nodes still queued, nodes the same
// walk destroyed a moment before), every marked node stays queued until a later
// Execute destroys it: nothing queued during a walk is lost.
TEST_F(QueueTest, NothingMarkedDuringAWalkIsLost) {
  uint32_t seed = 1;
  auto random = [&seed](int n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) % static_cast<uint32_t>(n));
  };
  for (int round = 0; round < 2000 && !HasFailure(); ++round) {
    std::vector<std::unique_ptr<MarkingNode>> nodes;
    const int count = 2 + random(8);
    for (int i = 0; i < count; ++i) nodes.push_back(std::make_unique<MarkingNode>());
    for (auto& node : nodes) {
      for (int k = random(3); k > 0; --k) node->marks.emplace_back(nodes[random(count)].get(), random(3));
    }
    for (auto& node : nodes) {
      if (random(2) == 0) continue;
      node->MarkForDestruction(random(4));
      node->marked = true;
    }
    for (int execute = 1; execute <= 12; ++execute) {
      CDestructorQueue::Execute();
      for (int i = 0; i < count; ++i) {
        EXPECT_TRUE(!nodes[i]->marked || CDestructorQueue::IsQueued(nodes[i].get()))
            << "round " << round << ", execute " << execute << ": node " << i << " was lost";
      }
    }
    for (auto& node : nodes) node->marks.clear();  // Reset runs to the end
    CDestructorQueue::Reset();
  }
}


// Its Destroy shuts a manager down the way managers do: the queue is flushed at once,
// then the nodes it names are marked.
class FlushingNode : public MarkingNode {
 public:
  void Destroy() override {
    LoggingNode::Destroy();
    marked = false;
    CDestructorQueue::Reset();
    for (auto& [other, delay] : marks) {
      other->MarkForDestruction(delay);
      other->marked = true;
    }
  }
};

// A Destroy that flushes the queue in the middle of a walk destroys every node queued
// before it, once; the nodes it marks after the flush wait for the next Execute, and
// the walk neither visits them nor touches the entries the flush freed.
TEST_F(QueueTest, AFlushDuringAWalkLosesNothingQueuedAfterIt) {
  for (int flusherPlace = 0; flusherPlace < 4; ++flusherPlace) {
    SCOPED_TRACE(flusherPlace);
    std::vector<std::unique_ptr<MarkingNode>> nodes;
    for (int i = 0; i < 4; ++i) nodes.push_back(std::make_unique<MarkingNode>());
    FlushingNode flusher;
    std::vector<std::unique_ptr<MarkingNode>> later;
    for (int i = 0; i < 3; ++i) later.push_back(std::make_unique<MarkingNode>());
    for (int i = 0; i < 3; ++i) flusher.marks.emplace_back(later[i].get(), i);
    // The queue walks from the last queued: the flusher sits at flusherPlace, among
    // nodes due now and nodes that wait.
    for (int i = 3; i >= 0; --i) {
      if (i == flusherPlace) flusher.MarkForDestruction(1);
      nodes[i]->MarkForDestruction(i % 2 == 0 ? 1 : 5);
    }
    CDestructorQueue::Execute();
    EXPECT_EQ(flusher.destroyed, 1);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(nodes[i]->destroyed, 1) << "node " << i;
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(later[i]->destroyed, 0) << "later " << i;
      EXPECT_TRUE(CDestructorQueue::IsQueued(later[i].get())) << "later " << i;
    }
    EXPECT_EQ(CDestructorQueue::GetNumQueued(), 3);
    CDestructorQueue::Execute();
    CDestructorQueue::Execute();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(later[i]->destroyed, 1) << "later " << i;
    EXPECT_EQ(CDestructorQueue::GetNumQueued(), 0);
  }
}


// Its Destroy takes the nodes it names off the queue, as an owner that destroys them
// itself does.
class WithdrawingNode : public LoggingNode {
 public:
  WithdrawingNode() : LoggingNode(nullptr, "w") {}
  void Destroy() override {
    LoggingNode::Destroy();
    for (LoggingNode* other : withdraws) CDestructorQueue::Withdraw(other);
  }
  std::vector<LoggingNode*> withdraws;
};

// A withdrawn node stays alive and off the queue, wherever it sits in a walk; the
// walk touches no freed entry, and the others are destroyed by then or by the next
// Execute.
TEST_F(QueueTest, AWithdrawnNodeIsNeverDestroyedAndTheWalkGoesOnSafely) {
  for (int withdrawnPlace = 0; withdrawnPlace < 3; ++withdrawnPlace) {
    SCOPED_TRACE(withdrawnPlace);
    std::vector<std::unique_ptr<LoggingNode>> nodes;
    for (int i = 0; i < 3; ++i) nodes.push_back(std::make_unique<LoggingNode>(nullptr, "n"));
    WithdrawingNode withdrawer;
    withdrawer.withdraws.push_back(nodes[withdrawnPlace].get());
    // The queue walks from the last queued: the withdrawer comes first, then 0, 1, 2.
    for (int i = 2; i >= 0; --i) nodes[i]->MarkForDestruction(1);
    withdrawer.MarkForDestruction(1);
    CDestructorQueue::Withdraw(nullptr);  // nothing
    CDestructorQueue::Execute();
    EXPECT_EQ(withdrawer.destroyed, 1);
    EXPECT_FALSE(CDestructorQueue::IsQueued(nodes[withdrawnPlace].get()));
    CDestructorQueue::Execute();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(nodes[i]->destroyed, i == withdrawnPlace ? 0 : 1) << "node " << i;
    EXPECT_EQ(CDestructorQueue::GetNumQueued(), 0);
  }
}

}  // namespace
