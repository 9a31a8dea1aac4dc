#pragma once
// Scene nodes for the scene-graph tests, and a fixture that leaves the program's
// scene and destructor queue as it found them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene/CDestructorQueue.h"
#include "scene/CScene.h"
#include "scene/SceneNode.h"

namespace scene_test {

// Records its hooks into a shared log as "<name>.<hook>".
class LoggingNode : public SceneNode {
 public:
  LoggingNode(std::vector<std::string>* log, std::string name) : m_log(log), m_name(std::move(name)) {}
  // Tests keep their nodes on the stack: a node leaves the scene before it dies.
  ~LoggingNode() override {
    if (CScene::g_scene.IsLocked()) CScene::g_scene.Unlock();
    if (CScene::g_scene.IsNodeInScene(*this)) CScene::g_scene.Remove(*this);
  }
  void BeginUpdate(float dt) override {
    SceneNode::BeginUpdate(dt);
    Note("begin");
  }
  void UpdateAI(float) override { Note("ai"); }
  void PostUpdate(float) override { Note("post"); }
  void Destroy() override {
    Note("destroy");
    ++destroyed;
  }
  int destroyed = 0;

 private:
  void Note(const char* hook) {
    if (m_log != nullptr) m_log->push_back(m_name + "." + hook);
  }
  std::vector<std::string>* m_log;
  std::string m_name;
};

class SceneFixture : public ::testing::Test {
 protected:
  void TearDown() override {
    CScene::g_scene.Unlock();
    CScene::g_scene.Reset();
    CDestructorQueue::Reset();
  }
  CScene& scene = CScene::g_scene;
};

}  // namespace scene_test
