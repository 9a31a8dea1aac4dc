#pragma once
// The local player who walked into a trigger's volume: the player index of the avatar
// an entry event (80) carries, or -1 when the event names no player's avatar.
// Main thread only.

class IEvent;

int EnteringPlayerIndex(const IEvent& event);
