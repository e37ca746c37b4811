// Debug output, stopping and the exit status.
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "plInternal.h"

namespace {

// Sends formatted debug text to a sink or to standard output, and ends the process with a message
// on the error stream. OSReport formats first and then passes the text to plDebugWrite, which
// holds the lock while it writes; the sink and its context change under the same lock, so they are
// always seen as a pair. The exit status is atomic and needs no lock.
struct Output {
    std::mutex lock;
    plDebugSink sink = nullptr;
    void* context = nullptr;
    std::atomic<int> exitStatus{0};
};

Output& TheOutput()
{
    return plLasting<Output>();
}

// Measures with a first vsnprintf, then writes. The first pass uses up its argument list, hence
// the copy.
std::string Format(const char* format, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length <= 0) {
        return std::string();
    }
    std::string text(static_cast<size_t>(length), '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    return text;
}

}   // namespace

void plDebugWrite(const char* text)
{
    Output& output = TheOutput();
    std::lock_guard<std::mutex> guard(output.lock);
    // The sink runs with the lock held, so it must not call back into plDebugWrite, OSReport or
    // plSetDebugSink.
    if (output.sink != nullptr) {
        output.sink(text, output.context);
    } else {
        std::fputs(text, stdout);
    }
}

void OSReport(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = Format(format, args);
    va_end(args);
    plDebugWrite(text.c_str());
}

void plSetDebugSink(plDebugSink sink, void* context)
{
    Output& output = TheOutput();
    std::lock_guard<std::mutex> guard(output.lock);
    output.sink = sink;
    output.context = context;
}

void plHalt(const char* message, int status)
{
    // Pushes out pending standard output before the message appears.
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", message);
    std::fflush(stderr);
    std::exit(status);
}

void OSPanic(const char* file, int line, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = Format(format, args);
    va_end(args);
    text = std::string(file) + ":" + std::to_string(line) + ": " + text;
    plHalt(text.c_str(), 1);
}

void plSetExitStatus(int status)
{
    TheOutput().exitStatus = status;
}

int plExitStatus()
{
    return TheOutput().exitStatus;
}

void plOutputReset()
{
    plSetDebugSink(nullptr, nullptr);
    TheOutput().exitStatus = 0;
}
