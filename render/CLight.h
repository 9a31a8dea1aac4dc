#pragma once
// Lights, and the light data that render methods read by name:
//   "g_pQORIrradLightBlock"  g_QORIrradLightBlock, the irradiance of the object being
//                            drawn, rebuilt by SetLightBlock before each lit draw;
//   "g_pQORLightBlock"       g_QORLightBlock, three light directions, three colours and
//                            an ambient colour, all zero for the whole run;
//   "g_pQORCharacterAlpha"   g_QORCharacterAlpha, the drawn object's alpha four times;
//   "pNrmMatrices"           the normal matrices of AnimObjIrradDataPatchMgr;
//   "g_pQORSpecularMap"      the level's specular-map texture (an empty texture object
//                            until a level brings a shape);
//   "g_QORLightDirection"    g_QORLightDirection, the specular light direction.
// Published blocks stay big-endian, as render methods read them. Main thread only.
//
// A light is a scene node that adds a directional contribution to the irradiance of
// every object within its radius, once the scene lists it among a view's visible
// lights (CDrawContext::GetVisibleLights).

#include "core/BigEndian.h"
#include "core/CVector3.h"
#include "render/CColor.h"
#include "scene/SceneNode.h"

class CDrawContext;
namespace ZQGL {
class TAR;
}

// The irradiance block as render methods read it: the rows of ZQGL::Irradiance in
// its order (constant, x^2, y^2, z^2, xy, xz, yz, x, y, z), each red, green, blue and
// a fourth value.
struct PublishedIrradiance {
  kestrel::be_f32 rows[10][4];
};
static_assert(sizeof(PublishedIrradiance) == 160);

// Floats 0-3, 4-7, 8-11: directions towards lights 0, 1, 2 (x, y, z, w); 12-15,
// 16-19, 20-23: their colours (r, g, b, a; 1.0 full); 24-27: the ambient colour.
struct PublishedLightBlock {
  kestrel::be_f32 values[28];
};
static_assert(sizeof(PublishedLightBlock) == 112);

struct PublishedCharacterAlpha {
  kestrel::be_f32 values[4];
};
static_assert(sizeof(PublishedCharacterAlpha) == 16);

extern PublishedIrradiance g_QORIrradLightBlock;
extern PublishedLightBlock g_QORLightBlock;
extern PublishedCharacterAlpha g_QORCharacterAlpha;

// Harmonics standing in for an object that brings none: nine (red, green, blue)
// triples in the order constant, x^2 - y^2, z^2, xy, xz, yz, x, y, z, the layout of
// a light-volume node's coefficients. Only the constant term is set, to 1.0 in each
// colour, so every normal receives full white light: the object is neither shaded
// nor tinted.
extern const float g_NeutralIrradianceNode[27];

// Set once InitClass has run.
extern bool g_bLightReady;

struct PublishedLightDirection {
  kestrel::be_f32 values[3];
};
static_assert(sizeof(PublishedLightDirection) == 12);
extern PublishedLightDirection g_QORLightDirection;
// The direction used while a level brings none.
inline constexpr float kDefaultLightDirection[3] = {0.44287f, -0.3996f, -0.80261f};
// The texture object published as "g_pQORSpecularMap".
extern ZQGL::TAR* g_QORSpecularMap;

class CLight : public SceneNode {
 public:
  // Whether the lights of the scene add to an object's irradiance.
  enum EUseDynamicLights { kUseDynamicLights = 0, kNoDynamicLights = 1 };

  // Start-up: restores the blocks to their load-time values (all zero), the light
  // direction to its default, makes the empty specular-map texture; the first call
  // publishes them and the normal matrices and sets g_bLightReady.
  static void InitClass();
  // Level start: a specular-map shape (null: none) is swapped into the specular-map
  // texture with clamp mode 0; a light direction that is not zero replaces the
  // published one as it stands (not normalised).
  static void Startup(const void* specularShape, const CVector3& lightDirection);
  // Level restart: as Shutdown, then binds the specular-map shape again.
  static void ResetClass(const void* specularShape);
  // Level end: a fresh empty specular-map texture takes the old one's place.
  static void Shutdown();

  // Right before a lit draw: the character alpha becomes alpha, and the irradiance
  // block the harmonics given (27 floats as in g_NeutralIrradianceNode) or, when
  // harmonics is null, the neutral ones. centre and radius (world units) place the
  // object among the scene's lights.
  // The draw context's visible-light list holds at most CDrawContext::kVisibleListSize
  // lights and ends early at a null entry; a null list is empty.
  // Each visible light of the draw context whose sphere reaches the object's adds a
  // directional light from the object's centre towards it, of its first colour ×
  // 5/255, weakened with the square of the distance between the two spheres' edges
  // over the light's radius. Nothing is added with kNoDynamicLights or without a draw
  // context.
  static void SetLightBlock(const float* harmonics, const CVector3& centre, float radius, CDrawContext* drawContext,
                            float alpha, EUseDynamicLights useDynamicLights);

  CLight() = default;

  // A light marks itself once; later calls do nothing.
  void MarkForDestruction(int how) override;
  // A light attached to the thing it observes goes with it: marked for destruction
  // when the thing is marked or destroyed.
  void HandleEvent(ISubject* subject, ESubjectEvent event) override;
  static constexpr SceneNodeKind kSceneNodeKind{"CLight"};
  void* AsKind(const SceneNodeKind& kind) override {
    return &kind == &kSceneNodeKind ? this : SceneNode::AsKind(kind);
  }
  SceneList GetSceneList() const override { return SceneList::Lights; }
  // Whether the light reaches into the view of the draw; a plain light never does
  // (animated lights tell).
  virtual bool IsVisible(CDrawContext&) const { return false; }

  bool IsMarked() const { return m_marked; }
  const CColor4f& GetColor() const { return m_color; }
  const CColor4f& GetColor2() const { return m_color2; }
  float GetRadius() const { return m_radius; }
  void SetColor(const CColor4f& color) { m_color = color; }
  void SetColor2(const CColor4f& color) { m_color2 = color; }
  void SetRadius(float radius) { m_radius = radius; }
  // Which lights a compartment keeps when more reach it than it can take: higher
  // first; 0 never displaces another.
  uint32_t GetPriority() const { return m_priority; }
  void SetPriority(uint32_t priority) { m_priority = priority; }

 protected:
  bool m_marked = false;
  CColor4f m_color;   // lights objects; red, green, blue in 0 to 255 units
  CColor4f m_color2;  // animated alongside the first
  float m_radius = 0.0f;
  uint32_t m_priority = 0;
};
