/*
 * Registers the script classes for presentation, such as tutorial text, camera shake, screen
 * effects, animation, particles, fog and weather, by calling each class's own start-up function in
 * turn. It keeps no state itself; a new class of this kind needs its call added here.
 */
#include "script/PresentationTriggerClasses.h"

#include "script/AnimBankTrigger.h"
#include "script/AnimationActionTrigger.h"
#include "script/CameraShaker.h"
#include "script/EffectTriggers.h"
#include "script/FogTrigger.h"
#include "script/LookAtTrigger.h"
#include "script/MeshEmitter.h"
#include "script/ParticleSystemVolume.h"
#include "script/TutorialTextObject.h"
#include "script/WeatherTriggers.h"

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
}
