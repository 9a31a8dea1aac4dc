#pragma once
// The one-time start of platform and memory, made by the first VOP_alloc: the OS,
// disc and video start, the three standing heaps ("RAM", "MEM2 heap", "VM heap"),
// the math class, the small-block pools and the graphics library's memory hooks.

void mallocinit();
