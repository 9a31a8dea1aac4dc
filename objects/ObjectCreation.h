#pragma once
// Soldiers made at run time by the level's spawners, under the level's soldier cap.
// A creation below the cap makes the soldier at once; at the cap it waits in a ring of
// 15 entries (14 can wait), and each frame the farthest soldiers are asked to remove
// themselves (event 42 at their script objects) to make room for the waiting ones and
// for those asked this frame. A waiting creation is made on a later frame once there
// is room, and the spawner hears event 44 with the new soldier's script object. A
// soldier counts from his creation until his scene object is destroyed, however that
// happens. Every pool is fixed: at most 30 soldiers live at once. Main thread only.

#include <cstdint>

class CSoldierObject;
class SceneNode;
class SpawnNpc;
class TriggerObject;

namespace ObjectCreation {

// The soldiers a level can have alive at once, whatever its data asks for.
constexpr int kMaxSoldiers = 30;
// The creation ring; one entry stays free, so 14 creations can wait.
constexpr int kQueueSize = 15;
// A creation waiting longer than this many frames adds to the soldiers the cap asks to
// leave each frame.
constexpr int kQueueAgeLimit = 6;
// The frame counter's value at a level start.
constexpr int kFirstFrame = 3;

// The classes CreateObject makes by their ids: destructible props (two ids), particle
// systems (two ids) and projectors; any other id is a simulation node's type.
constexpr uint32_t kDestructableClass = 0x9ED0B804;
constexpr uint32_t kMechanicClass = 0xA8E29EC6;
constexpr uint32_t kParticleSystemClass = 0xB9C3F99C;
constexpr uint32_t kEffectClass = 0x289BFB1B;
constexpr uint32_t kProjectorClass = 0x75C2BC65;

// What CreateNPC did with a request: made the soldier, queued the request, or refused
// it (the queue was full or the soldier could not be made).
enum class CreateResult { kCreated, kQueued, kRefused };

}  // namespace ObjectCreation

// Level start and restart: no soldiers, nothing waiting, the cap the level's own
// (negative counts as 0, more than 30 as 30), the frame counter back to its start,
// and the dropped items emptied (their container keeps the capacity the level load
// gave it).
void InitObjectCreators(int32_t levelSoldierCap);
// Level end: the soldiers are forgotten (the scene gives them back) and the dropped
// items' container goes.
void ShutdownObjectCreators();
// One frame: ages the waiting creations, asks the farthest soldiers to leave when more
// are wanted than the cap has room for, then makes waiting soldiers while there is
// room.
void UpdateObjectCreation();
// Below the cap, the soldier now; at the cap, the request queued and null. The result
// says which, and that a request was refused.
CSoldierObject* CreateNPC(SpawnNpc* spawner, uint32_t type, ObjectCreation::CreateResult* result = nullptr);
// Counts the request this frame, then queues it; false when the ring is full.
bool QueueCreateNPC(SpawnNpc* spawner, uint32_t type);
// Makes the spawner's soldier of the type now: set up from the spawner's record, placed
// in its area, added to the scene and to the encounter director. Null, with a message
// and nothing counted, when 30 soldiers live or the type cannot be made.
CSoldierObject* ForceCreateNPC(SpawnNpc* spawner, uint32_t type);
// Asks the farthest soldiers from the first player to leave so that `wanted` more fit
// under the cap; answers how many were asked.
int NonVisDestructFarthestSoldiers(int wanted);
// Forgets a spawner's waiting creations (the spawner is going away).
void ForgetQueuedNPCs(const SpawnNpc* spawner);

// An object of the class for the trigger: a destructible prop at its placement (the
// prop's static object is answered), a particle system there or a projector, each in
// the scene; any other class id makes a simulation node of that type and name, which
// is not answered. Null when nothing is made.
SceneNode* CreateObject(TriggerObject* trigger, uint32_t classId, uint32_t type);
// Whether the soldier is a live one made here.
bool IsCreatedSoldier(const CSoldierObject* soldier);
// An object made here is done (a dead soldier has faded out): it leaves the scene two
// frames on, its script object loses its unique id, and the script object of the
// trigger it was made for hears event 46.
void DelayDestroyObject(SceneNode* object);

int GetNumActiveSoldiers();
int GetMaxActiveSoldiers();
int GetNumQueuedNPCs();
int GetObjectCreationFrame();
// A live soldier made here, by creation order, oldest first (null past the end).
CSoldierObject* GetActiveSoldier(int index);
