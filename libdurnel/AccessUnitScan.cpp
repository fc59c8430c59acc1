#include "AccessUnitScan.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

// Calls visit(offset of the start code, offset of the NAL header, end) for
// every NAL unit.
template <typename Visit>
void ForEachNal(const uint8_t* data, int size, Visit visit) {
    int start = -1, header = -1;
    for (int i = 0; i + 2 < size; ++i) {
        if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1) continue;
        const int codeStart = i > 0 && data[i - 1] == 0 ? i - 1 : i;
        if (header >= 0) visit(start, header, codeStart);
        start = codeStart;
        header = i + 3;
        i += 2;
    }
    if (header >= 0 && header < size) visit(start, header, size);
}

}  // namespace

AccessUnitInfo ScanAccessUnit(const uint8_t* data, int size, int codecId) {
    AccessUnitInfo info;
    const bool hevc = codecId == AV_CODEC_ID_HEVC;
    ForEachNal(data, size, [&](int start, int header, int end) {
        if (header >= end) return;
        const int type = hevc ? (data[header] >> 1) & 0x3F : data[header] & 0x1F;
        const bool parameterSet = hevc ? type >= 32 && type <= 34 : type == 7 || type == 8;
        const bool key = hevc ? type >= 16 && type <= 21 : type == 5;
        if (key) info.key = true;
        if (hevc ? type <= 31 : type >= 1 && type <= 5) info.picture = true;
        if (parameterSet) info.parameterSets.insert(info.parameterSets.end(), data + start, data + end);
    });
    return info;
}

bool PictureSizeOf(const std::vector<uint8_t>& unit, int codecId, int& width, int& height) {
    AVCodecParserContext* parser = av_parser_init(codecId);
    AVCodecContext* context = avcodec_alloc_context3(nullptr);
    bool found = false;
    if (parser && context) {
        parser->flags |= PARSER_FLAG_COMPLETE_FRAMES;
        uint8_t* out = nullptr;
        int outSize = 0;
        av_parser_parse2(parser, context, &out, &outSize, unit.data(), static_cast<int>(unit.size()),
                         AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
        width = parser->width > 0 ? parser->width : context->width;
        height = parser->height > 0 ? parser->height : context->height;
        found = width > 0 && height > 0;
    }
    if (parser) av_parser_close(parser);
    avcodec_free_context(&context);
    return found;
}
