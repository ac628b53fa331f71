#include "terminal/terminal_modes.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <initializer_list>

namespace terminal {

namespace {

// Read by the signal handlers, so plain data, set before the handlers can run.
struct SavedState {
  int inputFd = -1;
  bool inputSaved = false;
  termios original{};
  termios raw{};
  bool inputControls = false;  // the input terminal is the controlling terminal
  int screenFd = -1;
  bool screenControls = false;  // the screen terminal is the controlling terminal
  char reset[128] = {};
  size_t resetLength = 0;
  char leave[64] = {};  // the cursor below the picture
  size_t leaveLength = 0;
};
SavedState saved;
volatile sig_atomic_t redrawRequested = 0;

// Only async-signal-safe calls from here on.
void restoreModes(CursorOnLeaving cursor) {
  if (saved.inputSaved) tcsetattr(saved.inputFd, TCSANOW, &saved.original);
  if (saved.screenFd >= 0) {
    ssize_t ignored = write(saved.screenFd, saved.reset, saved.resetLength);
    if (cursor == CursorOnLeaving::BelowThePicture) ignored = write(saved.screenFd, saved.leave, saved.leaveLength);
    (void)ignored;
  }
}

void setBlocked(int signal, bool blocked) {
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigprocmask(blocked ? SIG_BLOCK : SIG_UNBLOCK, &only, nullptr);
}

// From inside the handler of `signal`: lets it take its default action now.
void actAsDefault(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  setBlocked(signal, false);
  raise(signal);
}

void install(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // Keep the keyboard signals out while a handler restores the terminal.
  sigaddset(&action.sa_mask, SIGINT);
  sigaddset(&action.sa_mask, SIGQUIT);
  sigaddset(&action.sa_mask, SIGTERM);
  sigaddset(&action.sa_mask, SIGHUP);
  sigaddset(&action.sa_mask, SIGTSTP);
  sigaddset(&action.sa_mask, SIGCONT);
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, nullptr);
}

void onEndingSignal(int signal) {
  int savedErrno = errno;
  restoreModes(CursorOnLeaving::BelowThePicture);
  // End the way the signal would have ended the process, so the shell sees it.
  actAsDefault(signal);
  errno = savedErrno;
}

bool inForeground(int fd) { return tcgetpgrp(fd) == getpgrp(); }

// Continued after a stop (Ctrl-Z, or SIGSTOP that no handler sees): in the
// foreground, the keys go raw again and the screen is drawn afresh, since
// whatever ran meanwhile drew over it and may have set the modes back.
// Continued in the background, the terminal is left alone; a terminal of
// another session has no background.
void onContinue(int) {
  int savedErrno = errno;
  if (saved.inputSaved && (!saved.inputControls || inForeground(saved.inputFd))) {
    tcsetattr(saved.inputFd, TCSANOW, &saved.raw);
  }
  if (saved.screenFd >= 0 && (!saved.screenControls || inForeground(saved.screenFd))) redrawRequested = 1;
  errno = savedErrno;
}

bool continuePending() {
  sigset_t pending;
  sigpending(&pending);
  return sigismember(&pending, SIGCONT) == 1;
}

void onStop(int) {
  int savedErrno = errno;
  restoreModes(CursorOnLeaving::BelowThePicture);
  actAsDefault(SIGTSTP);
  // Stop the same way next time.
  setBlocked(SIGTSTP, true);
  install(SIGTSTP, onStop);
  // Stopped and continued, SIGCONT waits here (blocked) for onContinue. A
  // process group that no shell's job control looks after (orphaned) is not
  // stopped at all: then the command goes on at once, as if continued.
  if (!continuePending()) onContinue(SIGCONT);
  errno = savedErrno;
}

void onResize(int) { redrawRequested = 1; }

void blockEndingSignals(bool block) {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP, SIGCONT}) sigaddset(&set, signal);
  sigprocmask(block ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}

}  // namespace

void RestoreOnSignals() {
  for (int signal : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
    struct sigaction old {};
    sigaction(signal, nullptr, &old);
    // A signal ignored by whoever started us (nohup, a background job) stays ignored.
    if (old.sa_handler == SIG_IGN) continue;
    install(signal, onEndingSignal);
  }
  struct sigaction old {};
  sigaction(SIGTSTP, nullptr, &old);
  if (old.sa_handler != SIG_IGN) install(SIGTSTP, onStop);
  install(SIGWINCH, onResize);
  install(SIGCONT, onContinue);
}

bool EnterRawKeys(int inputFd, bool controllingTerminal) {
  termios original;
  if (tcgetattr(inputFd, &original) != 0) return false;
  termios raw = original;
  raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_lflag &= ~(ECHO | ECHONL | ICANON | IEXTEN);
  // The terminal signals only its own session; the keys of another one are
  // read as bytes and raise their signals here.
  if (!controllingTerminal) raw.c_lflag &= ~ISIG;
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  blockEndingSignals(true);
  saved.inputFd = inputFd;
  saved.original = original;
  saved.raw = raw;
  saved.inputControls = controllingTerminal;
  saved.inputSaved = true;
  tcsetattr(inputFd, TCSANOW, &raw);
  blockEndingSignals(false);
  return true;
}

SignalKeys KeysThatSignal(int inputFd) {
  termios modes;
  SignalKeys keys;
  if (tcgetattr(inputFd, &modes) != 0) return keys;
  if (saved.inputSaved && saved.inputFd == inputFd) modes = saved.original;
  if (modes.c_cc[VINTR] != _POSIX_VDISABLE) keys.interrupt = modes.c_cc[VINTR];
  if (modes.c_cc[VQUIT] != _POSIX_VDISABLE) keys.quit = modes.c_cc[VQUIT];
  return keys;
}

void SetScreenTerminal(int terminalFd, std::string_view reset, bool controllingTerminal) {
  blockEndingSignals(true);
  saved.screenFd = terminalFd;
  saved.screenControls = controllingTerminal;
  saved.resetLength = std::min(reset.size(), sizeof saved.reset - 1);
  std::copy_n(reset.data(), saved.resetLength, saved.reset);
  blockEndingSignals(false);
}

void SetCursorOnLeaving(std::string_view move) {
  blockEndingSignals(true);
  saved.leaveLength = std::min(move.size(), sizeof saved.leave - 1);
  std::copy_n(move.data(), saved.leaveLength, saved.leave);
  blockEndingSignals(false);
}

void RestoreTerminal(CursorOnLeaving cursor) {
  blockEndingSignals(true);
  restoreModes(cursor);
  saved.inputSaved = false;
  saved.screenFd = -1;
  saved.leaveLength = 0;
  blockEndingSignals(false);
}

bool TakeRedrawRequest() {
  if (!redrawRequested) return false;
  redrawRequested = 0;
  return true;
}

}  // namespace terminal
