/*
 * Finds the viewing player, carries floats through argument words, and ties pseudo nodes' scene
 * membership to their lifetime.
 */
#include "render/IRenderNode.h"

#include <cstring>

#include "render/CCamera.h"
#include "scene/CScene.h"

uint8_t IRenderNode::ViewPlayerIndex(const CDrawContext& drawContext) {
  const CCamera* camera = drawContext.GetCamera();
  return camera != nullptr ? camera->GetPlayerIndex() : kNoPlayer;
}

// Copies the bits, not the value: 1.0f becomes 0x3F800000, and ArgumentFloat gets it back exactly.
uint32_t IRenderNode::FloatArgument(float value) {
  uint32_t word;
  std::memcpy(&word, &value, sizeof(word));
  return word;
}

float IRenderNode::ArgumentFloat(uint32_t word) {
  float value;
  std::memcpy(&value, &word, sizeof(value));
  return value;
}

CPseudoRenderNode::CPseudoRenderNode() { CScene::g_scene.Add(*this); }

CPseudoRenderNode::~CPseudoRenderNode() { CScene::g_scene.Remove(*this); }
