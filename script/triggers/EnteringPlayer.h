#pragma once
// The player a trigger's entry, exit or prompt event names: the scene's avatar whose
// script object sent the event, or the avatar the event carries as its data (the
// proximity tracker sends the entering node so). Null, or index -1, when the event
// names no player's avatar. Main thread only.

class IAvatarContext;
class IEvent;

IAvatarContext* EnteringPlayer(const IEvent& event);
int EnteringPlayerIndex(const IEvent& event);
