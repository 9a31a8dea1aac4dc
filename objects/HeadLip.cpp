#include "objects/HeadLip.h"

void HeadLip::InitClass() {}
void HeadLip::PropagateJawValues() {}
