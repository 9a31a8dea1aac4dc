#include "render/IRenderNode.h"

#include "render/CScene.h"

CPseudoRenderNode::CPseudoRenderNode() { CScene::g_scene.Add(*this); }

CPseudoRenderNode::~CPseudoRenderNode() { CScene::g_scene.Remove(*this); }
