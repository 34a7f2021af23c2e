// How far a tournament has got, on standard error: a bar redrawn in place
// while it is a terminal, otherwise only the closing line.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

namespace quarvex {

class TProgress {
public:
    TProgress(int total, bool interactive);

    void update(int done, int failed);
    // A line of its own above the bar.
    void note(const std::string& line);
    // Replaces the bar with the closing line.
    void finish();

    double elapsedSeconds() const;

private:
    void draw();
    void drawSometimes();

    int total_;
    bool interactive_;
    int done_ = 0;
    int failed_ = 0;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point drawn_;
};

// How a tournament's and a league's stop begins: "quarvex-run: stopped by
// SIGINT". Both go on with "; the runs still going were ended" and what was
// kept.
std::string stoppedBy(int signal);

// "1:05", "1:02:03"
std::string clockText(double seconds);

}  // namespace quarvex
