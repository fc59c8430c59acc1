#include "FfmpegErrorText.h"

extern "C" {
#include <libavutil/error.h>
}

std::string FfmpegErrorText(int result) {
    char text[AV_ERROR_MAX_STRING_SIZE * 2] = {0};
    av_strerror(result, text, sizeof(text) - 1);
    return text;
}
