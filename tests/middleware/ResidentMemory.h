#pragma once
// What an input costs this process in resident memory: the peak since the start of a measurement (the kernel's
// high-water mark, reset to the current size by "5" into /proc/self/clear_refs) above the size at its start.
// Threads of the process count too (the test node runs in it): a bound is set with that in mind.
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace middlewaretest {

class TResidentPeak {
public:
    TResidentPeak()
        : m_clear(::open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC)),
          m_status(::open("/proc/self/status", O_RDONLY | O_CLOEXEC))
    {
        Restart();
    }
    ~TResidentPeak()
    {
        if (m_clear >= 0)
            ::close(m_clear);
        if (m_status >= 0)
            ::close(m_status);
    }
    TResidentPeak(const TResidentPeak &) = delete;
    TResidentPeak &operator=(const TResidentPeak &) = delete;

    // False where the kernel keeps no resettable peak; a measurement then says nothing.
    bool Available() const { return m_available; }
    void Restart()
    {
        m_available = m_clear >= 0 && m_status >= 0 && ::pwrite(m_clear, "5", 1, 0) == 1;
        m_start = Read("VmRSS:");
    }
    // The peak's growth over the start, in bytes.
    long long GrowthBytes() const { return Read("VmHWM:") - m_start; }

private:
    long long Read(const char *key) const
    {
        char text[4096];
        const ssize_t n = m_status >= 0 ? ::pread(m_status, text, sizeof text - 1, 0) : -1;
        if (n <= 0)
            return 0;
        text[n] = '\0';
        const char *at = std::strstr(text, key);
        return at ? std::strtoll(at + std::strlen(key), nullptr, 10) * 1024 : 0;
    }

    int m_clear = -1, m_status = -1;
    bool m_available = false;
    long long m_start = 0;
};

} // namespace middlewaretest
