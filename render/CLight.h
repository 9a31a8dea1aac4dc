#pragma once
// Lights, and the light data that render methods read by name:
//   "g_pQORIrradLightBlock"  g_QORIrradLightBlock, the irradiance of the object being
//                            drawn, rebuilt by SetLightBlock before each lit draw;
//   "g_pQORLightBlock"       g_QORLightBlock, three light directions, three colours and
//                            an ambient colour, all zero for the whole run;
//   "g_pQORCharacterAlpha"   g_QORCharacterAlpha, the drawn object's alpha four times;
//   "pNrmMatrices"           the normal matrices of AnimObjIrradDataPatchMgr.
// Published blocks stay big-endian, as render methods read them. Main thread only.
//
// No light record type is registered, so the level stream skips light records as
// unknown, and no scene holds a light.

#include "core/BigEndian.h"

class CDrawContext;
class CVector3;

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

class CLight {
 public:
  // Whether the lights of the scene add to an object's irradiance.
  enum EUseDynamicLights { kUseDynamicLights = 0, kNoDynamicLights = 1 };

  // Start-up: restores the blocks to their load-time values (all zero); the first
  // call publishes them and the normal matrices and sets g_bLightReady.
  static void InitClass();
  // Level start, restart and shutdown leave the published blocks as they are: they
  // stay registered for the whole run.
  static void Startup() {}
  static void Reset() {}
  static void Shutdown() {}

  // Right before a lit draw: the character alpha becomes alpha, and the irradiance
  // block the harmonics given (27 floats as in g_NeutralIrradianceNode) or, when
  // harmonics is null, the neutral ones. centre and radius (world units) place the
  // object among the scene's lights.
  static void SetLightBlock(const float* harmonics, const CVector3& centre, float radius, CDrawContext* drawContext,
                            float alpha, EUseDynamicLights useDynamicLights);
};
