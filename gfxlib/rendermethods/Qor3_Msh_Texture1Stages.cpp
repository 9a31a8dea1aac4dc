// The stage plan both single-texture mesh methods draw with: which stages a block
// appends, in order, with their konst colours and the state changes that go with
// them.

#include "gfxlib/rendermethods/Qor3_Msh_Texture1.h"

namespace ZQGLInternal {

MeshStagePlan PlanTexture1Stages(const Texture1StageInputs& inputs) {
  MeshStagePlan plan;
  AppendStage(plan, TextureLayerStage(GX_TEXMAP0, GX_TEXCOORD0, inputs.combineMode, GX_TEVPREV));
  if (inputs.alphaTestAfterTexture) {
    plan.setAlphaTest = true;
    plan.alphaCompareValue = inputs.block == 0 ? 254 : 0;
  }
  if (inputs.fixedAlpha) AppendStage(plan, FixedAlphaStage(plan, inputs.fixedAlphaValue, GX_TEVPREV));
  AppendMeshTail(plan, {inputs.block != 3, inputs.fadeAlpha, inputs.combineMode, inputs.fogStage,
                        inputs.overbrightColour});
  return plan;
}

}  // namespace ZQGLInternal
