#include "audio/TLT.h"

void TLT_Init() {}
void TLT_Async_Start() {}
bool TLT_Async_Load() { return false; }
const char* TLT_Async_CurrentFilename() { return ""; }
void TLT_Shutdown() {}
