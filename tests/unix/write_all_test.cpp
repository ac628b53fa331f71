// WriteAll: all of a buffer, across the short writes of a pipe, or why the
// descriptor took no more.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "unix/write_all.h"

namespace {

TEST(WriteAll, PutsAllOfABufferLargerThanAPipeHoldsThroughIt) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // Four times what a pipe holds by default, so that the writes come back short.
  std::string bytes(256 * 1024, 'x');
  for (size_t i = 0; i < bytes.size(); i += 4096) bytes[i] = static_cast<char>('a' + i / 4096 % 26);
  std::string read;
  std::thread reader([&] {
    char buffer[1000];
    for (ssize_t got; (got = ::read(fds[0], buffer, sizeof buffer)) > 0;) read.append(buffer, static_cast<size_t>(got));
  });
  base::Result<void> written = unix_command::WriteAll(fds[1], bytes);
  ::close(fds[1]);
  reader.join();
  ::close(fds[0]);
  EXPECT_TRUE(written) << written.error();
  EXPECT_EQ(read, bytes);
}

TEST(WriteAll, SaysWhyADescriptorTakesNoMore) {
  int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  base::Result<void> toFull = unix_command::WriteAll(full, "hi");
  ::close(full);
  EXPECT_EQ(toFull.error(), "No space left on device");
  int closed = ::open("/dev/null", O_WRONLY);
  ::close(closed);
  EXPECT_EQ(unix_command::WriteAll(closed, "hi").error(), "Bad file descriptor");
}

}  // namespace
