/*
 * Keeps one status line up to date from two sides: the calls that report a change of state, and a
 * ticker thread that redraws it so that the clock moves. Both go through draw under the same
 * mutex, which limits redraws to one per interval unless forced. The number of columns in use is
 * remembered, so that a shorter line or a message can blank what was there. When the descriptor is
 * no terminal, no thread starts and only messages are written.
 */
#include "cli/TerminalProgress.h"

#include "platform/StrUtils.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace cli {

namespace {

constexpr auto kRedraw = std::chrono::milliseconds(200);

// Minutes don't roll over into hours: 3725 seconds read "62:05".
std::string Elapsed(std::chrono::steady_clock::duration span)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(span).count();
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
    return text;
}

// A write may take only part of the text, so it continues from where the last one stopped.
void WriteAll(int fd, const std::string& text)
{
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0)
            return;  // a progress line is not worth an error
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace

TerminalProgress::TerminalProgress(int fd) : fd_(fd), enabled_(::isatty(fd) == 1)
{
    // Started in the body, once every member the thread uses has been initialised.
    if (enabled_)
        ticker_ = std::thread([this] { tick(); });
}

TerminalProgress::~TerminalProgress()
{
    if (!enabled_)
        return;
    {
        // The flag changes under the mutex, so the ticker can't miss it between testing the
        // condition and going to sleep.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    ticker_.join();
    // After the join nothing can draw again, so the cleared line stays clear.
    Message("");
}

void TerminalProgress::Population()
{
    std::lock_guard lock(mutex_);
    phase_ = Phase::Population;
    draw(true);
}

void TerminalProgress::OnProgress(const NmQolbaDataRun::Progress& progress)
{
    std::lock_guard lock(mutex_);
    const bool first = phase_ != Phase::Computation;
    phase_ = Phase::Computation;
    computed_ = progress;
    // The first report shows the new phase at once and the last one shows the full count; those
    // between wait for the interval.
    draw(first || progress.SlicesDone == progress.SlicesTotal);
}

void TerminalProgress::Writing(long total)
{
    std::lock_guard lock(mutex_);
    phase_ = Phase::Writing;
    toWrite_ = total;
    written_ = 0;
    draw(true);
}

void TerminalProgress::RowsWritten(std::size_t rows)
{
    if (!enabled_)
        return;
    std::lock_guard lock(mutex_);
    written_ += static_cast<long>(rows);
    // Forced on the last row, or the line could end on an older count.
    draw(written_ == toWrite_);
}

void TerminalProgress::Message(const std::string& text)
{
    if (!enabled_) {
        if (!text.empty())
            WriteAll(fd_, text + "\n");
        return;
    }
    std::lock_guard lock(mutex_);
    // Blanks the used columns and returns to the start, so the text doesn't mix with the remains
    // of the line.
    std::string out = "\r" + std::string(shown_, ' ') + "\r";
    if (!text.empty())
        out += text + "\n";
    WriteAll(fd_, out);
    shown_ = 0;
    drawn_ = {};  // the ticker draws the line again below it
}

std::string TerminalProgress::line() const
{
    const std::string time = Elapsed(std::chrono::steady_clock::now() - start_);
    const NmQolbaDataRun::Progress& a = computed_;
    switch (phase_) {
    case Phase::Population: return "Población: leyendo los contratos... " + time;
    case Phase::Computation:
        return "Cálculo: " + std::to_string(a.ContractsDone) + " de " + std::to_string(a.ContractsTotal) +
               " contratos, " + std::to_string(a.SlicesDone) + " de " + std::to_string(a.SlicesTotal) +
               " tramos, " + std::to_string(a.Threads) + " hilos " + time;
    case Phase::Writing:
        if (toWrite_ > 0)
            return "Escritura: " + std::to_string(written_) + " de " + std::to_string(toWrite_) + " filas " + time;
        return "Escritura del reporte... " + time;
    case Phase::None: break;
    }
    return {};
}

void TerminalProgress::draw(bool force)
{
    if (!enabled_ || phase_ == Phase::None)
        return;
    const auto now = std::chrono::steady_clock::now();
    // Frequent reports would otherwise cost a terminal write each.
    if (!force && now - drawn_ < kRedraw)
        return;
    drawn_ = now;
    const std::string text = line();
    // The visible width: every character one column here.
    const std::size_t width = plat::Utf8Length(text);
    // Spaces over what a longer line left behind.
    WriteAll(fd_, "\r" + text + (width < shown_ ? std::string(shown_ - width, ' ') : std::string()));
    // The padding counts as used too, so the width never shrinks until Message resets it.
    shown_ = std::max(width, shown_);
}

void TerminalProgress::tick()
{
    std::unique_lock lock(mutex_);
    // The wait releases the mutex while it sleeps and holds it again for draw. It yields false on
    // each timeout, which redraws, and true once stopping_ is set, which ends the loop.
    while (!wake_.wait_for(lock, kRedraw, [this] { return stopping_; }))
        draw(false);
}

}  // namespace cli
