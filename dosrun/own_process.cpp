#include "dosrun/own_process.h"

#include <fcntl.h>
#include <unistd.h>

#include "emulator/child_process.h"

namespace dosrun {

void KeepClosedStandardDescriptorsClosed() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1) continue;
    // The lowest free number: this one, the ones below being open.
    int taken = open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
    if (taken != fd && taken >= 0) close(taken);
  }
}

void TakeFileSizeLimitAsAnError() { ::signal(SIGXFSZ, SIG_IGN); }

EndSignalsHeld::EndSignalsHeld() {
  sigset_t ends;
  sigemptyset(&ends);
  for (int signal : emulator::EndSignals) sigaddset(&ends, signal);
  sigprocmask(SIG_BLOCK, &ends, &previous_);
}

EndSignalsHeld::~EndSignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

void EndBy(int signal) {
  ::signal(signal, SIG_DFL);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, signal);
  raise(signal);
  sigprocmask(SIG_UNBLOCK, &one, nullptr);
  _exit(128 + signal);
}

}  // namespace dosrun
