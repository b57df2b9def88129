#pragma once
// The progress line of "nmqolba report" on standard error: the phase
// (population, computation, writing), contracts done of the total and
// slices during the computation, rows written, and the time since the
// command began. Drawn in place only when the stream is a terminal, and
// refreshed by a ticker of its own so that the time moves during long
// steps; on anything else it writes nothing at all.
//
// Thread-safe: the data run reports from the caller's thread, the ticker
// draws from its own. Write every other message through Message, so that
// it does not land inside the line.

#include "calc/NmQolbaDataRun.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace cli {

class TerminalProgress : public NmQolbaDataRun::IProgressObserver {
public:
    // fd: where to draw; drawn only when isatty(fd).
    explicit TerminalProgress(int fd);
    ~TerminalProgress() override;  // clears the line
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;

    bool Enabled() const { return enabled_; }
    void Population();
    void OnProgress(const NmQolbaDataRun::Progress& progress) override;
    void Writing(long total);  // total rows, 0 when not counted
    void RowsWritten(std::size_t rows);
    // A line of its own, with the progress line cleared first.
    void Message(const std::string& text);

private:
    enum class Phase { None, Population, Computation, Writing };

    void draw(bool force);  // under mutex_
    std::string line() const;
    void tick();

    const int fd_;
    const bool enabled_;
    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    Phase phase_ = Phase::None;
    NmQolbaDataRun::Progress computed_;
    long written_ = 0;
    long toWrite_ = 0;
    std::chrono::steady_clock::time_point drawn_{};
    std::size_t shown_ = 0;  // characters on the line now
    std::thread ticker_;
};

}  // namespace cli
