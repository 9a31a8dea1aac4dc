/*
 * Sums, file by file, the blocks the driver reports; Init and Clear start the sum again from zero.
 */
#include "savedata/BlockCalculator.h"

#include "savedata/RVLDriver.h"

namespace Veskmc {

void BlockCalculatorImp::Init(RVLDriver* driver, uint32_t blockSize) {
  Clear();
  mpDriver = driver;
  mBlockSize = blockSize;
}

void BlockCalculatorImp::Clear() {
  mTotalBlocks = 0;
  mFileCount = 0;
  mHasFiles = false;
}

void BlockCalculatorImp::SetFileInfo(const CardID& card, const FileInfo& description) {
  // Without a driver the file is still counted, with no blocks.
  if (mpDriver != nullptr) mTotalBlocks += mpDriver->GetFileBlocks(card, &description, nullptr);
  ++mFileCount;
  mHasFiles = true;
}

}  // namespace Veskmc
