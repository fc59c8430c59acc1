#pragma once
#include <string>

// The URL with the password of its user information replaced by "***"
// (rtsp://user:secret@host/x -> rtsp://user:***@host/x), for log messages.
// URLs without a password come back unchanged.
std::string RedactUrlPassword(const std::string& url);
