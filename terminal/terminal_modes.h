// The state a command puts the user's terminal in while it runs, and its
// undoing on every way out: the normal end, and the signals that end or stop
// the process (Ctrl-C, Ctrl-\, SIGTERM, SIGHUP, Ctrl-Z).
#pragma once

#include <string_view>

namespace terminal {

// Puts the terminal on `inputFd` into raw mode for keys: bytes as typed, no
// echo, no line editing, no wait. On the process's `controllingTerminal`,
// Ctrl-C and Ctrl-\ keep raising their signals, so that they still end the
// command; on another terminal they arrive as bytes (see KeysThatSignal).
// Returns false when `inputFd` is no terminal.
bool EnterRawKeys(int inputFd, bool controllingTerminal);

// The keys that interrupt and quit on the terminal `inputFd`, as it was set
// before raw mode: 03h and 1Ch unless the user chose others; -1 for none.
struct SignalKeys {
  int interrupt = -1;
  int quit = -1;
};
SignalKeys KeysThatSignal(int inputFd);

// The terminal that the screen is drawn on, or -1 for none; what the front
// end leaves behind on it (colours, a hidden cursor) is undone on the way out
// by sending it `reset` (up to 127 bytes). `controllingTerminal`: it is the
// process's controlling terminal, where a command continued in the
// background leaves the screen alone; another session's terminal has no
// background, and the screen is drawn afresh on every continue.
void SetScreenTerminal(int terminalFd, std::string_view reset, bool controllingTerminal);

// Where a signal that ends or stops the command leaves the screen
// terminal's cursor: `move` (up to 63 bytes) is sent after the reset, so
// that the shell's prompt comes below what the command drew, not inside it.
void SetCursorOnLeaving(std::string_view move);

// Installs handlers that restore the terminal before the process ends or
// stops on a signal, the cursor moved as SetCursorOnLeaving says. Set up
// before EnterRawKeys so no signal finds it half done.
void RestoreOnSignals();

// Restores everything now. At the program's end its cursor stays where it
// left it; a command that ends without the program's end (a failure inside
// the simulated PC) puts it below the picture, as a signal does. Safe to
// call more than once.
enum class CursorOnLeaving { WhereTheProgramLeftIt, BelowThePicture };
void RestoreTerminal(CursorOnLeaving cursor);

// Set by a signal when the terminal's picture may have changed behind the
// command's back (resized, or the command was stopped and continued in the
// foreground);
// returns it and clears it.
bool TakeRedrawRequest();

}  // namespace terminal
