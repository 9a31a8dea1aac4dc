#pragma once
// The scene-graph node: the base of everything the scene holds (avatars, cameras,
// lights, projectors, managers that update with the scene). Only its frame steps
// exist yet; transforms, parents and observers come with the scene graph.

class SceneNode {
 public:
  SceneNode() = default;
  SceneNode(const SceneNode&) = delete;
  SceneNode& operator=(const SceneNode&) = delete;
  virtual ~SceneNode() = default;

  // Begin- and end-of-frame updates (dt in ticks); the base does nothing.
  virtual void BeginUpdate(float dt);
  virtual void PostUpdate(float dt);
};
