#include "app/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace app {

namespace {

constexpr char kEndOfFile = '\x1A';
constexpr auto kCodePage = "GBK";

class HostCalls final : public SystemCalls {
  public:
    int open(const char* path, int flags, mode_t mode) override { return ::open(path, flags, mode); }
    int stat(const char* path, struct stat* info) override { return ::stat(path, info); }
    int fstat(int fd, struct stat* info) override { return ::fstat(fd, info); }
    ssize_t read(int fd, void* buffer, std::size_t size) override { return ::read(fd, buffer, size); }
    ssize_t write(int fd, const void* buffer, std::size_t size) override { return ::write(fd, buffer, size); }
    int fchmod(int fd, mode_t mode) override { return ::fchmod(fd, mode); }
    int fsync(int fd) override { return ::fsync(fd); }
    int close(int fd) override { return ::close(fd); }
    int rename(const char* from, const char* to) override { return ::rename(from, to); }
    int unlink(const char* path) override { return ::unlink(path); }
};

// errno as an IoError; a call that failed without saying why counts as an I/O error.
[[noreturn]] void ThrowErrno() {
    throw IoError(errno != 0 ? errno : EIO);
}

// Opening never waits: a FIFO without a writer (or reader) would otherwise block the window
// for good. O_NONBLOCK changes nothing for regular files.
constexpr int kOpenFlags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

class LocalFileSystem final : public FileSystem {
  public:
    explicit LocalFileSystem(SystemCalls& calls) : m_calls(calls) {}

    bool exists(const QString& path) override { return QFileInfo::exists(path); }

    QByteArray read(const QString& path) override {
        const QByteArray name = QFile::encodeName(path);
        errno = 0;
        const int fd = m_calls.open(name.constData(), O_RDONLY | kOpenFlags, 0);
        if (fd < 0)
            ThrowErrno();
        QByteArray bytes;
        try {
            struct stat info {};
            errno = 0;
            if (m_calls.fstat(fd, &info) != 0)
                ThrowErrno();
            if (!S_ISREG(info.st_mode))
                throw IoError(EACCES);
            if (info.st_size > 0)
                bytes.reserve(static_cast<qsizetype>(info.st_size));
            char buffer[65536];
            for (;;) {
                errno = 0;
                const ssize_t got = m_calls.read(fd, buffer, sizeof buffer);
                if (got < 0) {
                    if (errno == EINTR)
                        continue;
                    ThrowErrno();
                }
                if (got == 0)
                    break;
                bytes.append(buffer, got);
            }
        } catch (...) {
            m_calls.close(fd);
            throw;
        }
        errno = 0;
        if (m_calls.close(fd) != 0)
            ThrowErrno();
        return bytes;
    }

    void makeDirectories(const QString& folder) override {
        errno = 0;
        if (!QDir().mkpath(folder))
            throw IoError(errno != 0 ? errno : EIO);
    }

    void writeAtomically(const QString& path, const QByteArray& bytes) override {
        // Through a link the file it names is replaced, and the link stays.
        QByteArray target = QFile::encodeName(path);
        if (char* real = ::realpath(target.constData(), nullptr)) {
            target = real;
            std::free(real);
        }
        struct stat info {};
        errno = 0;
        const bool existing = m_calls.stat(target.constData(), &info) == 0;
        if (!existing && errno != ENOENT)
            ThrowErrno();
        if (existing && S_ISCHR(info.st_mode)) {
            writeInPlace(target, bytes);
            return;
        }
        if (existing && !S_ISREG(info.st_mode))
            throw IoError(EACCES); // a folder, a pipe, a disk: nothing a results file may replace
        replace(target, bytes, existing ? std::optional<mode_t>(info.st_mode & 07777) : std::nullopt);
    }

  private:
    void writeAll(int fd, const QByteArray& bytes) {
        qsizetype written = 0;
        while (written < bytes.size()) {
            errno = 0;
            const ssize_t n =
                m_calls.write(fd, bytes.constData() + written, std::size_t(bytes.size() - written));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                ThrowErrno();
            written += n;
        }
    }

