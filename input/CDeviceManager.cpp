#include "input/CDeviceManager.h"

bool CRevDevice::sm_bDPDsEnabled = true;

int CDeviceManager::GetNumDevices() { return 0; }
int CDeviceManager::GetNumPorts() { return 0; }
int CDeviceManager::GetPortNum(int) { return -1; }
SKeymapEntry* CDeviceManager::GetEventTable(int) { return nullptr; }
bool CRevDevice::IsMissingNunchuk(int) { return false; }
