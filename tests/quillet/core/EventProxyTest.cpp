/*
 * Checks which connected sinks the event proxy calls and in what order, also when a sink
 * disconnects during a call, by having each sink append its id to one shared vector.
 */
#include "CProxy_IQuilletCtrlEvents.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {
class OrderSink : public QuilletCtrlEventsCallback {
public:
    OrderSink(std::vector<int>& order, int id, HRESULT result) : m_order(order), m_id(id), m_result(result) {}
    HRESULT EventAction(LONG, LONG, BSTR) override {
        m_order.push_back(m_id);
        if (onCall) onCall();
        return m_result;
    }
    std::function<void()> onCall;

private:
    std::vector<int>& m_order;
    int m_id;
    HRESULT m_result;
};
}  // namespace

TEST(EventProxyTest, EverySinkIsCalledInConnectionOrderDespiteFailures) {
    std::vector<int> order;
    OrderSink a(order, 1, E_FAIL), b(order, 2, S_OK), c(order, 3, S_FALSE);
    CProxy_IQuilletCtrlEvents proxy;
    EXPECT_EQ(S_OK, proxy.Fire_EventAction(0, 0, nullptr));  // nothing connected
    DWORD ca = proxy.Advise(&a);
    DWORD cb = proxy.Advise(&b);
    proxy.Advise(&c);
    EXPECT_EQ(0u, proxy.Advise(nullptr));
    // The result matches c, the last sink called; the E_FAIL from a neither stops the round nor
    // reaches the caller.
    EXPECT_EQ(S_FALSE, proxy.Fire_EventAction(1, 0, nullptr));
    EXPECT_EQ((std::vector<int>{1, 2, 3}), order);

    // A sink that disconnects itself and another one while being called.
    order.clear();
    a.onCall = [&] {
        proxy.Unadvise(ca);
        proxy.Unadvise(cb);
    };
    proxy.Fire_EventAction(1, 0, nullptr);
    // b was removed before its turn and is skipped, while c is still reached although two entries
    // before it went away.
    EXPECT_EQ((std::vector<int>{1, 3}), order);
    EXPECT_EQ(S_FALSE, proxy.Unadvise(ca));

    // A freed entry is reused.
    EXPECT_EQ(ca, proxy.Advise(&b));
    order.clear();
    proxy.Fire_EventAction(1, 0, nullptr);
    // b took over a's old entry, ahead of c, so it is called first despite connecting later.
    EXPECT_EQ((std::vector<int>{2, 3}), order);
}
