// Writes all of a buffer to a file descriptor, as far as it will take it.
#pragma once

#include <cstddef>
#include <string_view>

#include "base/result.h"

namespace unix_command {

// Writes again after a short write or an interrupted one. Fails when the
// descriptor takes no more, saying why; what it took stays written.
base::Result<void> WriteAll(int fd, std::string_view bytes);

}  // namespace unix_command
