#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>

namespace vellomar {

// Thrown out of a long run of work when it was cancelled.
struct Cancelled
{
};

// How far a long run of work has come, and the request to stop it. The work runs on
// one thread and reports; any other thread may read the figures and cancel.
class Progress
{
public:
    // The work's stages, one unless said otherwise, each with a total of its own.
    void setStageCount(int count) { m_stageCount.store(count, std::memory_order_relaxed); }
    void startStage(std::int64_t total)
    {
        m_total.store(total, std::memory_order_relaxed);
        m_done.store(0, std::memory_order_relaxed);
        m_stage.fetch_add(1, std::memory_order_relaxed);
        if (m_stageListener)
            m_stageListener();
        checkCancelled();
    }
    // Called on the working thread as each stage starts, before it looks for a
    // cancel: tests hold the work there.
    void setStageListener(std::function<void()> listener) { m_stageListener = std::move(listener); }
    // Records that `done` of the total is done; throws Cancelled when cancel() was
    // called, so that the work ends at its next report.
    void report(std::int64_t done)
    {
        m_done.store(done, std::memory_order_relaxed);
        checkCancelled();
    }
    void checkCancelled() const
    {
        if (m_cancelled.load(std::memory_order_relaxed))
            throw Cancelled{};
    }

    void cancel() { m_cancelled.store(true, std::memory_order_relaxed); }
    bool isCancelled() const { return m_cancelled.load(std::memory_order_relaxed); }
    // How much of the whole work is done, from 0 to 1.
    double fraction() const
    {
        const int stages = m_stageCount.load(std::memory_order_relaxed);
        const int stage = m_stage.load(std::memory_order_relaxed);
        const std::int64_t total = m_total.load(std::memory_order_relaxed);
        const std::int64_t done = m_done.load(std::memory_order_relaxed);
        const double inStage = total > 0 ? double(std::min(done, total)) / double(total) : 0.0;
        return stage == 0 ? 0.0 : std::min(1.0, (stage - 1 + inStage) / stages);
    }

private:
    std::atomic<std::int64_t> m_done{0};
    std::atomic<std::int64_t> m_total{0};
    std::atomic<int> m_stage{0}; // the stage under way, counted from 1
    std::atomic<int> m_stageCount{1};
    std::atomic<bool> m_cancelled{false};
    std::function<void()> m_stageListener;
};

// Reports to a Progress, when there is one.
inline void reportProgress(Progress *progress, std::int64_t done)
{
    if (progress)
        progress->report(done);
}

} // namespace vellomar
