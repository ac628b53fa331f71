// A private tmux server with one pane of a given size, running one shell
// command, for watching a native command as a user at a terminal sees it.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace terminal_test {

// Runs `argv` with standard input from /dev/null; its standard output. With
// `newSession`, in a session of its own (no controlling terminal) and with
// standard error to /dev/null too.
struct Finished {
  int status = -1;  // as waitpid reports it
  std::string output;
};
Finished RunProgram(const std::vector<std::string>& argv, bool newSession = false);

// Runs `argv` in a session of its own whose controlling terminal, standard
// input, output and error are a new pseudo-terminal of 80 x 25, with TERM set
// to `term` (unset when null) and LC_ALL to `locale`; everything it sent to
// the terminal.
Finished RunOnPseudoTerminal(const std::vector<std::string>& argv, const char* term, const char* locale = "C.UTF-8");

// One cell of a pane as capture-pane -e shows it.
struct Cell {
  std::string glyph;  // UTF-8
  int foreground = -1;  // SGR colour code (30-37, 90-97) or -1 for the default
  int background = -1;  // SGR colour code (40-47, 100-107) or -1
};
// The rows of `capture` (capture-pane -p -e), cell by cell.
std::vector<std::vector<Cell>> ParseCapture(const std::string& capture);

// What the pane's shell writes to the terminal when the script has ended: a
// control string that tmux takes in and ignores, changing nothing it shows.
// The pane's output reaches `bell_times` only once tmux has taken it in, and
// `bell_times` makes the file `done` when the mark comes: then the pane
// shows everything the script sent it, and every bell of it is timed.
inline constexpr char EndMark[] = "\033]7777;the script has ended\033\\";

class TmuxSession {
 public:
  // Starts `script` (sh syntax) in a pane of `columns` x `rows`; the script
  // waits until start() is called. $D in it names a private scratch folder.
  // The locale is C.UTF-8 (LC_ALL), as a UTF-8 terminal's usually is. When
  // the script has ended, and the pane shows what it sent, the file `done`
  // is there.
  TmuxSession(int columns, int rows, const std::string& script);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Lets the script go, with the pane's output streamed through `bell_times`.
  void start();
  std::string tmux(const std::vector<std::string>& arguments);
  // With `escapes`, the cells' colours too; with `trailingBlanks`, the blank
  // cells at the end of each row, which tmux otherwise cuts, coloured or not.
  std::string capture(bool escapes = false, bool trailingBlanks = false);
  std::vector<std::string> lines();  // the pane's rows as plain text, trailing blanks cut
  int cursorRow();
  int cursorColumn();
  std::string paneTty();
  int panePid();

  std::string path(const std::string& name) const { return folder_ + "/" + name; }
  bool exists(const std::string& name) const;
  std::string read(const std::string& name) const;
  // Waits, at most `limit`, for the script to create `name`.
  bool waitForFile(const std::string& name, std::chrono::milliseconds limit);
  bool waitForText(const std::string& text, std::chrono::milliseconds limit);

  // The bells tmux reported (its alert-bell hook), and the moments, in
  // milliseconds, at which bell characters reached the pane.
  int alertsReported() const;
  std::vector<double> bellTimes() const;

 private:
  std::string socket_;
  std::string folder_;
};

}  // namespace terminal_test
