// The sim-node constructor registry: creation by type id, the later of two
// registrations winning, notifications in ascending type-id order, and the
// destructor-queue flush at shutdown.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene/CDestructorQueue.h"
#include "scene/CSimNodeFactory.h"
#include "scene/SceneNode.h"

namespace {

class Constructor : public ISimNodeConstructor {
 public:
  Constructor(std::string name, std::vector<std::string>* log) : m_name(std::move(name)), m_log(log) {}
  SceneNode* CreateSimNode(unsigned int nameId) override {
    lastNameId = nameId;
    return &node;
  }
  void OnAssetsLoaded() override { m_log->push_back(m_name + ".assets"); }
  void OnReset() override { m_log->push_back(m_name + ".reset"); }
  SceneNode node;
  unsigned int lastNameId = 0;

 private:
  std::string m_name;
  std::vector<std::string>* m_log;
};

// Stays alive until the queue destroys it.
class Doomed : public SceneNode {
 public:
  explicit Doomed(int* destroyed) : m_destroyed(destroyed) {}
  void Destroy() override { ++*m_destroyed; }

 private:
  int* m_destroyed;
};

TEST(SimNodeFactory, CreatesThroughTheLatestRegistrationAndNotifiesEachTypeOnce) {
  std::vector<std::string> log;
  Constructor high("high", &log), first("first", &log), second("second", &log);
  EXPECT_EQ(CSimNodeFactory::CreateSimNode(0x20, 7), nullptr);
  {
    SimNodeConstructorRegistrationObject h(0x90, &high);
    SimNodeConstructorRegistrationObject a(0x20, &first);
    SimNodeConstructorRegistrationObject b(0x20, &second);
    EXPECT_EQ(CSimNodeFactory::CreateSimNode(0x20, 7), &second.node);
    EXPECT_EQ(second.lastNameId, 7u);
    EXPECT_EQ(CSimNodeFactory::CreateSimNode(0x21, 7), nullptr);
    CSimNodeFactory::RegisterAssets();
    CSimNodeFactory::Reset();
    EXPECT_EQ(log, (std::vector<std::string>{"second.assets", "high.assets", "second.reset", "high.reset"}));
  }
  EXPECT_EQ(CSimNodeFactory::FindConstructor(0x20), nullptr);
  EXPECT_EQ(CSimNodeFactory::FindConstructor(0x90), nullptr);
}

TEST(SimNodeFactory, ShutdownFlushesDeferredDestructionOnlyWithRegistrations) {
  // A program that makes soldiers has their constructor registered for the whole run
  // (0x0E95B93D); without it the factory has no registration here.
  const bool programRegistration = CSimNodeFactory::FindConstructor(0x0E95B93D) != nullptr;
  int destroyed = 0;
  Doomed node(&destroyed);
  CDestructorQueue::Add(&node, 5);
  CSimNodeFactory::Shutdown();
  EXPECT_EQ(destroyed, programRegistration ? 1 : 0);
  if (programRegistration) CDestructorQueue::Add(&node, 5);
  std::vector<std::string> log;
  Constructor plain("plain", &log);
  {
    SimNodeConstructorRegistrationObject registration(0x0E95B93D, &plain);
    CSimNodeFactory::Shutdown();
  }
  EXPECT_EQ(destroyed, programRegistration ? 2 : 1);
  EXPECT_FALSE(CDestructorQueue::IsQueued(&node));
}

}  // namespace
