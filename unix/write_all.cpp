#include "unix/write_all.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace unix_command {

base::Result<void> WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return base::Failure{std::strerror(errno)};
    // Only a request of no bytes may take none.
    if (written == 0) return base::Failure{std::strerror(EIO)};
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return {};
}

}  // namespace unix_command
