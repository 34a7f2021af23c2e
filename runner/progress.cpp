/*
 * Keeps the counts of a tournament's runs and shows them on standard error. update stores the
 * counts and redraws the bar at a limited rate, note puts a line above it, and finish replaces it
 * with a summary. The bar is one line without a newline, so whatever else prints must erase it
 * first.
 */
#include "runner/progress.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quarvex {

TProgress::TProgress(int total, bool interactive)
    : total_(total), interactive_(interactive), start_(std::chrono::steady_clock::now()) {
    if (interactive_) draw();
}

double TProgress::elapsedSeconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

// sigabbrev_np gives "INT" without the "SIG", and null for a number it does not know, which is
// then printed as it is.
std::string stoppedBy(int signal) {
    const char* abbrev = sigabbrev_np(signal);
    return "quarvex-run: stopped by " + (abbrev ? "SIG" + std::string(abbrev) : "signal " + std::to_string(signal));
}

std::string clockText(double seconds) {
    // Rounded before the form is chosen, so 3599.6 seconds become "1:00:00" and not "60:00".
    const long s = std::lround(std::max(0.0, seconds));
    char buf[32];
    if (s >= 3600) {
        std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    } else {
        std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
    }
    return buf;
}

void TProgress::update(int done, int failed) {
    done_ = done;
    failed_ = failed;
    if (interactive_) drawSometimes();
}

void TProgress::drawSometimes() {
    // Short runs finish by the hundred per second; the eye needs far fewer.
    const auto now = std::chrono::steady_clock::now();
    // The last update is drawn however soon it comes, so the bar does not stop short of the total.
    if (done_ < total_ && now - drawn_ < std::chrono::milliseconds(100)) return;
    draw();
}

void TProgress::note(const std::string& line) {
    if (interactive_) std::fputs("\r\033[K", stderr);
    std::fprintf(stderr, "%s\n", line.c_str());
    if (interactive_) draw();
}

void TProgress::draw() {
    constexpr int kWidth = 30;
    // 7 of 20 runs fill 7 * 30 / 20 = 10 places; a total of 0 gives a full bar.
    const int filled = total_ > 0 ? done_ * kWidth / total_ : kWidth;
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.resize(kWidth, '.');
    const double elapsed = elapsedSeconds();
    // Assumes the remaining runs take the average time so far: 10 of 50 done in 40 s leaves 4 * 40
    // = 160 s, "2:40".
    const std::string left = done_ > 0 ? clockText(elapsed / done_ * (total_ - done_)) : "?";
    std::fprintf(stderr, "\r\033[K[%s] %d/%d runs, %d failed, %s elapsed, %s left", bar.c_str(), done_, total_, failed_,
                 clockText(elapsed).c_str(), left.c_str());
    std::fflush(stderr);
    drawn_ = std::chrono::steady_clock::now();
}

void TProgress::finish() {
    if (interactive_) std::fputs("\r\033[K", stderr);
    // A stopped tournament says how far it got, not what it set out to do.
    if (done_ < total_)
        std::fprintf(stderr, "quarvex-run: %d of %d runs", done_, total_);
    else
        std::fprintf(stderr, "quarvex-run: %d runs", total_);
    // done_ includes the failed runs, so they are subtracted to get the completed ones.
    std::fprintf(stderr, " in %.1f s: %d completed, %d failed", elapsedSeconds(), done_ - failed_, failed_);
    if (done_ < total_) std::fprintf(stderr, ", %d not finished", total_ - done_);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

}  // namespace quarvex
