// Writes all of a buffer to a file descriptor, as far as it will take it.
#pragma once

#include <cstddef>
#include <string_view>

namespace unix_command {

// Writes again after a short write or an interrupted one. False when the
// descriptor takes no more (errno tells why); what it took stays written.
bool WriteAll(int fd, std::string_view bytes);

}  // namespace unix_command
