// The creation table of sequence actions: each action class this program builds,
// under the CRC-32 of its records' class name.

#include "script/sequences/CScriptedGag.h"
#include "script/sequences/GagFlowActions.h"
#include "script/sequences/GagParticleActions.h"
#include "script/sequences/GagPlayerActions.h"
#include "script/sequences/GagScreenActions.h"
#include "script/sequences/GagSoundActions.h"
#include "script/sequences/GagWorldActions.h"

// CreateGagAction searches from the top and uses the first row whose key equals the CRC-32 of the
// record's class name, so the order matters only if two rows share a key, where the later one
// would never be reached. ActionGotoScriptedGag has two rows because records of two class names
// make the same action. A class name without a row gives null; AICreateGagAction still files that
// null at its index, and RunFrom steps over the place. What a Create function returns is owned by
// the sequence it is filed under, which deletes it, so it must come from new.
const CScriptedGagAction::CreationEntry CScriptedGagAction::g_CreationMap[] = {
    // Flow, messages and AI.
    {ActionWait::kClassKey, &ActionWait::Create},
    {ActionRandomWait::kClassKey, &ActionRandomWait::Create},
    {ActionWaitForMessage::kClassKey, &ActionWaitForMessage::Create},
    {ActionReturn::kClassKey, &ActionReturn::Create},
    {ActionStartScriptedGag::kClassKey, &ActionStartScriptedGag::Create},
    {ActionGotoScriptedGag::kClassKey, &ActionGotoScriptedGag::Create},
    {ActionGotoScriptedGag::kSecondClassKey, &ActionGotoScriptedGag::Create},
    {ActionDisplayPrompt::kClassKey, &ActionDisplayPrompt::Create},
    {ActionMessage::kClassKey, &ActionMessage::Create},
    {ActionSendToSquad::kClassKey, &ActionSendToSquad::Create},
    {ActionChangeGPSBehavior::kClassKey, &ActionChangeGPSBehavior::Create},
    {ActionRequestSupplyDrop::kClassKey, &ActionRequestSupplyDrop::Create},
    {ActionSetSoldierState::kClassKey, &ActionSetSoldierState::Create},
    {ActionAttachSoldier::kClassKey, &ActionAttachSoldier::Create},
    {ActionAttachParachute::kClassKey, &ActionAttachParachute::Create},
    {ActionEnableAID::kClassKey, &ActionEnableAID::Create},
    {ActionDisableAID::kClassKey, &ActionDisableAID::Create},
    // Screen, HUD and camera.
    {ActionBlackOut::kClassKey, &ActionBlackOut::Create},
    {ActionFadeText::kClassKey, &ActionFadeText::Create},
    {ActionScreenFlash::kClassKey, &ActionScreenFlash::Create},
    {ActionFade::kClassKey, &ActionFade::Create},
    {ActionSetHudDrawEnable::kClassKey, &ActionSetHudDrawEnable::Create},
    {ActionPushBloom::kClassKey, &ActionPushBloom::Create},
    {ActionPopBloom::kClassKey, &ActionPopBloom::Create},
    {ActionMotionBlur::kClassKey, &ActionMotionBlur::Create},
    {ActionSlowQOR::kClassKey, &ActionSlowQOR::Create},
    {ActionBlackAndWhiteFilter::kClassKey, &ActionBlackAndWhiteFilter::Create},
    {ActionCameraShake::kClassKey, &ActionCameraShake::Create},
    {ActionControllerRumble::kClassKey, &ActionControllerRumble::Create},
    {ActionStaticCamera::kClassKey, &ActionStaticCamera::Create},
    {ActionEnablePauseMenu::kClassKey, &ActionEnablePauseMenu::Create},
    {ActionDisablePauseMenu::kClassKey, &ActionDisablePauseMenu::Create},
    {ActionPlayMovie::kClassKey, &ActionPlayMovie::Create},
    // The local player and the level's end.
    {ActionLockPlayer::kClassKey, &ActionLockPlayer::Create},
    {ActionAttachPlayer::kClassKey, &ActionAttachPlayer::Create},
    {ActionDetachPlayer::kClassKey, &ActionDetachPlayer::Create},
    {ActionDetachPlayerFromMMG::kClassKey, &ActionDetachPlayerFromMMG::Create},
    {ActionKillPlayer::kClassKey, &ActionKillPlayer::Create},
    {ActionPlayerInvincible::kClassKey, &ActionPlayerInvincible::Create},
    {ActionPlayerShellShock::kClassKey, &ActionPlayerShellShock::Create},
    {ActionPlayerAirDrop::kClassKey, &ActionPlayerAirDrop::Create},
    {ActionPlayerOpenChute::kClassKey, &ActionPlayerOpenChute::Create},
    {ActionPlayerICS::kClassKey, &ActionPlayerICS::Create},
    {ActionTeleportToLocation::kClassKey, &ActionTeleportToLocation::Create},
    {ActionLookAtTarget::kClassKey, &ActionLookAtTarget::Create},
    {ActionEndTheLevel::kClassKey, &ActionEndTheLevel::Create},
    // Things in the world.
    {ActionExplosion::kClassKey, &ActionExplosion::Create},
    {ActionCreateAnimLight::kClassKey, &ActionCreateAnimLight::Create},
    {ActionDestroyAnimLight::kClassKey, &ActionDestroyAnimLight::Create},
    {ActionCreateMeshActor::kClassKey, &ActionCreateMeshActor::Create},
    {ActionEmitMesh::kClassKey, &ActionEmitMesh::Create},
    {ActionCreateParticle::kClassKey, &ActionCreateParticle::Create},
    {ActionStopParticle::kClassKey, &ActionStopParticle::Create},
    // Sounds.
    {ActionPlaySound::kClassKey, &ActionPlaySound::Create},
    {ActionPlayDialogue::kClassKey, &ActionPlayDialogue::Create},
    {ActionStopSound::kClassKey, &ActionStopSound::Create},
};

// The table has no closing empty row, so the search in CreateGagAction relies on this count to
// stop. It is the size of the whole array divided by the size of one row: if a row took 16 bytes,
// three rows would give 48 / 16 = 3. A new row is therefore counted without a change here. The
// header declares the array without a bound, so sizeof works only after the definition above; this
// line has to stay below it, and other files must use the constant. The cast matches the signed
// index of the search loop.
const int CScriptedGagAction::g_CreationMapSize =
    static_cast<int>(sizeof g_CreationMap / sizeof g_CreationMap[0]);
