#pragma once
// A fixed-capacity first-in-first-out ring of owning pointers. One producer
// pushes and one consumer pops; m_mutex guards the slots and positions for
// the few steps of one push or pop. The consumer may wait for an element
// (WaitPop): m_nonEmpty is signalled by every Push and by Wake, so a waiting
// consumer costs nothing until there is work or a stop. The count is also
// kept in an atomic so that both sides may read it without the lock as a
// hint; every decision that changes the ring is taken under the lock.
#include <atomic>
#include <cstddef>
#include <memory>

#include <boost/thread/condition_variable.hpp>
#include <boost/thread/locks.hpp>
#include <boost/thread/mutex.hpp>

template <typename T>
class CirCularBuffer {
public:
    // An owning pointer whose ownership moves with it: after a move the
    // source is empty, so exactly one wrapper owns an item at any time.
    class PtrWrapper {
    public:
        PtrWrapper() = default;
        explicit PtrWrapper(T* item) : m_item(item), m_owns(item != nullptr) {}
        PtrWrapper(PtrWrapper&& other) noexcept : m_item(other.m_item), m_owns(other.m_owns) {
            other.m_item = nullptr;
            other.m_owns = false;
        }
        PtrWrapper& operator=(PtrWrapper&& other) noexcept {
            if (this != &other) {
                Reset();
                m_item = other.m_item;
                m_owns = other.m_owns;
                other.m_item = nullptr;
                other.m_owns = false;
            }
            return *this;
        }
        PtrWrapper(const PtrWrapper&) = delete;
        PtrWrapper& operator=(const PtrWrapper&) = delete;
        virtual ~PtrWrapper() { Reset(); }

        T* Get() const { return m_item; }
        bool Owns() const { return m_owns; }
        // Deletes the item if owned and leaves the wrapper empty.
        void Reset() {
            if (m_owns) delete m_item;
            m_item = nullptr;
            m_owns = false;
        }

    private:
        T* m_item = nullptr;
        bool m_owns = false;
    };

    // All slot storage is allocated here; Push and Pop allocate nothing.
    explicit CirCularBuffer(size_t capacity)
        : m_capacity(capacity), m_slots(capacity > 0 ? new PtrWrapper[capacity] : nullptr) {}
    virtual ~CirCularBuffer() = default;
    CirCularBuffer(const CirCularBuffer&) = delete;
    CirCularBuffer& operator=(const CirCularBuffer&) = delete;

    // Takes ownership of item and appends it as the newest element. On a full
    // ring the oldest element is deleted and replaced; with capacity 0 the
    // item is deleted at once.
    void Push(T* item) {
        PtrWrapper local(item);
        {
            boost::unique_lock<boost::mutex> lock(m_mutex);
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
    void Pop(PtrWrapper& out) {
        boost::unique_lock<boost::mutex> lock(m_mutex);
        PopLocked(out);
    }

    // Waits until an element can be popped into out or stop reads true, then
    // pops like Pop. Whoever sets stop calls Wake afterwards.
    void WaitPop(PtrWrapper& out, const std::atomic<bool>& stop) {
        boost::unique_lock<boost::mutex> lock(m_mutex);
        while (m_count.load(std::memory_order_relaxed) == 0 && !stop.load())
            m_nonEmpty.wait(lock);
        PopLocked(out);
    }

    // Wakes a consumer waiting in WaitPop so that it looks at its stop flag.
    // Taking the lock orders the flag's change before the waiter's next look.
    void Wake() {
        { boost::unique_lock<boost::mutex> lock(m_mutex); }
        m_nonEmpty.notify_all();
    }

    size_t Size() const { return m_count.load(std::memory_order_relaxed); }
    size_t Capacity() const { return m_capacity; }

private:
    void PopLocked(PtrWrapper& out) {
        if (m_count.load(std::memory_order_relaxed) == 0) return;
        out = std::move(m_slots[m_oldest]);
        m_oldest = Next(m_oldest);
        m_count.fetch_sub(1, std::memory_order_relaxed);
    }
    size_t Next(size_t position) const { return position + 1 == m_capacity ? 0 : position + 1; }

    const size_t m_capacity;
    std::unique_ptr<PtrWrapper[]> m_slots;
    size_t m_oldest = 0;  // slot of the oldest element
    size_t m_write = 0;   // slot where the next element goes
    std::atomic<size_t> m_count{0};
    boost::mutex m_mutex;
    boost::condition_variable m_nonEmpty;
};
