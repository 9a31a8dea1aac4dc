#pragma once
// Start-up registration of the level's logic objects and level-flow triggers: the
// counter, the basic timer, the dispatcher, the checkpoint trigger, the level-switch
// and end-of-level triggers (their script classes and restore handlers). Main thread.

void InitLogicTriggerClasses();
