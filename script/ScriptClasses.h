#pragma once
// Start-up registration of the script classes a level places: the basic trigger, the
// logic and presentation triggers, the scripted sequences and their effects packages,
// the pick-up, weapon and medal triggers, the projectile generators and targets, the
// plane and supply drops, the demolition charge, the objectives and the multiplayer
// modes (their script classes and restore handlers), in a fixed order. Runs once at
// start-up, after the placed characters' and triggers' classes. Main thread.

void InitScriptClasses();
