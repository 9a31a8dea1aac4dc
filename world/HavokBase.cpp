#include "world/HavokBase.h"

void FixHavokAlloc() {}
void InitHavokBase() {}
void ShutdownHavokBase() {}
bool CreateHavokWorld(const HavokWorldSettings&) { return false; }
void ReleaseHavokWorld() {}
