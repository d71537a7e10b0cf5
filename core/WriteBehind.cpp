#include "core/WriteBehind.h"

#include "core/Descriptor.h"

#ifdef Q_OS_LINUX
#include <fcntl.h>
#endif

namespace vellomar {

namespace {
constexpr int BufferCount = 3;
} // namespace

WriteBehind::WriteBehind(int fd, qsizetype bufferSize, bool startWriteBack)
    : m_fd(fd)
    , m_startWriteBack(startWriteBack)
    , m_filling(size_t(bufferSize))
{
    for (int i = 1; i < BufferCount; ++i)
        m_free.emplace_back(size_t(bufferSize));
    m_thread = std::thread([this] { run(); });
}

WriteBehind::~WriteBehind()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

int WriteBehind::handOver(qsizetype size)
{
    std::unique_lock lock(m_mutex);
    if (m_error == 0 && size > 0) {
        m_queue.push_back({std::move(m_filling), size});
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return !m_free.empty() || m_error != 0; });
        if (!m_free.empty()) {
            m_filling = std::move(m_free.back());
            m_free.pop_back();
        } else {
            m_filling = std::move(m_queue.back().bytes); // a failed write: nothing more goes out
            m_queue.pop_back();
        }
    }
    return m_error;
}

int WriteBehind::drain()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return (m_queue.empty() && !m_busy) || m_error != 0; });
    return m_error;
}

void WriteBehind::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return !m_queue.empty() || m_stop; });
        if (m_queue.empty())
            return;
        Job job = std::move(m_queue.front());
        m_queue.pop_front();
        m_busy = true;
        lock.unlock();
        const int error = m_error == 0 ? writeAll(m_fd, job.bytes.data(), job.size) : 0;
        if (error == 0)
            countWritten(job.size);
        lock.lock();
        m_busy = false;
        if (error != 0 && m_error == 0)
            m_error = error;
        m_free.push_back(std::move(job.bytes));
        m_changed.notify_all();
    }
}

// What is written is handed on to the disk as it goes, so that the disk works beside
// the run rather than after it: before a sync, and before the rename, where the file
// system pushes out whatever of a replacing file is still only in memory.
void WriteBehind::countWritten(qsizetype size)
{
    m_written += size;
#ifdef Q_OS_LINUX
    constexpr qint64 Step = 8 << 20;
    if (!m_startWriteBack || m_written - m_writtenBack < Step)
        return;
    ::sync_file_range(m_fd, m_writtenBack, m_written - m_writtenBack, SYNC_FILE_RANGE_WRITE);
    m_writtenBack = m_written;
#endif
}

} // namespace vellomar
