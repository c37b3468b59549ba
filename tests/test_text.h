// Capturing what code logs, and looking for lines in a log or a file's text.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

// What fn writes to standard error.
inline std::string logOf(const std::function<void()> &fn) {
    testing::internal::CaptureStderr();
    fn();
    return testing::internal::GetCapturedStderr();
}

// How many times what occurs in text (overlapping occurrences count).
inline int countOf(const std::string &text, const std::string &what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

// Whether text holds part anywhere.
inline bool has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }
