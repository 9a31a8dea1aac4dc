/*
 * Holds a single program-wide hook: setting one replaces the last, null clears it.
 */
#include "gfxlib/AbortHandler.h"

namespace ZQGL {

AbortHandler gAbortHandler = nullptr;

void SetAbortHandler(AbortHandler handler) { gAbortHandler = handler; }

int CallAbortHandler() { return gAbortHandler ? gAbortHandler() : 0; }

}  // namespace ZQGL
