#pragma once
// An adapter whose start can be cut short offers this beside IAdapter (its
// slot table stays as it is); the control finds it with dynamic_cast.
//
// Threads: the control's thread calls InterruptStart while StartRealPlay or
// StartPlayBack may be running on the control's starter thread, and never
// after that start has returned. It must return promptly; the start then
// gives up soon and returns -1.
class IStartInterruptible {
public:
    virtual void InterruptStart() = 0;

protected:
    ~IStartInterruptible() {}
};
