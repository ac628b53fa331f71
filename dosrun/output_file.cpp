#include "dosrun/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#include "unix/write_all.h"

namespace dosrun {

namespace {

constexpr int MostLinks = 40;  // as the kernel follows them
constexpr size_t LongestKeptName = 200;  // of the name, in the new file's name

base::Failure fromErrno() { return {std::strerror(errno)}; }

std::string folderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Where the symbolic link `path` leads, or nothing when `path` is no link.
base::Result<std::optional<std::string>> linkTarget(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return {std::nullopt};
  char target[PATH_MAX];
  ssize_t length = readlink(path.c_str(), target, sizeof target - 1);
  if (length < 0) return fromErrno();
  std::string next(target, static_cast<size_t>(length));
  return {next.front() == '/' ? next : folderOf(path) + "/" + next};
}

// The path the links from `path` lead to: the file to replace, or to make.
base::Result<std::string> linkedPath(std::string path) {
  for (int hops = 0; hops < MostLinks; ++hops) {
    base::Result<std::optional<std::string>> next = linkTarget(path);
    if (!next) return base::Failure{next.error()};
    if (!*next) return path;
    path = **next;
  }
  return base::Failure{std::strerror(ELOOP)};
}

// The descriptor of this process that `path` is the entry of, in its folder
// of descriptors (/proc/PID/fd, or its thread's), which /dev/fd and
// /proc/self/fd are links to.
std::optional<int> descriptorEntry(const std::string& path) {
  std::string name = nameOf(path);
  if (name.empty() || name.size() > 9 || name.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  char* folder = realpath(folderOf(path).c_str(), nullptr);
  if (!folder) return std::nullopt;
  std::string real = folder;
  std::free(folder);
  std::string process = "/proc/" + std::to_string(getpid());
  if (real != process + "/fd" && real != process + "/task/" + std::to_string(gettid()) + "/fd") return std::nullopt;
  return std::atoi(name.c_str());
}

// The descriptor `path` names, itself or through links (/dev/stderr leads to
// /proc/self/fd/2). The link of an open descriptor leads on to its file,
// which is why the descriptor is looked for before each link is followed.
std::optional<int> namedDescriptor(std::string path) {
  for (int hops = 0; hops < MostLinks; ++hops) {
    if (std::optional<int> fd = descriptorEntry(path)) return fd;
    base::Result<std::optional<std::string>> next = linkTarget(path);
    if (!next || !*next) return std::nullopt;
    path = **next;
  }
  return std::nullopt;
}

// A new file beside `path`, with the mode a new file gets; its name.
base::Result<std::pair<int, std::string>> createBeside(const std::string& path) {
  std::string stem = folderOf(path) + "/." + nameOf(path).substr(0, LongestKeptName) + "." +
                     std::to_string(getpid()) + ".";
  for (int attempt = 0;; ++attempt) {
    std::string name = stem + std::to_string(attempt);
    int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0) return std::pair{fd, name};
    if (errno != EEXIST || attempt == 100) return fromErrno();
  }
}

}  // namespace

bool OutputIdentity::sameAs(const OutputIdentity& other) const {
  if (exists != other.exists) return false;
  if (exists) return file.sameFile(other.file);
  return folder.sameFile(other.folder) && name == other.name;
}

bool OutputIdentity::clashesWith(const OutputIdentity& other) const {
  if (exists && !file.regular) return false;
  if (descriptor && other.descriptor) return false;
  return sameAs(other);
}

// A copy of descriptor `fd`, which must be open for writing, and what it writes.
base::Result<std::pair<int, OutputIdentity>> copyOfDescriptor(int fd) {
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0) return fromErrno();
  if ((flags & O_ACCMODE) == O_RDONLY) return base::Failure{std::strerror(EBADF)};
  // Every descriptor dosrun opens is closed on exec, and none it was handed
  // is: one marked so is an earlier output's copy, not the caller's.
  int descriptorFlags = fcntl(fd, F_GETFD);
  if (descriptorFlags < 0) return fromErrno();
  if (descriptorFlags & FD_CLOEXEC) return base::Failure{std::strerror(EBADF)};
  struct stat info;
  if (fstat(fd, &info) != 0) return fromErrno();
  int copy = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (copy < 0) return fromErrno();
  OutputIdentity identity{true, FileIdentity::Of(info), {}, {}};
  identity.descriptor = true;
  return std::pair{copy, identity};
}

base::Result<OutputFile> OutputFile::Open(const std::string& path) {
  if (std::optional<int> fd = namedDescriptor(path)) {
    base::Result<std::pair<int, OutputIdentity>> copy = copyOfDescriptor(*fd);
    if (!copy) return base::Failure{copy.error()};
    return OutputFile(path, copy->first, "", copy->second);
  }
  struct stat info;
  bool exists = stat(path.c_str(), &info) == 0;
  if (!exists && errno != ENOENT) return fromErrno();
  if (exists && S_ISDIR(info.st_mode)) return base::Failure{std::strerror(EISDIR)};
  if (exists && !S_ISREG(info.st_mode)) {
    int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0 && errno == ENXIO && S_ISFIFO(info.st_mode)) return base::Failure{"nothing reads from this FIFO"};
    if (fd < 0) return fromErrno();
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    OutputIdentity identity{true, FileIdentity::Of(info), {}, {}};
    return OutputFile(path, fd, "", identity);
  }

  base::Result<std::string> replacing = linkedPath(path);
  if (!replacing) return base::Failure{replacing.error()};
  OutputIdentity identity;
  if (exists) {
    if (faccessat(AT_FDCWD, replacing->c_str(), W_OK, AT_EACCESS) != 0) return fromErrno();
    identity = {true, FileIdentity::Of(info), {}, {}};
  } else {
    struct stat folder;
    if (stat(folderOf(*replacing).c_str(), &folder) != 0) return fromErrno();
    identity = {false, {}, FileIdentity::Of(folder), nameOf(*replacing)};
  }
  base::Result<std::pair<int, std::string>> tried = createBeside(*replacing);
  if (!tried) return base::Failure{tried.error()};
  close(tried->first);
  unlink(tried->second.c_str());
  return OutputFile(path, -1, *replacing, identity);
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : path_(std::move(other.path_)), inPlace_(other.inPlace_), replacing_(std::move(other.replacing_)),
      identity_(std::move(other.identity_)) {
  other.inPlace_ = -1;
}

OutputFile::~OutputFile() {
  if (inPlace_ >= 0) close(inPlace_);
}

base::Result<void> OutputFile::Write(const std::string& bytes) {
  if (inPlace_ >= 0) {
    base::Result<void> written = unix_command::WriteAll(inPlace_, bytes);
    int fd = std::exchange(inPlace_, -1);
    if (close(fd) != 0 && written) return fromErrno();
    return written;
  }
  base::Result<std::pair<int, std::string>> created = createBeside(replacing_);
  if (!created) return base::Failure{created.error()};
  auto [fd, name] = *created;
  base::Result<void> written = unix_command::WriteAll(fd, bytes);
  if (written && fsync(fd) != 0) written = fromErrno();
  if (close(fd) != 0 && written) written = fromErrno();
  if (written && rename(name.c_str(), replacing_.c_str()) != 0) written = fromErrno();
  if (!written) unlink(name.c_str());
  return written;
}

}  // namespace dosrun
