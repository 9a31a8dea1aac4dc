#pragma once
// A character's projected shadow: each time it is drawn it places a texture projector
// above the character, aims it down at the character and sets its strength from the
// camera's distance, the level's shadow alpha and the character's fade. The world's
// projector pass then darkens the ground under the character. The shadow lives in the
// scene's render-node list, so the scene's draw places it every view. Main thread only.

#include "core/CVector3.h"
#include "core/ClassAllocation.h"
#include "render/IRenderNode.h"

class CProjector;
class ISkinnedRenderNodeHost;

// Tuning shared by all shadows.
extern float g_ShadowAlpha;
extern float g_FadeDistance;
extern float g_StartFadeDelta;
extern float g_FadeDistanceSq;
extern float g_FadeStartSq;
extern float g_OneOverFadeRangeSq;
extern float g_light_xvalue, g_light_yvalue, g_light_zvalue;
extern float g_shadow_near, g_shadow_far;
extern float g_ShadowWidth, g_ShadowHeight;

class CCharacterShadow : public CPseudoRenderNode {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  // The identifier of the projector definition shadows use ("npcshadow").
  static uint32_t ShadowDefinitionId();
  static void InitClass();
  // The level's shadow alpha, taken by every shadow constructed afterwards.
  static void SetLevelShadowAlpha(float alpha);
  static void RecomputeFade();

  CCharacterShadow();
  ~CCharacterShadow() override;
  CCharacterShadow(const CCharacterShadow&) = delete;
  CCharacterShadow& operator=(const CCharacterShadow&) = delete;

  void SetShadowCaster(ISkinnedRenderNodeHost* host);
  void SetAlphaScale(float alpha) { m_alphaScale = alpha; }
  void AttachProjector();
  CCharacterShadow* AsCharacterShadow() override { return this; }
  const CCharacterShadow* AsCharacterShadow() const override { return this; }
  void Draw(CDrawContext& context) override;
  bool IsRenderNodeVisible(CDrawContext&) const override { return true; }

  bool IsEnabled() const { return m_enabled; }
  void SetEnabled(bool enabled) { m_enabled = enabled; }
  float GetAlpha() const { return m_alpha; }
  // The host skeleton's hip joints found by the last SetShadowCaster; -1: none.
  int GetLeftHipJoint() const { return m_leftHip; }
  int GetRightHipJoint() const { return m_rightHip; }
  CProjector* GetProjector() const { return m_projector; }

 private:
  void CreateProjector();
  void DisableProjector();

  bool m_enabled = true;
  ISkinnedRenderNodeHost* m_host = nullptr;
  CVector3 m_centre;
  int m_leftHip = -1;
  int m_rightHip = -1;
  float m_alphaScale = 1.0f;
  float m_alpha = 0.0f;
  CProjector* m_projector = nullptr;
};
