#pragma once
// Adds up the blocks of the save memory that files need.

#include <cstdint>

#include "savedata/VeskmcTypes.h"

namespace Veskmc {

class RVLDriver;

class BlockCalculator {
 public:
  virtual void Clear() = 0;
  virtual uint32_t GetResult() = 0;
  virtual void SetFileInfo(const CardID& card, const FileInfo& description) = 0;
  virtual ~BlockCalculator() = default;
};

class BlockCalculatorImp : public BlockCalculator {
 public:
  constexpr BlockCalculatorImp() = default;
  void Init(RVLDriver* driver, uint32_t blockSize);
  void Clear() override;
  // The total blocks of the files given since the last Clear.
  uint32_t GetResult() override { return mTotalBlocks; }
  // Adds the blocks the file needs (none without a driver).
  void SetFileInfo(const CardID& card, const FileInfo& description) override;

  RVLDriver* mpDriver = nullptr;
  uint32_t mTotalBlocks = 0;
  uint32_t mFileCount = 0;
  uint32_t mBlockSize = 0;
  bool mHasFiles = false;
};

}  // namespace Veskmc
