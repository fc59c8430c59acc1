#pragma once
// The opaque background pictures as resampled for a window size, shared by
// every view of the process: the views of a wall are all of one size and
// show the same few pictures, so each picture is decoded and resampled once
// for all of them instead of once per view and paint. An entry lives while
// a view holds it (the cache itself keeps only weak references). Any thread;
// m_lock guards the map.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

struct ScaledPicture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // top-down rows of 32-bit pixels, as a 32 bpp DIB
};

class ScaledPictureCache {
public:
    static ScaledPictureCache& Instance();

    // The picture of the file at path at width x height, when a view holds it.
    std::shared_ptr<const ScaledPicture> Find(const std::u16string& path, int width, int height);
    // Makes `picture` what Find answers for its path and size.
    void Keep(const std::u16string& path, const std::shared_ptr<const ScaledPicture>& picture);

private:
    typedef std::tuple<std::u16string, int, int> Key;
    std::mutex m_lock;
    std::map<Key, std::weak_ptr<const ScaledPicture>> m_pictures;
};
