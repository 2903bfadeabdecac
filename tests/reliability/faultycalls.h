#pragma once
// The host's system calls with one of them made to fail, the way a full disk, a lost
// permission, a bad sector or an exhausted descriptor table makes it fail. Everything else is
// done for real, in real folders, so what a failure leaves behind is what the disk shows.

#include <cerrno>
#include <optional>

#include "fileio/diskfiles.h"

namespace faults {

enum class Call { Open, Read, Write, Fsync, Close, Rename, Link };

inline const char* CallName(Call call) {
    switch (call) {
    case Call::Open:
        return "open";
    case Call::Read:
        return "read";
    case Call::Write:
        return "write";
    case Call::Fsync:
        return "flush";
    case Call::Close:
        return "close";
    case Call::Rename:
        return "rename";
    case Call::Link:
        return "link";
    }
    return "?";
}

class FaultyCalls final : public fileio::SystemCalls {
  public:
    // The `occurrence`-th call of that kind (from 1) fails with `error`; the ones before it
    // and after it work. A failing write first writes half of its bytes for real and reports
    // them, as a disk that fills up part-way does, and fails on the next write.
    void fail(Call call, int error, int occurrence = 1) {
        m_call = call;
        m_error = error;
        m_occurrence = occurrence;
        m_seen = 0;
        m_fired = false;
    }
    void heal() {
        m_call.reset();
        m_halfWritten = false;
    }
    bool fired() const { return m_fired; }
    // Descriptors opened and not closed yet: zero after every command.
    int openDescriptors() const { return m_open; }

    int open(const char* path, int flags, mode_t mode) override {
        if (failsNow(Call::Open))
            return refuse();
        const int fd = m_host.open(path, flags, mode);
        if (fd >= 0)
            ++m_open;
        return fd;
    }
    int stat(const char* path, struct stat* info) override { return m_host.stat(path, info); }
    int fstat(int fd, struct stat* info) override { return m_host.fstat(fd, info); }
    ssize_t read(int fd, void* buffer, std::size_t size) override {
        if (failsNow(Call::Read))
            return refuse();
        return m_host.read(fd, buffer, size);
    }
    ssize_t write(int fd, const void* buffer, std::size_t size) override {
        if (m_call == Call::Write && !m_fired && m_halfWritten) {
            m_halfWritten = false;
            m_fired = true;
            return refuse();
        }
        if (failsNow(Call::Write)) {
            m_fired = false;
            m_halfWritten = true;
            if (size > 1)
                return m_host.write(fd, buffer, size / 2);
            m_halfWritten = false;
            m_fired = true;
            return refuse();
        }
        return m_host.write(fd, buffer, size);
    }
    int fchmod(int fd, mode_t mode) override { return m_host.fchmod(fd, mode); }
    int fsync(int fd) override {
        if (failsNow(Call::Fsync))
            return refuse();
        return m_host.fsync(fd);
    }
    int close(int fd) override {
        // The descriptor is gone even when close reports a failure (as on Linux).
        const bool failing = failsNow(Call::Close);
        const int result = m_host.close(fd);
        if (result == 0)
            --m_open;
        return failing ? refuse() : result;
    }
    int rename(const char* from, const char* to) override {
        if (failsNow(Call::Rename))
            return refuse();
        return m_host.rename(from, to);
    }
    int unlink(const char* path) override { return m_host.unlink(path); }
    int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) override {
        if (failsNow(Call::Link))
            return refuse();
        return m_host.linkat(fromFolder, from, toFolder, to, flags);
    }
    ssize_t pread(int fd, void* buffer, std::size_t size, off_t offset) override {
        if (failsNow(Call::Read))
            return refuse();
        return m_host.pread(fd, buffer, size, offset);
    }

  private:
    bool failsNow(Call call) {
        if (m_call != call || m_fired)
            return false;
        if (++m_seen < m_occurrence)
            return false;
        m_fired = true;
        return true;
    }
    int refuse() const {
        errno = m_error;
        return -1;
    }

    fileio::SystemCalls& m_host = fileio::HostSystemCalls();
    std::optional<Call> m_call;
    int m_error = 0;
    int m_occurrence = 1;
    int m_seen = 0;
    bool m_fired = false;
    bool m_halfWritten = false;
    int m_open = 0;
};

} // namespace faults
