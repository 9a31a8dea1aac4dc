#include "anim/RTRMotionGraph.h"

void RTRMotionGraph::InitClass() {}
void RTRMotionGraph::Init() {}
void RTRMotionGraph::Shutdown() {}
