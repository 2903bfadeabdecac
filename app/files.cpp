#include "app/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cerrno>
#include <string_view>

namespace app {

namespace {

constexpr char kEndOfFile = '\x1A';
constexpr auto kCodePage = "GBK";

void Check(int error) {
    if (error != 0)
        throw IoError(error);
}

// Collects a file's bytes in a QByteArray, reserved to the size the file had when opened.
struct ByteArraySink final : fileio::ByteSink {
    QByteArray bytes;
    void reserve(std::size_t size) override { bytes.reserve(static_cast<qsizetype>(size)); }
    void append(const char* data, std::size_t size) override { bytes.append(data, static_cast<qsizetype>(size)); }
};

class LocalFileSystem final : public FileSystem {
  public:
    explicit LocalFileSystem(SystemCalls& calls) : m_calls(calls) {}

    bool exists(const QString& path) override { return QFileInfo::exists(path); }

    QByteArray read(const QString& path) override {
        ByteArraySink sink;
        Check(fileio::ReadRegularFile(m_calls, QFile::encodeName(path).toStdString(), sink));
        return std::move(sink.bytes);
    }

    void makeDirectories(const QString& folder) override {
        errno = 0;
        if (!QDir().mkpath(folder))
            throw IoError(errno != 0 ? errno : EIO);
    }

    void writeAtomically(const QString& path, const QByteArray& bytes) override {
        Check(fileio::ReplaceFile(m_calls, QFile::encodeName(path).toStdString(),
                                  std::string_view(bytes.constData(), std::size_t(bytes.size()))));
    }

  private:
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
    case EISDIR:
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
