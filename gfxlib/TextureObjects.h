#pragma once
// Which addresses hold texture objects. Model files name a primitive's texture by
// address; the model checks accept only addresses that a texture object was built at
// (by a model file's loader, a run-time texture array or the program), so a file
// cannot make a render method take arbitrary bytes for a texture.
//
// Threads: any (model files may be linked on a worker); a mutex guards the set.

#include <cstdint>

namespace ZQGLInternal {

void RememberTextureObject(const void* object);
// Forgets every object that starts inside [begin, begin + bytes).
void ForgetTextureObjects(const void* begin, uint64_t bytes);
bool IsTextureObject(const void* object);

}  // namespace ZQGLInternal
