#pragma once
// The local player that a game port drives: the avatar whose controller has the port.

class IAvatarContext;

// Null when no avatar of the scene is driven by the port.
IAvatarContext* PlayerOfPort(int port);
// Whether the port's player holds its grenade (a player without weapon models holds
// none).
bool IsHoldingGrenade(const IAvatarContext& player);
