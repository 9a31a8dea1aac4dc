#include "ui/SpecificHeap.h"

void SetupSpecificHeap(void*, int32_t) {}
void ReleaseSpecificHeap() {}
