#include "fileio/replacement.h"

#include "fileio/callerrors.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <unistd.h>

namespace fileio {

namespace {

using detail::CloseQuietly;
using detail::LastError;

constexpr int kOpenFlags = O_CLOEXEC | O_NOCTTY;
constexpr std::size_t kBufferSize = 1 << 16;
constexpr std::string_view kTemporaryTag = ".velmora-";
constexpr std::string_view kTemporaryEnd = ".tmp";
// Long enough to tell whose temporary it is, short enough to stay under NAME_MAX.
constexpr std::size_t kNameInTemporary = 96;



std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string TemporaryName(const std::string& target) {
    thread_local std::mt19937_64 random{std::random_device{}()};
    std::uint64_t n = random();
    std::string suffix;
    do {
        suffix += "0123456789abcdefghijklmnopqrstuvwxyz"[n % 36];
        n /= 36;
    } while (n != 0);
    const std::string folder = FolderOf(target);
    return (folder == "/" ? "" : folder) + "/." + NameOf(target).substr(0, kNameInTemporary) +
           std::string(kTemporaryTag) + std::to_string(::getpid()) + '-' + suffix + std::string(kTemporaryEnd);
}

// The process that made a temporary of ours, from its name; 0 for a name not of ours.
pid_t WriterOf(std::string_view name) {
    if (!name.starts_with('.') || !name.ends_with(kTemporaryEnd))
        return 0;
    const std::size_t tag = name.rfind(kTemporaryTag);
    if (tag == std::string_view::npos)
        return 0;
    std::string_view rest = name.substr(tag + kTemporaryTag.size());
    pid_t pid = 0;
    std::size_t digits = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9' && digits < 9)
        pid = pid * 10 + (rest[digits++] - '0');
    return digits > 0 && digits < rest.size() && rest[digits] == '-' ? pid : 0;
}

// Removes the temporaries of ours in `folder` whose writer no longer runs: what a kill during
// a replacement on a file system without unnamed files, or between naming and moving, left.
void RemoveStaleTemporaries(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    const int fd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const pid_t writer = WriterOf(entry->d_name);
        if (writer <= 0 || ::kill(writer, 0) == 0 || errno != ESRCH)
            continue; // not ours, or its writer still runs (EPERM: someone else's process)
        struct stat info {};
        if (::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
            ::unlinkat(fd, entry->d_name, 0);
    }
    ::closedir(dir);
}

bool UnnamedFilesCanBeNamed() {
    // Naming an unnamed file through its /proc link needs no privilege (AT_EMPTY_PATH does).
    static const bool available = ::access("/proc/self/fd", X_OK) == 0;
    return available;
}

} // namespace

int ResolveLinks(const std::string& path, std::string& target) {
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0) {
            if (errno != ENOENT)
                return LastError();
            target = current; // a new file, perhaps named by a link that waits for it
            return 0;
        }
        if (!S_ISLNK(info.st_mode)) {
            target = current;
            return 0;
        }
        std::string link(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
        for (;;) {
            const ssize_t n = ::readlink(current.c_str(), link.data(), link.size());
            if (n < 0)
                return LastError();
            if (static_cast<std::size_t>(n) < link.size()) {
                link.resize(static_cast<std::size_t>(n));
                break;
            }
            link.resize(link.size() * 2);
        }
        if (link.empty())
            return ENOENT;
        current = link.front() == '/' ? link : FolderOf(current) + '/' + link;
    }
    return ELOOP;
}

FileReplacement::FileReplacement(SystemCalls& calls) : m_calls(calls) {}

FileReplacement::~FileReplacement() {
    abandon();
}

int FileReplacement::begin(const std::string& path, Targets targets) {
    abandon();
    m_error = 0;
    m_buffer.clear();
    m_buffer.reserve(kBufferSize);
    struct stat info {};
    errno = 0;
    std::optional<mode_t> keepMode;
    if (m_calls.stat(path.c_str(), &info) == 0) {
        const bool inPlace = S_ISCHR(info.st_mode) || (S_ISFIFO(info.st_mode) && targets == Targets::CharacterDevicesAndPipes);
        if (inPlace) {
            // The path as given: /dev/stdout names a pipe through a link no folder can hold.
            errno = 0;
            m_fd = m_calls.open(path.c_str(), O_WRONLY | kOpenFlags, 0); // a FIFO waits for its reader
            if (m_fd < 0)
                return m_error = LastError();
            m_mode = Mode::InPlace;
            return 0;
        }
        if (S_ISDIR(info.st_mode))
            return m_error = EISDIR;
        if (!S_ISREG(info.st_mode))
            return m_error = EACCES; // a pipe, a disk, a socket: nothing a results file may replace
        keepMode = info.st_mode & 07777;
        m_replacing = FileIdentity{info.st_dev, info.st_ino};
    } else if (errno != ENOENT) {
        return m_error = LastError();
    }
    if (const int error = ResolveLinks(path, m_target))
        return m_error = error;
    m_existing = keepMode.has_value();
    const std::string folder = FolderOf(m_target);
    RemoveStaleTemporaries(folder);
    // An existing file's copy stays private until it has that file's permissions; a new file
    // gets the usual mode, less the umask.
    const mode_t mode = keepMode ? 0600 : 0666;
    if (UnnamedFilesCanBeNamed()) {
        errno = 0;
        m_fd = m_calls.open(folder.c_str(), O_TMPFILE | O_WRONLY | kOpenFlags, mode);
        if (m_fd >= 0) {
            m_mode = Mode::Unnamed;
        } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            return m_error = LastError();
        }
    }
    for (int attempt = 0; m_fd < 0; ++attempt) {
        m_temporary = TemporaryName(m_target);
        errno = 0;
        m_fd = m_calls.open(m_temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | kOpenFlags, mode);
        if (m_fd < 0 && (errno != EEXIST || attempt == 100)) {
            m_temporary.clear();
            return m_error = LastError();
        }
        m_mode = Mode::Named;
    }
    if (keepMode)
        m_calls.fchmod(m_fd, *keepMode); // as saving over the file would keep them
    return 0;
}

