#include "cli/job_session.h"

#include "cli/progress_line.h"
#include "platform/session_end_watch.h"
#include "platform/wait_any.h"

#include <algorithm>
#include <optional>

namespace cli {

namespace {

// Live lines are redrawn this often; the counters are atomics, so a redraw costs a few microseconds.
constexpr int kRedrawMs = 250;
// Longer than a block's answer takes on a slow link, shorter than a person's patience.
constexpr double kSilenceSeconds = 3.0;
// Windows ends a program a few seconds after the session's end; a stopped job ends well within a second.
constexpr std::chrono::milliseconds kSessionEndBound{3000};

using Clock = std::chrono::steady_clock;

} // namespace

CJobSession::CJobSession(CConsole& console, platform::InterruptWatch& interrupts, std::string timeLeftWord)
    : m_console(console), m_interrupts(interrupts), m_timeLeftWord(std::move(timeLeftWord)) {}

std::string CJobSession::LineOf(JobSlot& slot, int columns) const {
    // A finished device says how it ended at once, not a full bar that seems to wait for it.
    if (slot.ended && m_endedLine) {
        const std::string& label = slot.window->Label();
        return FitColumns((label.empty() ? std::string() : label + ": ") + m_endedLine(slot), columns);
    }
    const CSystemContext& c = *slot.context;
    ProgressState state;
    if (slot.progress) {
        slot.progress(state.done, state.total);
        // A count that went back is the next transfer (the update's second download): its rate starts anew.
        if (state.done < slot.lastCount)
            slot.firstProgress = {};
    } else {
        state.done = static_cast<std::uint32_t>(c.m_nProgressCount.load());
        state.total = c.m_nImageSize.load();
    }
    if (state.done > 0 && slot.firstProgress == Clock::time_point{})
        slot.firstProgress = Clock::now();
    if (slot.firstProgress != Clock::time_point{})
        state.seconds = std::chrono::duration<double>(Clock::now() - slot.firstProgress).count();
    state.timeLeftWord = m_timeLeftWord;
    const Clock::time_point now = Clock::now();
    if (slot.lastMove == Clock::time_point{} || state.done != slot.lastCount) {
        slot.lastMove = now;
        slot.lastCount = state.done;
    }
    if (!m_waitingWord.empty() &&
        std::chrono::duration<double>(now - slot.lastMove).count() >= kSilenceSeconds)
        state.waitingWord = m_waitingWord;
    return ProgressLine(slot.window->Label(), state, columns);
}

void CJobSession::DrawProgress(std::vector<JobSlot*>& slots) {
    if (m_console.Live()) {
        std::vector<std::string> lines;
        const int columns = m_console.Columns();
        for (JobSlot* slot : slots) {
            std::uint64_t done = 0;
            std::uint64_t total = 0;
            if (!slot->progress || slot->progress(done, total))
                lines.push_back(LineOf(*slot, columns));
        }
        m_console.SetLive(std::move(lines));
        return;
    }
    // Plain lines: one per tenth of an image, so that a log of the run shows the job moving.
    for (JobSlot* slot : slots) {
        if (slot->progress)
            continue; // live lines only
        const CSystemContext& c = *slot->context;
        const std::uint32_t total = c.m_nImageSize.load();
        if (total == 0)
            continue;
        const auto done = static_cast<std::uint32_t>(c.m_nProgressCount.load());
        const int step = static_cast<int>(std::min<std::uint64_t>(std::uint64_t{done} * 10 / total, 10));
        if (step <= slot->lastPlainStep || step == 0)
            continue;
        slot->lastPlainStep = step;
        const std::string line =
            std::to_string(step * 10) + "% (" + FormatBytes(done) + " / " + FormatBytes(total) + ")";
        m_console.Info(slot->window->Label().empty() ? line : slot->window->Label() + ": " + line);
    }
}

bool CJobSession::WaitAll(std::vector<JobSlot*>& slots, bool showProgress) {
    bool interrupted = false;
    // While the jobs run the session does not end under them; if it ends all the same, they are stopped as at
    // Ctrl-C, and the watch, going with this call, lets the system go on.
    std::optional<platform::SessionEndWatch> sessionEnd;
    for (JobSlot* slot : slots) {
        if (slot->started && !sessionEnd)
            sessionEnd.emplace(slot->context->GetLangText("ProgramInfo", "Info_FirmwareUpdating"),
                               kSessionEndBound);
    }
    const int sessionEndDescriptor = sessionEnd ? sessionEnd->Descriptor() : -1;
    for (;;) {
        bool running = false;
        for (JobSlot* slot : slots) {
            if (slot->started && !slot->ended && !slot->context->JobActive()) {
                slot->ended = true;
                slot->endTime = Clock::now();
            }
            running = running || (slot->started && !slot->ended);
        }
        if (!running)
            break;
        if (showProgress)
            DrawProgress(slots);
        const int woke =
            platform::WaitAnyReadable({m_interrupts.Descriptor(), m_ended.Descriptor(), sessionEndDescriptor},
                                      showProgress ? kRedrawMs : -1);
        if ((woke == 0 && m_interrupts.Take()) || woke == 2) {
            interrupted = true;
            // Every job is asked first, so that they all wind down at once; then each worker is awaited.
            for (JobSlot* slot : slots)
                slot->context->RequestStop();
            for (JobSlot* slot : slots) {
                slot->context->StopJob();
                if (!slot->ended) {
                    slot->ended = true;
                    slot->endTime = Clock::now();
                }
            }
            break;
        }
        if (woke == 1)
            m_ended.Clear();
    }
    if (showProgress) {
        // Plain lines tell the last tenth reached; live lines go, so that the outcome that follows is the
        // last thing on the screen, not a bar that no longer moves.
        if (!m_console.Live())
            DrawProgress(slots);
        m_console.ClearLive();
    }
    return !interrupted;
}

} // namespace cli