    void writeInPlace(const QByteArray& target, const QByteArray& bytes) {
        errno = 0;
        const int fd = m_calls.open(target.constData(), O_WRONLY | kOpenFlags, 0);
        if (fd < 0)
            ThrowErrno();
        try {
            writeAll(fd, bytes);
        } catch (...) {
            m_calls.close(fd);
            throw;
        }
        errno = 0;
        if (m_calls.close(fd) != 0)
            ThrowErrno();
    }

    // Writes a temporary beside the target and renames it over the target, so a failure at
    // any step leaves the earlier file as it was; the temporary is removed on every way out.
    void replace(const QByteArray& target, const QByteArray& bytes, std::optional<mode_t> keepMode) {
        QByteArray temporary;
        int fd = -1;
        // An existing file's copy stays private until it has that file's permissions.
        const mode_t mode = keepMode ? 0600 : 0666;
        for (int attempt = 0; fd < 0; ++attempt) {
            temporary = target + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36);
            errno = 0;
            fd = m_calls.open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | kOpenFlags, mode);
            if (fd < 0 && (errno != EEXIST || attempt == 100))
                ThrowErrno();
        }
        try {
            if (keepMode)
                m_calls.fchmod(fd, *keepMode); // as a save over the file would keep them
            writeAll(fd, bytes);
            errno = 0;
            if (m_calls.fsync(fd) != 0)
                ThrowErrno();
        } catch (...) {
            m_calls.close(fd);
            m_calls.unlink(temporary.constData());
            throw;
        }
        errno = 0;
        if (m_calls.close(fd) != 0) {
            const int code = errno != 0 ? errno : EIO;
            m_calls.unlink(temporary.constData());
            throw IoError(code);
        }
        errno = 0;
        if (m_calls.rename(temporary.constData(), target.constData()) != 0) {
            const int code = errno != 0 ? errno : EIO;
            m_calls.unlink(temporary.constData());
            throw IoError(code);
        }
    }

    SystemCalls& m_calls;
};

} // namespace

QString IoErrorText(int code) {
    switch (code) {
    case ENOENT:
        return QStringLiteral("File not found");
    case EACCES:
    case EPERM:
    case EROFS:
        return QStringLiteral("File access denied");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("Too many open files");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("Disk full");
    default:
        return QStringLiteral("I/O error %1").arg(code);
    }
}

SystemCalls& HostSystemCalls() {
    static HostCalls calls;
    return calls;
}

std::unique_ptr<FileSystem> MakeLocalFiles(SystemCalls& calls) {
    return std::make_unique<LocalFileSystem>(calls);
}

FileSystem& LocalFiles() {
    static LocalFileSystem files(HostSystemCalls());
    return files;
}

QStringList ReadExpressionLines(const QByteArray& bytes) {
    qsizetype end = bytes.indexOf(kEndOfFile);
    if (end < 0)
        end = bytes.size();
    QStringDecoder decoder(kCodePage, QStringConverter::Flag::Stateless);
    QStringList lines;
    QByteArray line;
    qsizetype start = 0;
    while (start < end) {
        qsizetype stop = bytes.indexOf('\n', start);
        if (stop < 0 || stop > end)
            stop = end;
        line = bytes.sliced(start, stop - start);
        line.replace("\r", "");
        if (!line.isEmpty()) {
            // The decoder drops a lone lead byte at the very end of its input; with the line
            // end after it, the byte shows as U+FFFD and the line cannot pass for a valid one.
            line.append('\n');
            QString text = decoder.decode(line);
            if (text.endsWith(u'\n'))
                text.chop(1);
            lines.append(text);
        }
        start = stop + 1;
    }
    return lines;
}

QByteArray EncodeResultsFile(const QStringList& lines) {
    QString text;
    for (const QString& line : lines) {
        text += line;
        text += QStringLiteral("\r\n");
    }
    QStringEncoder encoder(kCodePage);
    return encoder.encode(text);
}

} // namespace app
