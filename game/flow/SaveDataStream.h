#pragma once
// The save data's part of the checkpoint bit stream, described once for both
// directions (the settings' serializer mode chooses): the player objectives, the
// four start-configuration bits of the core settings block (its start
// configuration byte's high four bits), then the first view's fog: start and end
// distances as floats and its colour as four bytes (red, green, blue, alpha).
// Writing then asks every placed trigger's script object to append its own state
// (TriggerObject::Save); a read takes the values above and leaves what follows to
// those objects' restore steps.
//
// Reading checks every value before it takes any: a distance that is not a finite
// number or a colour byte with its ninth bit set means the stream is not save data; that is
// printed with the value at fault, nothing is changed, and the result is false.
// Main thread only.

class CGameSettings;

bool SerializeSaveData(CGameSettings& settings);
