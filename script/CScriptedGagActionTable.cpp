// The creation table of sequence actions: each action class this program builds,
// under the CRC-32 of its records' class name.

#include "script/CScriptedGag.h"
#include "script/GagWorldActions.h"

const CScriptedGagAction::CreationEntry CScriptedGagAction::g_CreationMap[] = {
    {ActionExplosion::kClassKey, &ActionExplosion::Create},
    {ActionCreateAnimLight::kClassKey, &ActionCreateAnimLight::Create},
    {ActionDestroyAnimLight::kClassKey, &ActionDestroyAnimLight::Create},
    {ActionCreateMeshActor::kClassKey, &ActionCreateMeshActor::Create},
    {ActionEmitMesh::kClassKey, &ActionEmitMesh::Create},
};

const int CScriptedGagAction::g_CreationMapSize =
    static_cast<int>(sizeof g_CreationMap / sizeof g_CreationMap[0]);
