#include "platform/subset.h"

[[nodiscard]] uint16_t Count(void);
