#include "player/Player.h"

void Player::Init_Create(int) {}
void Player::Init_GameStart() {}
void Player::Reset(int, uint32_t) {}
void Player::PICSCleanup() {}
void Player::PICSShutdown() {}
void PlayerMP::ComputePenetrationFading(Player*) {}
