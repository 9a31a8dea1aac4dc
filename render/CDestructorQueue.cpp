#include "render/CDestructorQueue.h"

void CDestructorQueue::InitClass() {}
void CDestructorQueue::Execute() {}
void CDestructorQueue::Reset() {}
