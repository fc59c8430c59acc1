#pragma once
// The tables an SDK stand-in keeps behind its handles: logins, live streams
// and playbacks, each entry shared with whichever call is using it. The
// owning SDK state's lock guards the tables; the calls that end a stream or a
// login (Stop, Logout) are made outside that lock, on entries already taken
// out of the tables.
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "devicewire/DeviceSession.h"

namespace devicewire {

// The text of a fixed-size character field that need not end in a NUL.
inline std::string FieldText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

// Removes the entry for handle and hands it back; null when there is none.
template <typename Table>
typename Table::mapped_type Take(Table& table, int32_t handle) {
    auto it = table.find(handle);
    if (it == table.end()) return nullptr;
    auto item = it->second;
    table.erase(it);
    return item;
}

// Take under lock.
template <typename Table>
typename Table::mapped_type TakeLocked(std::mutex& lock, Table& table, int32_t handle) {
    std::lock_guard<std::mutex> guard(lock);
    return Take(table, handle);
}

// Takes the stream for handle out of its table under lock and stops it
// outside the lock; false when there is no such stream.
template <typename Table>
bool TakeAndStop(std::mutex& lock, Table& table, int32_t handle) {
    auto stream = TakeLocked(lock, table, handle);
    if (!stream) return false;
    stream->Stream().Stop();
    return true;
}

template <typename LiveStream, typename Playback>
struct HandleTables {
    std::map<int32_t, std::shared_ptr<DeviceSession>> m_logins;
    std::map<int32_t, std::shared_ptr<LiveStream>> m_lives;
    std::map<int32_t, std::shared_ptr<Playback>> m_playbacks;

    // Under other's lock: moves every entry of other into these empty tables.
    void TakeAllFrom(HandleTables& other) {
        m_logins.swap(other.m_logins);
        m_lives.swap(other.m_lives);
        m_playbacks.swap(other.m_playbacks);
    }

    // Outside any lock: stops every stream, then ends every login.
    void CloseAll() {
        for (auto& live : m_lives)
            live.second->Stream().Stop();
        for (auto& playback : m_playbacks)
            playback.second->Stream().Stop();
        for (auto& login : m_logins)
            login.second->Logout();
    }
};

}  // namespace devicewire
