#pragma once
// Start-up registration of the placed presentation triggers: the tutorial text, the
// camera shaker, the bloom, flash, blur and ambience triggers, the mesh emitter, the
// fog and weather triggers, the animation action trigger and the look-at and
// animation-bank triggers, and the placed sound, mix bus, occlusion, sound zone,
// variety bank and music triggers (their script classes and restore handlers). Main
// thread.

void InitPresentationTriggerClasses();
