/*
 * Collects vertices in CPU-filled buffers and draws them as one primitive through a named render
 * method. Init finds the method and the published matrix, allocates memory and binds the buffers
 * to the draw array by field name. Begin then locks the array, AddVertex writes at mCount, and End
 * unlocks and draws. A batch longer than 192 vertices goes out in several fills, with mCount
 * serving as both write position and pending count.
 */
#include "gfxlib/SingleDraw.h"

#include <bit>
#include <cstring>
#include <new>

#include "core/BigEndian.h"
#include "gfxlib/DynamicLoader.h"
#include "gfxlib/PrintMessage.h"
#include "gfxlib/RenderContext.h"
#include "gfxlib/RenderMethod.h"
#include "gfxlib/TAR.h"
#include "gfxlib/ZQGLMemory.h"

namespace ZQGLInternal {

// Console memory behind each drawer's primitive: the State field points at `state`,
// a copy of the drawer's render state refreshed before every draw, so the drawer
// itself may live anywhere. The Parameters field is the array's chunk record.
struct SingleDrawRecord {
  ZQGL::GeoPrimState state;
  // The primitive follows, sized for its method's fields.
  ZQGL::GeoPrim* Primitive() { return reinterpret_cast<ZQGL::GeoPrim*>(this + 1); }
};

namespace {

constexpr uint32_t kCoordinateBytes = 12, kColourBytes = 4, kUVBytes = 8;
constexpr const char* kProjectionName = "ZQGL::ViewPort::gpModelViewProjectionMatrix";

constexpr uint32_t kCoordinateBufferBytes = SingleDraw::kMaxVertices * kCoordinateBytes;
constexpr uint32_t kColourBufferBytes = SingleDraw::kMaxVertices * kColourBytes;
constexpr uint32_t kUVBufferBytes = SingleDraw::kMaxVertices * kUVBytes;

uint8_t* AllocateBuffer(uint32_t bytes, const char* label) { return static_cast<uint8_t*>(ZQGLMalloc(bytes, label)); }

void FreeBuffer(uint8_t* data, uint32_t bytes) {
  if (data != nullptr) ZQGLFree(data, bytes);
}

}  // namespace

SingleDraw::SingleDraw(const char* methodName, const Labels& labels) : mMethodName(methodName), mLabels(labels) {}

SingleDraw::~SingleDraw() {
  FreeBuffers();
  if (mpRecord != nullptr) {
    // The record was built with placement new, so its destructor is called by hand before the
    // block goes back with the size it was allocated with.
    mpRecord->~SingleDrawRecord();
    ZQGLFree(mpRecord, mRecordBytes);
  }
}

// All or nothing: if one allocation fails, those that succeeded are released and the pointers
// return to null.
bool SingleDraw::AllocateBuffers() {
  mpCoordinates = AllocateBuffer(kCoordinateBufferBytes, mLabels.coordinates);
  mpColours = AllocateBuffer(kColourBufferBytes, mLabels.colours);
  if (mLabels.uv != nullptr) mpUVs = AllocateBuffer(kUVBufferBytes, mLabels.uv);
  if (mpCoordinates != nullptr && mpColours != nullptr && (mLabels.uv == nullptr || mpUVs != nullptr)) return true;
  FreeBuffers();
  return false;
}

void SingleDraw::FreeBuffers() {
  FreeBuffer(mpCoordinates, kCoordinateBufferBytes);
  FreeBuffer(mpColours, kColourBufferBytes);
  FreeBuffer(mpUVs, kUVBufferBytes);
  mpCoordinates = mpColours = mpUVs = nullptr;
}

bool SingleDraw::Init() {
  if (mInitialised) return true;
  ZQGL::RenderMethod* method = FindRenderMethod(mMethodName);
  if (method == nullptr) {
    ZQGL::PrintMessage(0, "%s: the render method is not linked in; nothing will be drawn\n", mMethodName);
    return false;
  }
  bool published = false;
  void* projection = ZQGL::DynamicLoader::GetRegisteredVar(kProjectionName, published);
  if (!published || projection == nullptr) {
    ZQGL::PrintMessage(0, "%s: %s is not published; nothing will be drawn\n", mMethodName, kProjectionName);
    return false;
  }
  const uint32_t bytes = sizeof(SingleDrawRecord) + ZQGL::GeoPrim::SizeFor(method->FieldCount());
  void* block = ZQGLMalloc(bytes, nullptr);
  if (block == nullptr || !AllocateBuffers()) {
    if (block != nullptr) ZQGLFree(block, bytes);
    ZQGL::PrintMessage(0, "%s: out of memory for the vertex buffers\n", mMethodName);
    return false;
  }
  // Clearing comes before the placement new, so it cannot wipe what the constructor sets, and the
  // primitive's fields behind the record start as zero.
  std::memset(block, 0, bytes);
  mpRecord = new (block) SingleDrawRecord;
  mRecordBytes = bytes;
  ZQGL::GeoPrim* primitive = mpRecord->Primitive();
  primitive->renderMethod.set(method);
  primitive->program.set(nullptr);
  mState.SetPrimitiveType(static_cast<ZQGL::PrimitiveType>(mPrimitiveType));
  mArray.SetPrimitiveType(mPrimitiveType);
  if (!mArray.SetGeoPrim(primitive)) {
    ZQGL::PrintMessage(0, "%s: out of memory for the primitive; nothing will be drawn\n", mMethodName);
    return false;
  }
  mArray.SetParamName("Parameters");
  mArray.SetVar("MVMatrix", projection, 0, 1);
  mArray.SetVar("Coordinates", mpCoordinates, kCoordinateBytes, -1);
  mArray.SetVar("Colours", mpColours, kColourBytes, -1);
  if (mpUVs != nullptr) mArray.SetVar("UV", mpUVs, kUVBytes, -1);
  mArray.SetVar("State", &mpRecord->state, 0, 1);
  mInitialised = true;
  // A texture chosen before initialisation was only stored; it is bound here.
  if (mpTexture != nullptr) mArray.SetVar("Texture", mpTexture, 0, 1);
  return true;
}

// The array cannot cut fans and line strips into chunks; the drawer's own fills are
// small enough to be drawn whole, without the shared list.
void SingleDraw::SwitchType(int32_t type) {
  mPrimitiveType = type;
  mState.SetPrimitiveType(static_cast<ZQGL::PrimitiveType>(type));
  mArray.SetDisplayListLending(mArray.SetPrimitiveType(type));
}

void SingleDraw::Begin(int32_t type) {
  if (!Init()) return;
  // A batch left open is drawn as it stands before the new one starts.
  if (mCount > 0) End();
  // An open batch has to be drawn with its own type, so the switch comes after the End above.
  if (type != mPrimitiveType) SwitchType(type);
  // All fills share one set of buffers, so earlier draws must finish reading before the CPU
  // overwrites them.
  ZQGL::RenderContextExtension::WaitForDrawsToComplete();
  mArray.Lock();
}

// The buffers are full: draw them and keep what the primitive continues from.
void SingleDraw::StartNextFill() {
  mArray.Unlock();
  // Saved because InternalFlush sets mCount to 0 once the draw succeeds.
  const int drawn = mCount;
  InternalFlush();
  ZQGL::RenderContextExtension::WaitForDrawsToComplete();
  mArray.Lock();
  // With 192 vertices drawn, a triangle strip moves vertices 190 and 191 to the front (24 bytes of
  // coordinates from offset 2280), and the next vertex completes a triangle with them. Since 190
  // is even, the strip's alternating winding carries on unchanged.
  const int keep = mPrimitiveType == ZQGL::PT_TRIANGLESTRIP ? 2 : mPrimitiveType == ZQGL::PT_LINESTRIP ? 1 : 0;
  const int from = drawn - keep;
  std::memmove(mpCoordinates, mpCoordinates + from * kCoordinateBytes, keep * kCoordinateBytes);
  std::memmove(mpColours, mpColours + from * kColourBytes, keep * kColourBytes);
  if (mpUVs != nullptr) std::memmove(mpUVs, mpUVs + from * kUVBytes, keep * kUVBytes);
  mCount = keep;
}

void SingleDraw::AddVertex(const COORD3& position, ZQGL::Colour colour, const COORD2* uv) {
  if (!mInitialised) return;
  // The check runs before writing, so a batch of exactly 192 vertices is left for End and the
  // 193rd triggers the next fill.
  if (mCount == kMaxVertices) StartNextFill();
  uint8_t* coordinates = mpCoordinates + mCount * kCoordinateBytes;
  // The float's bit pattern is stored high byte first: 1.0 is 0x3F800000 and becomes the bytes 3F
  // 80 00 00.
  kestrel::StoreBE32(coordinates, std::bit_cast<uint32_t>(position.x));
  kestrel::StoreBE32(coordinates + 4, std::bit_cast<uint32_t>(position.y));
  kestrel::StoreBE32(coordinates + 8, std::bit_cast<uint32_t>(position.z));
  uint8_t* rgba = mpColours + mCount * kColourBytes;
  rgba[0] = colour.red;
  rgba[1] = colour.green;
  rgba[2] = colour.blue;
  rgba[3] = colour.alpha;
  if (mpUVs != nullptr) {
    // A missing pair is written as zeros; skipping it would leave an older fill's values in this
    // vertex's place.
    const COORD2 st = uv != nullptr ? *uv : COORD2{0, 0};
    kestrel::StoreBE32(mpUVs + mCount * kUVBytes, std::bit_cast<uint32_t>(st.x));
    kestrel::StoreBE32(mpUVs + mCount * kUVBytes + 4, std::bit_cast<uint32_t>(st.y));
  }
  ++mCount;
}

void SingleDraw::End() {
  // Unlocking comes first because a locked array is not drawn.
  mArray.Unlock();
  InternalFlush();
}

void SingleDraw::InternalFlush() {
  if (!mInitialised || mCount == 0) return;
  mpRecord->state = mState;
  // A refused draw leaves the count alone, so the vertices stay pending.
  if (mArray.Draw(static_cast<uint32_t>(mCount))) mCount = 0;
}

void SingleDraw::SetTexture(ZQGL::TAR* texture) {
  // The flush comes before the change so that pending vertices use the texture they were added
  // under.
  InternalFlush();
  mpTexture = texture;
  if (mInitialised) mArray.SetVar("Texture", texture, 0, 1);
}

}  // namespace ZQGLInternal
