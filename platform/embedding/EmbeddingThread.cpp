#include "EmbeddingThread.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "HeadlessDesktop.h"
#include "ScreenWindow.h"
#include "WindowSurface.h"
#include "X11Connection.h"
#include "X11Parent.h"

namespace embedding {

namespace {

// The threads that have parents, woken when any window draws; g_pictureDue
// coalesces the wakes until the threads have composed.
struct PresentingThreads {
    std::mutex lock;  // guards queues
    std::vector<std::weak_ptr<win32::ThreadQueue>> queues;
};
PresentingThreads& Presenting() {
    static auto* threads = new PresentingThreads();
    return *threads;
}
std::atomic<bool> g_pictureDue{false};

// Under GdiLock, on the drawing thread.
void OnWindowDrawn() {
    if (g_pictureDue.exchange(true)) return;
    PresentingThreads& threads = Presenting();
    std::lock_guard<std::mutex> lock(threads.lock);
    for (const auto& weak : threads.queues)
        if (auto queue = weak.lock()) queue->Wake();
}

void RegisterPresentingThread(const std::shared_ptr<win32::ThreadQueue>& queue) {
    static std::once_flag hook;
    std::call_once(hook, [] { gdi::WindowSurface::SetDrawHook(OnWindowDrawn); });
    PresentingThreads& threads = Presenting();
    std::lock_guard<std::mutex> lock(threads.lock);
    auto& queues = threads.queues;
    queues.erase(std::remove_if(queues.begin(), queues.end(), [](const auto& weak) { return weak.expired(); }),
                 queues.end());
    queues.push_back(queue);
}

}  // namespace

EmbeddingThread& EmbeddingThread::Current() {
    thread_local EmbeddingThread thread;
    return thread;
}

EmbeddingThread::EmbeddingThread() : m_queue(win32::ThreadQueue::Current()) {}

EmbeddingThread::~EmbeddingThread() {
    m_parents.clear();
    if (m_x11) CloseConnection();
}

X11Connection* EmbeddingThread::X11(DWORD& error) {
    DropBrokenConnection();
    if (m_x11) return m_x11.get();
    m_x11 = X11Connection::Open(error);
    if (!m_x11) return nullptr;
    Display* display = m_x11->Get();
    HeadlessDesktop::SetScreenSize(DisplayWidth(display, DefaultScreen(display)),
                                   DisplayHeight(display, DefaultScreen(display)));
    m_queue->WakeupFd();
    m_queue->AddWakeupSource(m_x11->Fd());
    m_screen = std::make_unique<ScreenWindow>(*m_x11);
    return m_x11.get();
}

bool EmbeddingThread::ConnectionBroken() const { return m_x11 && !m_x11->Alive(); }

void EmbeddingThread::Add(std::unique_ptr<IEmbeddedParent> parent) {
    if (!m_drawHookRegistered) {
        RegisterPresentingThread(m_queue);
        m_drawHookRegistered = true;
    }
    m_parents.push_back(std::move(parent));
    m_queue->Wake();  // its first picture
}

IEmbeddedParent* EmbeddingThread::Find(HWND hwnd) {
    for (const auto& parent : m_parents)
        if (parent->Window() == hwnd) return parent.get();
    return nullptr;
}

void EmbeddingThread::OnParentDestroyed(HWND hwnd) {
    m_parents.erase(std::remove_if(m_parents.begin(), m_parents.end(),
                                   [&](const auto& parent) { return parent->Window() == hwnd; }),
                    m_parents.end());
    // The connection lives as long as its parents: the last one's end
    // closes it while the server is still there (the next parent opens
    // another).
    bool x11Left = std::any_of(m_parents.begin(), m_parents.end(),
                               [](const auto& parent) { return dynamic_cast<X11Parent*>(parent.get()) != nullptr; });
    if (m_x11 && !x11Left) CloseConnection();
}

void EmbeddingThread::CloseConnection() {
    m_screen.reset();
    m_queue->RemoveWakeupSource(m_x11->Fd());
    m_x11.reset();
}

int EmbeddingThread::WakeupFd() { return m_queue->WakeupFd(); }

void EmbeddingThread::ProcessX11Events() {
    if (m_x11) m_x11->ProcessEvents();
}

// Parents whose X window went: their children end as under DestroyWindow.
void EmbeddingThread::DestroyGoneParents() {
    std::vector<HWND> gone;
    for (const auto& parent : m_parents)
        if (parent->HostGone()) gone.push_back(parent->Window());
    for (HWND hwnd : gone)
        DestroyWindow(hwnd);
}

// A connection whose server went away: its parents end (and with the last
// of them the connection, whose descriptor, readable for good once the peer
// hung up, leaves the wakeup descriptor, so the host's loop does not spin
// on it). The next X11 parent opens another.
void EmbeddingThread::DropBrokenConnection() {
    if (!m_x11 || m_x11->Alive()) return;
    DestroyGoneParents();
    if (m_x11) CloseConnection();
}

// Every message of the thread that is due now; when the pump stopped at its
// limit (a paint handler that never validates), the host's loop runs before
// the rest.
int EmbeddingThread::PumpMessages() {
    int count = HeadlessDesktop::PumpMessages();
    MSG msg;
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE) && msg.message != WM_QUIT) m_queue->Wake();
    return count;
}

void EmbeddingThread::PresentAll() {
    g_pictureDue = false;
    for (const auto& parent : m_parents)
        parent->Present();
    if (m_screen) m_screen->Update();
}

int EmbeddingThread::Dispatch() {
    m_queue->ResetWakeup();
    ProcessX11Events();
    DestroyGoneParents();
    DropBrokenConnection();
    int count = PumpMessages();
    PresentAll();
    // Presenting waits for the server, and Xlib may have read events then.
    if (m_x11 && m_x11->HasQueuedEvents()) m_queue->Wake();
    m_queue->ArmTimerWakeup();
    return count;
}

}  // namespace embedding
