// What dosrun does to its own process: standard descriptors that were closed
// kept so, a file size limit taken as the write error it is, an end signal
// held while files are half made, and ending by a signal as a command that
// did not catch it ends.
#pragma once

#include <signal.h>

namespace dosrun {

// A standard descriptor that dosrun was started without is taken by
// /dev/null opened the wrong way round, so that nothing else opened takes its
// number and every use of it fails as on a closed one (a write to standard
// output with EBADF).
void KeepClosedStandardDescriptorsClosed();

// SIGXFSZ ignored, whatever dosrun was started with: a write past a file
// size limit (`ulimit -f`) then fails with EFBIG, in dosrun and in its
// emulation child, and is reported and cleaned up as any failed write is.
void TakeFileSizeLimitAsAnError();

// While one lives, SIGTERM, SIGINT and SIGHUP wait (the wait for the
// emulation takes them); when it ends, one that came ends dosrun.
class EndSignalsHeld {
 public:
  EndSignalsHeld();
  ~EndSignalsHeld();
  EndSignalsHeld(const EndSignalsHeld&) = delete;
  EndSignalsHeld& operator=(const EndSignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

// Ends this process by `signal`, as if it had not been caught.
[[noreturn]] void EndBy(int signal);

}  // namespace dosrun