int FileReplacement::flushBuffer() {
    std::size_t written = 0;
    while (written < m_buffer.size() && m_error == 0) {
        errno = 0;
        const ssize_t n = m_calls.write(m_fd, m_buffer.data() + written, m_buffer.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            m_error = LastError();
        else
            written += static_cast<std::size_t>(n);
    }
    m_buffer.clear();
    return m_error;
}

int FileReplacement::write(std::string_view bytes) {
    if (m_mode == Mode::Idle && m_error == 0)
        m_error = EBADF;
    if (m_error != 0)
        return m_error;
    if (m_buffer.size() + bytes.size() > kBufferSize && flushBuffer() != 0)
        return m_error;
    if (bytes.size() >= kBufferSize) {
        m_buffer.assign(bytes); // a piece this large goes out at once, without piling up
        return flushBuffer();
    }
    m_buffer.append(bytes);
    return 0;
}

int FileReplacement::finishUnnamed() {
    const std::string self = "/proc/self/fd/" + std::to_string(m_fd);
    if (!m_existing) {
        // A new file is named directly: there is no earlier file to move over.
        errno = 0;
        if (m_calls.linkat(AT_FDCWD, self.c_str(), AT_FDCWD, m_target.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            errno = 0;
            const int closed = m_calls.close(m_fd);
            m_fd = -1;
            if (closed != 0) {
                const int error = LastError();
                m_calls.unlink(m_target.c_str());
                return error;
            }
            return 0;
        }
        if (errno != EEXIST)
            return LastError();
        // Someone made the file meanwhile: replace it as any existing file.
    }
    for (int attempt = 0;; ++attempt) {
        m_temporary = TemporaryName(m_target);
        errno = 0;
        if (m_calls.linkat(AT_FDCWD, self.c_str(), AT_FDCWD, m_temporary.c_str(), AT_SYMLINK_FOLLOW) == 0)
            break;
        if (errno != EEXIST || attempt == 100) {
            m_temporary.clear();
            return LastError();
        }
    }
    m_mode = Mode::Named; // from here on the file has a name to remove on failure
    errno = 0;
    const int closed = m_calls.close(m_fd);
    m_fd = -1;
    if (closed != 0)
        return LastError();
    errno = 0;
    if (m_calls.rename(m_temporary.c_str(), m_target.c_str()) != 0)
        return LastError();
    m_temporary.clear();
    return 0;
}

int FileReplacement::commit() {
    if (m_mode == Mode::Idle)
        return m_error != 0 ? m_error : EBADF;
    int error = flushBuffer();
    if (error == 0 && m_mode != Mode::InPlace) {
        errno = 0;
        if (m_calls.fsync(m_fd) != 0)
            error = LastError();
    }
    if (error == 0 && m_mode == Mode::Unnamed) {
        error = finishUnnamed();
    } else if (error == 0) {
        errno = 0;
        const int closed = m_calls.close(m_fd);
        m_fd = -1;
        if (closed != 0)
            error = LastError();
        if (error == 0 && m_mode == Mode::Named) {
            errno = 0;
            if (m_calls.rename(m_temporary.c_str(), m_target.c_str()) != 0)
                error = LastError();
            else
                m_temporary.clear();
        }
    }
    m_error = error;
    abandon();
    m_error = error;
    return error;
}

void FileReplacement::abandon() {
    if (m_fd >= 0)
        CloseQuietly(m_calls, m_fd);
    m_fd = -1;
    if (!m_temporary.empty()) {
        const int saved = errno;
        m_calls.unlink(m_temporary.c_str());
        errno = saved;
        m_temporary.clear();
    }
    m_mode = Mode::Idle;
    m_buffer.clear();
    m_buffer.shrink_to_fit();
    m_existing = false;
    m_replacing.reset();
}

} // namespace fileio
