#include "world/CSkyBox.h"

void CSkyBox::InitClass() {}
CSkyBox* CSkyBox::CreateInstance(CScreen*) { return nullptr; }
CSkyBox* CSkyBox::GetInstance() { return nullptr; }
void CSkyBox::DestroyInstance() {}
