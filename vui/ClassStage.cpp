// The Stage singleton: the size of the area movies are drawn into, asked of the host
// at every lookup. A host that reports no size gives undefined.

#include "vui/VyxSingletons.h"

namespace {

enum StageMember : int32_t { kStageAlign = 1, kStageHeight, kStageWidth, kStageScaleMode, kStageAddListener = 100,
                             kStageRemoveListener };

constexpr VyxMemberName kStageNames[] = {{"align", kStageAlign},         {"height", kStageHeight},
                                         {"width", kStageWidth},         {"scaleMode", kStageScaleMode},
                                         {"addListener", kStageAddListener}, {"removeListener", kStageRemoveListener}};
const VyxMemberIndex sStageIndex(kStageNames);

VyxValue* StageSize(float (*slot)()) {
  if (slot == nullptr) return gpUndefinedValue;
  return VyxFloat::Make(slot());
}

}  // namespace

VyxValue* VyxStage::objectMemberLookup(VyxValue* thisObject, const ZQStringC& name) {
  if (thisObject == nullptr) return nullptr;
  switch (sStageIndex.Find(name)) {
    case kStageAlign:
    case kStageScaleMode: return gpUndefinedValue;
    case kStageHeight: return StageSize(gVyxFuncs.getStageHeight);
    case kStageWidth: return StageSize(gVyxFuncs.getStageWidth);
    default: return nullptr;  // the listener names give nothing: there are no resize events
  }
}
