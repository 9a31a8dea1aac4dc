#include "render/CStaticMesh.h"

void CStaticMesh::InitClass(CScreen*) {}
void CStaticMesh::UnloadRelocationFile() {}
void CStaticMesh::UnRegisterAllTextures() {}
