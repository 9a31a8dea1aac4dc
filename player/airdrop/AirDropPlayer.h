#pragma once
// The player a parachute drop steers: the scene's first avatar, whose state machine
// runs the controlled fall. Null when the scene has no avatar. Main thread.

class SceneNode;

namespace AirDrop {

SceneNode* DropPlayerNode();

}  // namespace AirDrop
