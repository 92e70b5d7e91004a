// What the on-screen log holds: the lines that wait for the window and the
// lines of the list, each bounded in number and length, as a client may log
// long lines and many of them faster than a person reads. The log file keeps
// every line whole.
#pragma once

#include <cstddef>
#include <deque>
#include <string>

// The most lines that wait for the window. The window adds them in one show,
// so that accepts, clicks and Reset run between shows; lines that wait beyond
// that are the oldest, which the newest would push out of view at once: they
// go to the log file only.
inline constexpr std::size_t kShowLinesMax = 2000;
// The list keeps the newest lines only, as one growing by hundreds of lines a
// second would fill a 32-bit process's memory within hours. A longer line
// than kListLineMax is cut for the list, with a mark that says so, so that
// long lines cannot fill it sooner: the list shows far less than that across.
inline constexpr int kListLinesMax = 100000;
inline constexpr std::size_t kListLineMax = 400;

// The line as the list shows it: whole up to kListLineMax characters, else its
// first kListLineMax characters and " ... [line cut: N characters]".
std::string serverListLine(const std::string& line);

// The lines that wait for the window, the newest kShowLinesMax of them.
class LogBacklog {
public:
    void push(std::string line);
    // Every waiting line, oldest first; none wait afterwards.
    std::deque<std::string> take();
    std::size_t size() const { return lines_.size(); }

private:
    std::deque<std::string> lines_;
};
