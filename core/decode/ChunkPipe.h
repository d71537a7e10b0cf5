#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace vellomar {

// A stretch of decoded source; its storage is made once, left as the system gives
// it (unwritten pages cost nothing), and used again.
struct Chunk
{
    std::unique_ptr<char[]> data;
    std::ptrdiff_t size = 0;
    std::int64_t sourceEnd = 0; // how far into the source this chunk reaches
};

// Makes chunks on a second thread, a few ahead of the caller, who takes them in
// order: reading, checking and decoding a source go on beside the work on it.
// `make` fills a chunk and returns false when there is no more; what it throws
// reaches the caller in next().
class ChunkPipe
{
public:
    using Maker = std::function<bool(Chunk &)>;

    ChunkPipe(std::ptrdiff_t capacity, Maker make)
        : m_make(std::move(make))
    {
        for (auto &chunk : m_chunks) {
            chunk.data = makeForOverwrite<char[]>(size_t(capacity));
            m_free.push_back(&chunk);
        }
        m_thread = std::thread([this] { produce(); });
    }

    ~ChunkPipe()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

    ChunkPipe(const ChunkPipe &) = delete;
    ChunkPipe &operator=(const ChunkPipe &) = delete;

    // The next chunk, the caller's until the next call; nullptr at the end.
    Chunk *next()
    {
        std::unique_lock lock(m_mutex);
        if (m_taken) {
            m_free.push_back(std::exchange(m_taken, nullptr));
            m_changed.notify_one();
        }
        m_changed.wait(lock, [this] { return !m_full.empty() || m_done; });
        if (!m_full.empty()) {
            m_taken = m_full.front();
            m_full.pop_front();
            return m_taken;
        }
        if (m_error)
            std::rethrow_exception(m_error);
        return nullptr;
    }

private:
    void produce()
    {
        for (;;) {
            Chunk *chunk = nullptr;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [this] { return !m_free.empty() || m_stop; });
                if (m_stop)
                    return;
                chunk = m_free.front();
                m_free.pop_front();
            }
            bool more = false;
            std::exception_ptr error;
            try {
                more = m_make(*chunk);
            } catch (...) {
                error = std::current_exception();
            }
            {
                const std::lock_guard lock(m_mutex);
                if (more) {
                    m_full.push_back(chunk);
                } else {
                    m_free.push_back(chunk);
                    m_error = error;
                    m_done = true;
                }
            }
            m_changed.notify_one();
            if (!more)
                return;
        }
    }

    Maker m_make;
    std::array<Chunk, 4> m_chunks;
    std::deque<Chunk *> m_free;
    std::deque<Chunk *> m_full;
    Chunk *m_taken = nullptr;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_done = false;
    bool m_stop = false;
    std::exception_ptr m_error;
    std::thread m_thread;
};

} // namespace vellomar
