// A file that dosrun writes when the run is over, whole or not at all. It is
// opened before the run, so that one that cannot be written stops dosrun
// before it.
//
// A regular file, or one not there yet, is written to a new file beside it
// (in the same folder, with the mode any new file gets), which takes its
// place only once all of it is written, and is removed otherwise: a failure
// leaves the old file as it was. That new file is made only to be written:
// opening tries one and removes it at once, so that dosrun ended by any
// signal during the run leaves nothing behind. Through a symbolic link, the file the link
// leads to is the one replaced, in its own folder, and the link stays. A
// device, a FIFO or a terminal is written in place and never removed; a FIFO
// that nothing reads is refused at once rather than waited on. A path that
// names one of dosrun's own open descriptors (/dev/stdout, /dev/stderr,
// /dev/fd/N, /proc/self/fd/N, or a link to one) is written to that
// descriptor, as `tee` writes it: what the shell opened there (`2>> log`)
// keeps what it held, and a descriptor open only for reading is refused.
#pragma once

#include <string>

#include "base/result.h"
#include "dosrun/file_reading.h"

namespace dosrun {

// The file a path will write: the one there, or a name in a folder.
struct OutputIdentity {
  bool exists = false;
  FileIdentity file;    // when it exists
  FileIdentity folder;  // else: the folder and the name it will have there
  std::string name;
  bool descriptor = false;  // written through one of dosrun's open descriptors

  bool sameAs(const OutputIdentity& other) const;
  // Writing both would lose one: one file that at least one of them
  // replaces. Devices, and descriptors that both write in place, take both.
  bool clashesWith(const OutputIdentity& other) const;
  // A regular file that the run reads.
  bool overwrites(const FileIdentity& read) const { return exists && file.regular && file.sameFile(read); }
};

class OutputFile {
 public:
  static base::Result<OutputFile> Open(const std::string& path);
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) = delete;
  ~OutputFile();

  // All of `bytes`, once.
  base::Result<void> Write(const std::string& bytes);

  const std::string& path() const { return path_; }
  const OutputIdentity& identity() const { return identity_; }

 private:
  OutputFile(std::string path, int inPlace, std::string replacing, OutputIdentity identity)
      : path_(std::move(path)), inPlace_(inPlace), replacing_(std::move(replacing)), identity_(std::move(identity)) {}

  std::string path_;       // as the user gave it
  int inPlace_ = -1;       // a device, FIFO, terminal or descriptor, open for writing
  std::string replacing_;  // else the file to replace or make, links followed
  OutputIdentity identity_;
};

}  // namespace dosrun
