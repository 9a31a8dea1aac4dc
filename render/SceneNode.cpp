#include "render/SceneNode.h"

void SceneNode::BeginUpdate(float) {}
void SceneNode::PostUpdate(float) {}
