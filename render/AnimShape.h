#pragma once
// Flip-book textures: a shape file whose shapes are the frames, played at a fixed rate
// in one of six modes. Whenever the frame changes, every texture object registered
// with the animation shows the new frame from the next RebindTARs on. Compartments and
// static meshes create them, register their textures, Update them and rebind before
// drawing. Main thread only.
//
// Play modes: 'L' loop forward, 'l' loop backward, 'O' once forward (stops on the last
// frame), 'o' once backward (stops on frame 0), 'P' / 'p' ping-pong forward / backward,
// '-' stopped.

#include <cstdint>

namespace ZQGL {
class Model;
class TAR;
}

// The value of a hexadecimal text; a character that is not a hex digit counts as 0.
uint32_t HexStrToInt(const char* text);

class AnimShape {
 public:
  struct InitParams {
    char mode = 'L';
    float rate = 30.0f;  // frames per second
  };

  // The shape file must have passed SHAPE_checkfile; it is not owned.
  explicit AnimShape(void* shapeFile);
  AnimShape(const AnimShape& other);
  AnimShape& operator=(const AnimShape& other);
  ~AnimShape();

  void Init(void* shapeFile);
  // Advances by `ticks` game frames of 1/59.94 s.
  void Update(float ticks);
  // Advances by a number of animation frames. A file without frames stays stopped.
  void AdvanceFrames(float frames);
  // When the frame changed: every registered texture object shows the new frame.
  void RebindTARs();
  // False when the array could not grow.
  bool RegisterTAR(ZQGL::TAR* texture);
  void UnRegisterTAR(ZQGL::TAR* texture);
  // Every texture object that `model` lists under the animation's name (the name of
  // its file's first shape) follows the animation, or no longer does.
  void RegisterModelTARs(const ZQGL::Model& model);
  void UnRegisterModelTARs(const ZQGL::Model& model);
  // The four-character name of the file's first shape, zero-terminated.
  void GetName(char (&name)[5]) const;

  // Puts the animation at a mode and position directly (the frame shown is not
  // changed until the next advance).
  void SetPlayState(char mode, float position) {
    m_mode = mode;
    m_position = position;
  }

  uint32_t GetId() const { return m_id; }
  char GetMode() const { return m_mode; }
  int GetFrameCount() const { return m_frameCount; }
  float GetPosition() const { return m_position; }
  bool FrameChanged() const { return m_frameChanged; }
  const void* GetShownShape() const { return m_shown; }
  const void* GetShapeFile() const { return m_file; }
  int GetTARCount() const { return m_tarCount; }
  static AnimShape* GetFirst() { return ms_pShapes; }
  AnimShape* GetNext() const { return m_next; }

 private:
  void Link();
  void Unlink();
  void CopyTARs(const AnimShape& other);

  uint32_t m_id = 0;
  char m_mode = 'L';
  bool m_doubleFrame = false;
  bool m_frameChanged = false;
  int32_t m_frameCount = 0;
  float m_rate = 30.0f;
  float m_position = -1.0f;
  const void* m_shown = nullptr;
  const void* m_newFrame = nullptr;
  void* m_file = nullptr;
  ZQGL::TAR** m_tars = nullptr;
  int m_tarCount = 0;
  int m_tarCapacity = 0;
  AnimShape* m_next = nullptr;

  static AnimShape* ms_pShapes;
};
