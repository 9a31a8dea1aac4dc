#pragma once
// Drawing in screen pixels: the post passes, the grain and the glare's flare lay
// quads over the frame whose positions are pixels, not points of the world.

namespace ZQGL {
class DrawTexturedShared;
class RenderContext;
}  // namespace ZQGL

namespace ScreenPixels {

// The device's current render context, or null before the device is up.
ZQGL::RenderContext* CurrentContext();

// Fog off, the viewport over `width` by `height` pixels and an orthographic
// projection in those pixels. The caller saves and restores the graphics state.
void SetUp(ZQGL::RenderContext& context, float width, float height);

// Draws the batch with the global view matrices at identity, so the view's camera
// stays out of its pixel positions, and puts them back after.
void EndBatch(ZQGL::DrawTexturedShared& batch);

}  // namespace ScreenPixels
