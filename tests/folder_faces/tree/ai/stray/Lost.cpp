// A sub-folder ai/SubFolders.txt does not list.
#include "ai/nav/Search.h"
