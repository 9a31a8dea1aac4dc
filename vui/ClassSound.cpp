// The Sound class: attachSound picks one of its movie's exported sounds by name and
// start asks the host to play it (slot 23). The object names its movie by serial and
// its sound by character index, so a movie unloaded meanwhile leaves it silent.

#include "vui/VyxBuiltinObjects.h"
#include "vui/VyxFile.h"
#include "vui/VyxPlayer.h"

namespace {

VyxSound* SoundReceiver(VyxValue* receiver) {
  return receiver != nullptr && receiver->IsKind(kVyxKindSound) ? static_cast<VyxSound*>(receiver) : nullptr;
}

// The first export of the name decides: a sound is attached, anything else changes nothing.
VyxValue* SoundAttach(VyxValue* receiver, int32_t argc) {
  VyxSound* sound = SoundReceiver(receiver);
  VyxFile* movie = sound != nullptr ? VyxFindFileBySerial(sound->movieSerial) : nullptr;
  if (movie == nullptr || argc < 1) return gpUndefinedValue;
  const ZQStringC name = VyxTextOf(VyxArg(0, argc));
  const char* exportName = nullptr;
  const int32_t character = movie->FindExport(name.c_str(), exportName);
  if (character >= 0 && movie->SoundHandle(character) != nullptr) {
    sound->soundCharacter = character;
    sound->linkageName = exportName;
  }
  return gpUndefinedValue;
}

VyxValue* SoundStart(VyxValue* receiver, int32_t) {
  VyxSound* sound = SoundReceiver(receiver);
  if (sound == nullptr || sound->soundCharacter < 0) return gpUndefinedValue;
  VyxFile* movie = VyxFindFileBySerial(sound->movieSerial);
  void* handle = movie != nullptr ? movie->SoundHandle(sound->soundCharacter) : nullptr;
  if (handle == nullptr) {
    VyxPrint("<WARNING> Vyx: sound \"%s\" is gone with its movie; it does not play\n", sound->linkageName.c_str());
    sound->soundCharacter = -1;
    return gpUndefinedValue;
  }
  if (gVyxFuncs.startSound != nullptr) gVyxFuncs.startSound(handle, sound->linkageName.c_str());
  return gpUndefinedValue;
}

// A started sound plays on.
VyxValue* SoundStop(VyxValue*, int32_t) { return gpUndefinedValue; }

constexpr VyxMemberName kSoundNames[] = {{"attachSound", 1}, {"start", 2}, {"stop", 3}};
const VyxMemberIndex sSoundIndex(kSoundNames);

constexpr VyxNativeRoutine kSoundRoutines[] = {SoundAttach, SoundStart, SoundStop};
VyxMethodTable<3> sSoundMethods(kSoundRoutines);

}  // namespace

VyxSound::VyxSound(VyxValue* context) : VyxObject(kVyxKindSound) {
  if (context == nullptr || !context->IsInstance()) return;
  VyxCIH* root = static_cast<VyxCIH*>(context)->getRootAnimation();
  if (root != nullptr && root->movie != nullptr) movieSerial = root->movie->serial;
}

VyxValue* VyxSound::objectMemberLookup(VyxValue* thisObject, const ZQStringC& name) {
  if (thisObject == nullptr) return nullptr;
  const int32_t member = sSoundIndex.Find(name);
  return member != 0 ? sSoundMethods.Get(member - 1) : VyxObject::objectMemberLookup(thisObject, name);
}

void VyxSound::CleanNativeFunctions() { sSoundMethods.Clean(); }
