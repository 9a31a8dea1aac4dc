#pragma once
// The flight of bullets, which the scene's update runs in its bullet pass
// (CBullet::UpdateFlight): a projectile first predicts where its path over its life
// meets something, then casts each step that reaches that point; a thrown bullet casts
// each step. A hit becomes a collision record the bullet and the struck node react
// to; a bullet never strikes its own shooter. dt in frames of 1/59.94 s. Main thread
// only.

class CProjectileBullet;
class CThrownBullet;

namespace BulletFlight {

void UpdateProjectileBullet(CProjectileBullet& bullet, float dt);
void UpdateThrownBullet(CThrownBullet& bullet, float dt);

}  // namespace BulletFlight
