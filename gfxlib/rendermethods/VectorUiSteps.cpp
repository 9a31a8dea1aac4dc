/*
 * Sets the TEV colour registers and the co-planar depth mode for vector-UI shapes. The run state
 * is set when a method or block starts, while the plane and material colour follow each shape. The
 * caller keeps the last depth, so neighbouring shapes in one plane prime the mode once.
 */
#include "gfxlib/rendermethods/VectorUiSteps.h"

#include "gfxlib/Colour.h"
#include "gfxlib/GeoPrimState.h"
#include "gfxlib/RenderMethod.h"

namespace ZQGLInternal {

GXColor VectorUiColour(const PCodeData& run, int field) {
  return GXColor{ZQGL::TruncateToByte(255.0f * FieldFloat(run, field, 0)),
                 ZQGL::TruncateToByte(255.0f * FieldFloat(run, field, 1)),
                 ZQGL::TruncateToByte(255.0f * FieldFloat(run, field, 2)),
                 ZQGL::TruncateToByte(255.0f * FieldFloat(run, field, 3))};
}

void SetVectorUiRunState(const PCodeData& run, int modulatorField, int translateField, const StaticData& statics) {
  ZQGL::RenderMethod::gCleanUpFunction = ZQGL::GeoPrimStateExtension::DisableCoPlanarZMode;
  GXSetTevColor(GX_TEVREG0, VectorUiColour(run, modulatorField));
  GXSetTevColor(GX_TEVREG2, VectorUiColour(run, translateField));
  // Overbright off: a shape's colour must not depend on the method drawn before it.
  SetFrameColourChannels(statics, false);
}

void PrimeVectorUiPlane(const PCodeData& run, int mvField, int coordinatesField, float& lastDepth) {
  const uint8_t* first = FieldData(run, coordinatesField);
  if (first == nullptr || FieldCount(run, coordinatesField) == 0) return;
  const auto z = static_cast<int16_t>(kestrel::LoadBE16(first + 4));
  // A first z of 80 with a model-view z translation of 5 gives 80 / 8 + 5 = 15.
  const float depth = 0.125f * static_cast<float>(z) + FieldFloat(run, mvField, 14);
  if (depth == lastDepth) return;
  lastDepth = depth;
  // `depth` already includes the model-view translation, so the three points go through the
  // identity matrix. The shape's own position matrix must be loaded after this.
  GXSetCurrentMtx(GX_IDENTITY);
  const float points[9] = {10, 10, depth, 100, 10, depth, 100, 100, depth};
  ZQGL::GeoPrimStateExtension::EnableCoPlanarZMode(points);
}

void SetMaterialColour(const PCodeData& run, int field) {
  const uint8_t* bytes = FieldData(run, field);
  if (bytes == nullptr) return;
  GXSetTevColor(GX_TEVREG1, GXColor{bytes[0], bytes[1], bytes[2], bytes[3]});
}

}  // namespace ZQGLInternal
