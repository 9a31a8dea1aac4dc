// Angle brackets are read from the root; a system header is no folder.
#include <vector>
#include <script/Face.h>
