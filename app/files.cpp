#include "app/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace app {

namespace {

constexpr char kEndOfFile = '\x1A';
constexpr auto kCodePage = "GBK";

// Qt does not always keep errno; fall back on the device's own error kind.
int ErrorOf(const QFileDevice& file, int savedErrno) {
    if (savedErrno != 0)
        return savedErrno;
    switch (file.error()) {
    case QFileDevice::PermissionsError:
        return EACCES;
    case QFileDevice::ResourceError:
        return ENOSPC;
    default:
        return EIO;
    }
}

class LocalFileSystem final : public FileSystem {
public:
    bool exists(const QString& path) override { return QFileInfo::exists(path); }

    QByteArray read(const QString& path) override {
        const QByteArray name = QFile::encodeName(path);
        const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            throw IoError(errno);
        QByteArray bytes;
        char buffer[65536];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                const int code = errno;
                ::close(fd);
                throw IoError(code);
            }
            if (got == 0)
                break;
            bytes.append(buffer, got);
        }
        ::close(fd);
        return bytes;
    }

    void makeDirectories(const QString& folder) override {
        errno = 0;
        if (!QDir().mkpath(folder))
            throw IoError(errno != 0 ? errno : EIO);
    }

    void writeAtomically(const QString& path, const QByteArray& bytes) override {
        QSaveFile file(path);
        errno = 0;
        // Unbuffered, so a failing write reports at once with its own errno.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            throw IoError(ErrorOf(file, errno));
        errno = 0;
        if (file.write(bytes) != bytes.size())
            throw IoError(ErrorOf(file, errno));
        errno = 0;
        if (!file.commit())
            throw IoError(ErrorOf(file, errno));
    }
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

FileSystem& LocalFiles() {
    static LocalFileSystem files;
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
