/*
 * Registers the script classes of the placed presentation triggers by calling each one's
 * registration function in turn. For classes such as MeshEmitter this ties a class id to the
 * callback that later creates and destroys the instance for a script object, so the calls must
 * come before such objects are made.
 */
#include "script/presentation/PresentationTriggerClasses.h"

#include "script/presentation/AnimBankTrigger.h"
#include "script/presentation/AnimationActionTrigger.h"
#include "script/presentation/CameraShaker.h"
#include "script/presentation/EffectTriggers.h"
#include "script/presentation/FogTrigger.h"
#include "script/presentation/LookAtTrigger.h"
#include "script/presentation/MeshEmitter.h"
#include "script/presentation/ParticleSystemVolume.h"
#include "script/presentation/SoundDefTrigger.h"
#include "script/presentation/SoundMixTriggers.h"
#include "script/presentation/SoundMusicTrigger.h"
#include "script/presentation/SoundVarietyAsyncTrigger.h"
#include "script/presentation/TutorialTextObject.h"
#include "script/presentation/WeatherTriggers.h"

// MeshEmitter and ParticleSystemVolume keep their class info in a local static, which is built
// once however often they are called. SoundDefTrigger also registers a restore handler, and a
// second call would repeat that step.
void InitPresentationTriggerClasses() {
  TutorialTextObject::InitClass();
  CameraShaker::InitClass();
  Bloom::BloomTrigger::InitClass();
  FlashTrigger::InitClass();
  BlurTrigger::InitClass();
  AmbienceTrigger::InitClass();
  LookAtTrigger::InitClass();
  AnimationBank::InitAnimBankTriggerClass();
  AnimationActionTrigger::InitClass();
  MeshEmitter::InitClass();
  ParticleSystemVolume::InitClass();
  FogTrigger::FogTrigger::InitClass();
  WeatherExteriorTrigger::WeatherExteriorTrigger::InitClass();
  WeatherInteriorTrigger::WeatherInteriorTrigger::InitClass();
  SoundDefTrigger::InitClass();
  SoundBusTrigger::InitClass();
  SoundOcclusionTrigger::InitClass();
  SoundZoneTrigger::InitClass();
  SoundVarietyAsyncTrigger::InitClass();
  SoundMusicTrigger::InitClass();
}
