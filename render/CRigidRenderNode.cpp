#include "render/CRigidRenderNode.h"

void CRigidRenderNode::InitClass() {}
