#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "CirCularBuffer.h"
#include "FrameEx.h"
#include "FramePool.h"

namespace {

// Records its id in a shared list when deleted, so a test can tell which
// items were deleted and how often.
struct Counted {
    Counted(int id, std::vector<int>* deleted) : id(id), deleted(deleted) {}
    virtual ~Counted() { deleted->push_back(id); }
    int id;
    std::vector<int>* deleted;
};

using Ring = CirCularBuffer<Counted>;

int PopId(Ring& ring) {
    Ring::Holder out;
    ring.Pop(out);
    return out.get() ? out.get()->id : -1;
}

TEST(CirCularBuffer, PopsInPushOrderAcrossManyWrapArounds) {
    std::vector<int> deleted;
    Ring ring(5);
    int next = 0;
    std::vector<int> popped;
    // Uneven push/pop runs (never more than the capacity queued) move both
    // positions around the end of the storage many times.
    for (int round = 0; round < 12; ++round) {
        for (int i = 0; i < 1 + round % 3; ++i)
            ring.Push(new Counted(next++, &deleted));
        while (ring.Size() > static_cast<size_t>(round % 3))
            popped.push_back(PopId(ring));
    }
    while (ring.Size() > 0)
        popped.push_back(PopId(ring));
    ASSERT_EQ(static_cast<int>(popped.size()), next);
    for (int i = 0; i < next; ++i)
        EXPECT_EQ(popped[i], i);
    EXPECT_EQ(static_cast<int>(deleted.size()), next);  // each popped item deleted by its holder, once
}

TEST(CirCularBuffer, PushOnFullRingReplacesTheOldest) {
    std::vector<int> deleted;
    Ring ring(3);
    for (int id = 1; id <= 4; ++id)
        ring.Push(new Counted(id, &deleted));
    EXPECT_EQ(deleted, std::vector<int>({1}));
    EXPECT_EQ(ring.Size(), 3u);
    EXPECT_EQ(PopId(ring), 2);
    EXPECT_EQ(PopId(ring), 3);
    EXPECT_EQ(PopId(ring), 4);
    EXPECT_EQ(ring.Size(), 0u);
}

TEST(CirCularBuffer, EmptyPopLeavesTheHolderAsItWas) {
    std::vector<int> deleted;
    Ring ring(2);
    Ring::Holder empty;
    ring.Pop(empty);
    EXPECT_EQ(empty.get(), nullptr);

    // A holder that already holds an item keeps it when the ring is empty,
    // and gives it up (deleted) when it takes over a popped one.
    Ring::Holder held(new Counted(7, &deleted));
    ring.Pop(held);
    EXPECT_EQ(held.get()->id, 7);
    ring.Push(new Counted(8, &deleted));
    ring.Pop(held);
    EXPECT_EQ(deleted, std::vector<int>({7}));
    EXPECT_EQ(held.get()->id, 8);
}

// A consumer waiting on the empty ring is woken by a push from another
// thread and, once its stop flag is set, by Wake alone (with nothing popped).
TEST(CirCularBuffer, WaitPopIsWokenByAPushAndByAStop) {
    std::vector<int> deleted;
    Ring ring(4);
    std::atomic<bool> stop{false};
    int got = -2;
    std::thread consumer([&] {
        Ring::Holder out;
        ring.WaitPop(out, stop);
        got = out.get() ? out.get()->id : -1;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let it wait
    ring.Push(new Counted(5, &deleted));
    consumer.join();
    EXPECT_EQ(got, 5);

    std::thread stopped([&] {
        Ring::Holder out;
        ring.WaitPop(out, stop);
        got = out.get() ? out.get()->id : -1;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    stop = true;
    ring.Wake();
    stopped.join();
    EXPECT_EQ(got, -1);
    EXPECT_EQ(ring.Size(), 0u);
}

TEST(CirCularBuffer, DestroyingDeletesEveryQueuedItemExactlyOnce) {
    std::vector<int> deleted;
    {
        Ring ring(4);
        for (int id = 0; id < 6; ++id)
            ring.Push(new Counted(id, &deleted));  // 0 and 1 replaced
        EXPECT_EQ(PopId(ring), 2);
    }
    std::sort(deleted.begin(), deleted.end());
    EXPECT_EQ(deleted, std::vector<int>({0, 1, 2, 3, 4, 5}));

    deleted.clear();
    {
        Ring none(0);
        none.Push(new Counted(9, &deleted));  // nowhere to keep it
        EXPECT_EQ(none.Size(), 0u);
    }
    EXPECT_EQ(deleted, std::vector<int>({9}));
}

TEST(FrameEx, CopiesTheBytesOrStaysEmpty) {
    unsigned char bytes[] = {1, 2, 3, 4, 5};
    FrameEx frame(bytes, sizeof(bytes), -90000, 42);
    bytes[0] = 99;  // the frame holds its own copy
    ASSERT_NE(frame.Data(), nullptr);
    EXPECT_EQ(frame.Data()[0], 1);
    EXPECT_EQ(frame.Data()[4], 5);
    EXPECT_EQ(frame.Size(), 5u);
    EXPECT_EQ(frame.Pts(), -90000);
    EXPECT_EQ(frame.Seq(), 42u);

    const FrameEx nullSource(nullptr, 5, 1, 2);
    const FrameEx zeroSize(bytes, 0, 1, 2);
    for (const FrameEx* empty : {&nullSource, &zeroSize}) {
        EXPECT_EQ(empty->Data(), nullptr);
        EXPECT_EQ(empty->Size(), 0u);
        EXPECT_EQ(empty->Pts(), 0);
        EXPECT_EQ(empty->Seq(), 0u);
    }
}

TEST(FramePool, HoldsAHundredFramesInOrder) {
    FramePool pool(100);
    const unsigned char byte = 0;
    for (uint64_t seq = 0; seq < 100; ++seq)
        pool.Push(new FrameEx(&byte, 1, 0, seq));
    EXPECT_EQ(pool.Size(), 100u);
    for (uint64_t seq = 0; seq < 100; ++seq) {
        FramePool::Holder out;
        pool.Pop(out);
        ASSERT_NE(out.get(), nullptr);
        EXPECT_EQ(out.get()->Seq(), seq);
    }
    EXPECT_EQ(pool.Size(), 0u);
}

}  // namespace
