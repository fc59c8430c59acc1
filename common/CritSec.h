#pragma once
#include <mutex>

// A recursive lock: the same thread may enter it again while it holds it.
// Created unlocked; must be left as often as it was entered.
class CritSec {
public:
    CritSec() = default;
    virtual ~CritSec() = default;
    CritSec(const CritSec&) = delete;
    CritSec& operator=(const CritSec&) = delete;

    void Lock() { m_mutex.lock(); }
    void Unlock() { m_mutex.unlock(); }

private:
    std::recursive_mutex m_mutex;
};

// Enters a CritSec for the life of the scope.
class AutoLock {
public:
    explicit AutoLock(CritSec& section) : m_section(section) { m_section.Lock(); }
    virtual ~AutoLock() { m_section.Unlock(); }
    AutoLock(const AutoLock&) = delete;
    AutoLock& operator=(const AutoLock&) = delete;

private:
    CritSec& m_section;
};
