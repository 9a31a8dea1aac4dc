#pragma once
// The scene-graph node: the base of everything the scene holds (avatars, cameras,
// lights, projectors, managers that update with the scene). Its frame steps and its
// local-to-world matrix exist; parents and observers come with the scene graph.

#include "core/CMatrix.h"
#include "core/CVector3.h"

class SceneNode {
 public:
  SceneNode() = default;
  SceneNode(const SceneNode&) = delete;
  SceneNode& operator=(const SceneNode&) = delete;
  virtual ~SceneNode() = default;

  // Begin- and end-of-frame updates (dt in ticks); the base does nothing.
  virtual void BeginUpdate(float dt);
  virtual void PostUpdate(float dt);
  // Queues the node with the destructor queue, which calls Destroy between frames;
  // a node already queued stays queued once. `how` is the caller's reason code.
  virtual void MarkForDestruction(int how);
  // Run by the destructor queue; the base does nothing.
  virtual void Destroy();
  bool IsMarkedForDestruction() const { return m_markedForDestruction; }

  // Rows right, front, up, position (identity until set).
  const CMatrix& GetTMLocalToWorld() const { return m_localToWorld; }
  void SetTMLocalToWorld(const CMatrix& matrix) { m_localToWorld = matrix; }
  CVector3 GetPosition() const { return m_localToWorld.GetPos(); }

 private:
  CMatrix m_localToWorld{true};
  bool m_markedForDestruction = false;
};
