#include "script/PresentationTriggerClasses.h"

#include "script/CameraShaker.h"
#include "script/TutorialTextObject.h"

void InitPresentationTriggerClasses() {
  TutorialTextObject::InitClass();
  CameraShaker::InitClass();
}
