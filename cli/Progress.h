#pragma once
// The progress lines of tovrane-cli on stderr, shared by the jobs of a run.

#include <mutex>
#include <string>
#include <vector>

#include "LiveLine.h"

class TCliProgress {
public:
    explicit TCliProgress(bool onTerminal);

    bool OnTerminal() const { return onTerminal_; }
    // A line of its own (into a pipe or a file).
    void Print(const std::string& line);
    // On a terminal, in place of the lines drawn before: the batch's line,
    // "[ 42.3% 剩余约 5 分钟] 进度：已完成 K/N", with fraction (0 to 1; it never
    // goes back) and the time left (empty: none yet), then a line for each
    // running file, each cut to the terminal's width.
    void Draw(double fraction, const std::string& timeLeft, const std::string& doneCount,
              const std::vector<TLiveLine>& files);
    // A message on a line of its own, above the lines drawn in place.
    void Say(const std::string& message);
    // Clears the lines drawn in place.
    void Finish();

private:
    void DrawLocked();
    void ClearLocked();

    std::mutex mutex_;
    const bool onTerminal_;
    int permille_ = 0;  // the batch in tenths of a percent
    std::vector<std::string> lines_;  // the lines drawn now, or to draw again
    int drawn_ = 0;                   // lines on the terminal; the cursor rests on the last
};
