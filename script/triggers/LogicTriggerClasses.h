#pragma once
// Start-up registration of the level's logic objects and level-flow triggers: the
// counter, the basic timer, the dispatcher, the checkpoint trigger, the level-switch
// and end-of-level triggers, and the volumes that act on what stands in them (direct
// damage, compartment streaming, light volumes, path-finding disable, message relay,
// area effects): their script classes and restore handlers. Main thread.

void InitLogicTriggerClasses();
