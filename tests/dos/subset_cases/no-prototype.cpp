#include "platform/subset.h"

void Beep();
