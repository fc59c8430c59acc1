#include "ScaledPictureCache.h"

ScaledPictureCache& ScaledPictureCache::Instance() {
    // Goes with the module; the pictures views still hold stay theirs.
    static ScaledPictureCache cache;
    return cache;
}

std::shared_ptr<const ScaledPicture> ScaledPictureCache::Find(const std::u16string& path, int width, int height) {
    std::lock_guard<std::mutex> lock(m_lock);
    const auto found = m_pictures.find(Key(path, width, height));
    return found == m_pictures.end() ? nullptr : found->second.lock();
}

void ScaledPictureCache::Keep(const std::u16string& path, const std::shared_ptr<const ScaledPicture>& picture) {
    std::lock_guard<std::mutex> lock(m_lock);
    // Entries no view holds any more go.
    for (auto entry = m_pictures.begin(); entry != m_pictures.end();)
        entry = entry->second.expired() ? m_pictures.erase(entry) : std::next(entry);
    m_pictures[Key(path, picture->width, picture->height)] = picture;
}
