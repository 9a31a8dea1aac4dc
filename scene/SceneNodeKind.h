#pragma once
// A kind of scene node that a folder above the scene defines: a class or interface of
// its own (a camera, a soldier, an agent's body...) holds one constant of this type as
// its `kSceneNodeKind`, whose address is the kind. The nodes of that kind answer it in
// SceneNode::AsKind, and SceneNodeCast (scene/SceneNode.h) converts a node to the
// class, so the scene names none of the classes above it:
//
//   static constexpr SceneNodeKind kSceneNodeKind{"CCamera"};
//   void* AsKind(const SceneNodeKind& kind) override {
//     return &kind == &kSceneNodeKind ? this : SceneNode::AsKind(kind);
//   }
//
// and a user: `if (CCamera* camera = SceneNodeCast<CCamera>(node)) ...`.

struct SceneNodeKind {
  const char* name;  // the kind's class, for a reader
};
