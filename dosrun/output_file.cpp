#include "dosrun/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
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

// The path the links from `path` lead to: the file to replace, or to make.
base::Result<std::string> linkedPath(std::string path) {
  for (int hops = 0; hops < MostLinks; ++hops) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    char target[PATH_MAX];
    ssize_t length = readlink(path.c_str(), target, sizeof target - 1);
    if (length < 0) return fromErrno();
    std::string next(target, static_cast<size_t>(length));
    path = next.front() == '/' ? next : folderOf(path) + "/" + next;
  }
  return base::Failure{std::strerror(ELOOP)};
}

FileIdentity identityOf(const struct stat& info) { return {info.st_dev, info.st_ino, S_ISREG(info.st_mode)}; }

base::Result<void> writeAll(int fd, const std::string& bytes) {
  if (!unix_command::WriteAll(fd, bytes)) return fromErrno();
  return {};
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

base::Result<OutputFile> OutputFile::Open(const std::string& path) {
  struct stat info;
  bool exists = stat(path.c_str(), &info) == 0;
  if (!exists && errno != ENOENT) return fromErrno();
  if (exists && S_ISDIR(info.st_mode)) return base::Failure{std::strerror(EISDIR)};
  if (exists && !S_ISREG(info.st_mode)) {
    int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0 && errno == ENXIO && S_ISFIFO(info.st_mode)) return base::Failure{"nothing reads from this FIFO"};
    if (fd < 0) return fromErrno();
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    OutputIdentity identity{true, identityOf(info), {}, {}};
    return OutputFile(path, fd, "", identity);
  }

  base::Result<std::string> replacing = linkedPath(path);
  if (!replacing) return base::Failure{replacing.error()};
  OutputIdentity identity;
  if (exists) {
    if (faccessat(AT_FDCWD, replacing->c_str(), W_OK, AT_EACCESS) != 0) return fromErrno();
    identity = {true, identityOf(info), {}, {}};
  } else {
    struct stat folder;
    if (stat(folderOf(*replacing).c_str(), &folder) != 0) return fromErrno();
    identity = {false, {}, identityOf(folder), nameOf(*replacing)};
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
    base::Result<void> written = writeAll(inPlace_, bytes);
    int fd = std::exchange(inPlace_, -1);
    if (close(fd) != 0 && written) return fromErrno();
    return written;
  }
  base::Result<std::pair<int, std::string>> created = createBeside(replacing_);
  if (!created) return base::Failure{created.error()};
  auto [fd, name] = *created;
  base::Result<void> written = writeAll(fd, bytes);
  if (written && fsync(fd) != 0) written = fromErrno();
  if (close(fd) != 0 && written) written = fromErrno();
  if (written && rename(name.c_str(), replacing_.c_str()) != 0) written = fromErrno();
  if (!written) unlink(name.c_str());
  return written;
}

}  // namespace dosrun
