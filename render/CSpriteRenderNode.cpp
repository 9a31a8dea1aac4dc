/*
 * Defines the class-wide initialisation with an empty body, so repeated calls change nothing.
 */
#include "render/CSpriteRenderNode.h"

void CSpriteRenderNode::InitClass() {}
