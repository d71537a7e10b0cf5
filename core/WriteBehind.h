#pragma once

#include <QtGlobal>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace vellomar {

// Writes buffers to a file on a thread of its own, so that the time the system takes
// to take them in (copying into the page cache, allocating its pages) goes beside
// the work that fills the next buffer rather than after it. A few buffers go round:
// one is filled while the others are written.
class WriteBehind
{
public:
    WriteBehind(int fd, qsizetype bufferSize, bool startWriteBack);
    ~WriteBehind(); // writes what was handed over, then ends the thread
    WriteBehind(const WriteBehind &) = delete;
    WriteBehind &operator=(const WriteBehind &) = delete;

    // The buffer to fill.
    char *buffer() { return m_filling.data(); }
    // Hands over the first `size` bytes of the buffer; buffer() is then a fresh one.
    // Returns 0, or the system's error number of a write that failed so far.
    int handOver(qsizetype size);
    // Waits until everything handed over is written. Returns 0, or the first error.
    int drain();
    // Bytes written so far, once drained.
    qint64 written() const { return m_written; }
    // Starts over at the start of the file, which the caller has emptied.
    void restart() { m_written = m_writtenBack = 0; }

private:
    struct Job
    {
        std::vector<char> bytes;
        qsizetype size;
    };

    void run();
    void countWritten(qsizetype size);

    const int m_fd;
    const bool m_startWriteBack;
    std::vector<char> m_filling;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Job> m_queue;              // handed over, not yet written
    std::vector<std::vector<char>> m_free; // written, to be filled again
    bool m_busy = false;                   // the thread is writing one
    bool m_stop = false;
    int m_error = 0;
    qint64 m_written = 0;     // by the thread
    qint64 m_writtenBack = 0; // of those, handed on to the disk
    std::thread m_thread;
};

} // namespace vellomar
