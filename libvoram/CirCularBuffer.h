#pragma once
// A fixed-capacity first-in-first-out ring of owning pointers. One producer
// pushes and one consumer pops; m_mutex guards the slots and positions for
// the few steps of one push or pop. The consumer may wait for an element
// (WaitPop): m_nonEmpty is signalled by every Push and by Wake, so a waiting
// consumer costs nothing until there is work or a stop. The count is also
// kept in an atomic so that both sides may read it without the lock as a
// hint; every decision that changes the ring is taken under the lock.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>

template <typename T>
class CirCularBuffer {
public:
    // The owner of one element: exactly one holder owns an item at any time.
    typedef std::unique_ptr<T> Holder;

    // All slot storage is allocated here; Push and Pop allocate nothing.
    explicit CirCularBuffer(size_t capacity)
        : m_capacity(capacity), m_slots(capacity > 0 ? new Holder[capacity] : nullptr) {}
    virtual ~CirCularBuffer() = default;
    CirCularBuffer(const CirCularBuffer&) = delete;
    CirCularBuffer& operator=(const CirCularBuffer&) = delete;

    // Takes ownership of item and appends it as the newest element. On a full
    // ring the oldest element is deleted and replaced; with capacity 0 the
    // item is deleted at once.
    void Push(T* item) {
        Holder local(item);
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_capacity == 0) return;
            m_slots[m_write] = std::move(local);
            m_write = Next(m_write);
            if (m_count.load(std::memory_order_relaxed) < m_capacity) {
                m_count.fetch_add(1, std::memory_order_relaxed);
            } else {
                m_oldest = m_write;
            }
        }
        m_nonEmpty.notify_one();
    }

    // Moves the oldest element into out (deleting what out owned before).
    // On an empty ring out is left as it was.
    void Pop(Holder& out) {
        std::unique_lock<std::mutex> lock(m_mutex);
        PopLocked(out);
    }

    // Waits until an element can be popped into out or stop reads true, then
    // pops like Pop. Whoever sets stop calls Wake afterwards.
    void WaitPop(Holder& out, const std::atomic<bool>& stop) {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (m_count.load(std::memory_order_relaxed) == 0 && !stop.load())
            m_nonEmpty.wait(lock);
        PopLocked(out);
    }

    // Wakes a consumer waiting in WaitPop so that it looks at its stop flag.
    // Taking the lock orders the flag's change before the waiter's next look.
    void Wake() {
        { std::unique_lock<std::mutex> lock(m_mutex); }
        m_nonEmpty.notify_all();
    }

    size_t Size() const { return m_count.load(std::memory_order_relaxed); }
    size_t Capacity() const { return m_capacity; }

private:
    void PopLocked(Holder& out) {
        if (m_count.load(std::memory_order_relaxed) == 0) return;
        out = std::move(m_slots[m_oldest]);
        m_oldest = Next(m_oldest);
        m_count.fetch_sub(1, std::memory_order_relaxed);
    }
    size_t Next(size_t position) const { return position + 1 == m_capacity ? 0 : position + 1; }

    const size_t m_capacity;
    std::unique_ptr<Holder[]> m_slots;
    size_t m_oldest = 0;  // slot of the oldest element
    size_t m_write = 0;   // slot where the next element goes
    std::atomic<size_t> m_count{0};
    std::mutex m_mutex;
    std::condition_variable m_nonEmpty;
};
