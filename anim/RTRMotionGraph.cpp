#include "anim/RTRMotionGraph.h"

void RTRMotionGraph::InitClass() {}
void RTRMotionGraph::Init() {}
void RTRMotionGraph::Shutdown() {}
bool RTRMotionGraph::LookUpTransitionToDest(uint32_t, uint32_t, uint32_t&, uint32_t&) { return false; }
