/*
 * Shapes the on-screen log: serverListLine cuts any line past kListLineMax characters, and
 * LogBacklog keeps the newest kShowLinesMax waiting lines until take() swaps every one of them out
 * at once.
 */
#include "LogLines.h"

#include <utility>

std::string serverListLine(const std::string& line)
{
    if (line.size() <= kListLineMax)
        return line;
    return line.substr(0, kListLineMax) + " ... [line cut: " + std::to_string(line.size()) + " characters]";
}

void LogBacklog::push(std::string line)
{
    lines_.push_back(std::move(line));
    if (lines_.size() > kShowLinesMax)
        lines_.pop_front();
}

std::deque<std::string> LogBacklog::take()
{
    std::deque<std::string> taken;
    taken.swap(lines_);
    return taken;
}
