// The state a command puts the user's terminal in while it runs, and its
// undoing on every way out: the normal end, and the signals that end or stop
// the process (Ctrl-C, Ctrl-\, SIGTERM, SIGHUP, Ctrl-Z).
#pragma once

namespace terminal {

// Puts the terminal on `inputFd` into raw mode for keys: bytes as typed, no
// echo, no line editing, no wait. Ctrl-C and Ctrl-\ keep raising their signals,
// so that they still end the command. Returns false when `inputFd` is no terminal.
bool EnterRawKeys(int inputFd);

// The controlling terminal that the screen is drawn on, or -1 for none; what
// the front end leaves behind on it (colours, a hidden cursor) is reset on the way out.
void SetScreenTerminal(int terminalFd);

// Installs handlers that restore the terminal before the process ends or
// stops on a signal. Set up before EnterRawKeys so no signal finds it half done.
void RestoreOnSignals();

// Restores everything now (the normal end). Safe to call more than once.
void RestoreTerminal();

// Set by a signal when the terminal's picture may have changed behind the
// command's back (resized, or the command was stopped and continued);
// returns it and clears it.
bool TakeRedrawRequest();

}  // namespace terminal
