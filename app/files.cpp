#include "app/files.h"

#include "app/textconv.h"
#include "fileio/textcodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <string_view>

namespace app {

namespace {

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
    QStringList lines;
    for (const std::u16string& line : fileio::DecodeExpressionFile(
             std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))) {
        if (!line.empty())
            lines.append(toUi(line));
    }
    return lines;
}

QByteArray EncodeResultsFile(const QStringList& lines) {
    QByteArray bytes;
    for (const QString& line : lines) {
        const std::string encoded = fileio::Encode(toCore(line), fileio::Encoding::Gbk);
        bytes.append(encoded.data(), static_cast<qsizetype>(encoded.size()));
        bytes.append("\r\n");
    }
    return bytes;
}

} // namespace app
