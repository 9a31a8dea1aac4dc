#pragma once
// The local player that a game port drives: the avatar whose controller has the port,
// seen both as an avatar and as what the input layer asks of a player.

class IAvatarContext;
class IInputPlayer;

struct PortPlayer {
  IAvatarContext* avatar = nullptr;
  IInputPlayer* input = nullptr;
};

// Both null when no avatar of the scene is driven by the port.
PortPlayer PlayerOfPort(int port);
