// The player's first-person legs during a parachute drop: made from the player's legs
// type when the chute opens (the parachute's script asks), hanging from the player's
// node at its root, and gone after the landing or when the player comes back from
// death. Main thread.
#include "objects/IAnimObjectFactory.h"
#include "player/Player/Player.h"
#include "player/body/PlayerLegs.h"

namespace {

// The attach point the legs hang from: "character_root".
constexpr unsigned int kLegsAttachPoint = 0x0108EDC3;

}  // namespace

void Player::SetupPlayerLegs() {
  if (m_legs.Get() != nullptr) return;
  // Only legs records make legs objects: the factory builds nothing else for class 5.
  CAnimObject* object =
      IAnimObjectFactory::GetSingleton()->AllocateObject(m_legsType, IAnimObjectFactory::kPlayerLegs, nullptr);
  auto* legs = static_cast<PlayerLegs*>(object);
  if (legs == nullptr) return;
  legs->Init(0, this);
  legs->Attach(*this, InheritFromParent::All, kLegsAttachPoint);
  m_legs = legs;
}

void Player::DestroyPlayerLegs() {
  PlayerLegs* legs = m_legs.Get();
  if (legs == nullptr) return;
  legs->Detach();
  legs->MarkForDestruction(0);
  m_legs = nullptr;
}
