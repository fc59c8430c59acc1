#pragma once
#include <string>

// FFmpeg's text for a negative result of one of its calls ("No such file or
// directory", "Connection refused", "Invalid data found when processing
// input"), for the cause line that follows a failure's message.
std::string FfmpegErrorText(int result);
