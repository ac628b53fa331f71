#include "platform/subset.h"

#include <stdio.h>
