#pragma once
// The local player that a game port drives: the avatar whose controller has the port.

class Player;

// Null when no avatar of the scene is driven by the port.
Player* PlayerOfPort(int port);
// Whether the player holds its grenade (a player without weapon models holds none).
bool IsHoldingGrenade(const Player& player);
