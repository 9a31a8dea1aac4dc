#pragma once
// What an avatar leaves where it falls: its primary weapon as a pickup on the ground
// beneath it, which lies there for 30 seconds. This is the drop every avatar makes
// unless its own class makes another. Main thread only.

class CStaticObject;
class IAvatarContext;

// The pickup made, or null when the avatar has no node, no primary weapon (or one
// without an id), no ground within 2.0 of it, or the pickup could not be made.
CStaticObject* DropGearPack(IAvatarContext& avatar);
