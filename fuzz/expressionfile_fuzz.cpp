// The window's expression file import and results file export: lines split on the raw bytes
// (LF, CR dropped, Ctrl+Z ends the file), decoded one by one from UTF-8 or GBK as the file's
// bytes say; results written as GBK lines ending in CR LF. No line is empty or holds a line
// end; a line that decodes cleanly is its raw bytes in the file's encoding; lines of a GBK
// file that decode cleanly survive a results file written from them and read again.
#include "fuzzcheck.h"

#include "app/files.h"
#include "app/textconv.h"
#include "eval/errors.h"
#include "fileio/textcodec.h"

#include <QByteArray>
#include <QStringList>

#include <algorithm>
#include <string_view>

namespace {

std::string Hex(const QByteArray& bytes) {
    return bytes.toHex(' ').toStdString();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QStringList lines = app::ReadExpressionLines(bytes);

    qsizetype end = bytes.indexOf('\x1A');
    if (end < 0)
        end = bytes.size();
    QByteArray content = bytes.first(end);
    const auto view = [](const QByteArray& b) { return std::string_view(b.constData(), std::size_t(b.size())); };
    const bool utf8 = fileio::DetectEncoding(view(content)) == fileio::Encoding::Utf8;
    if (utf8 && content.startsWith(QByteArray(fileio::kUtf8Mark.data(), 3)))
        content.remove(0, 3); // the byte order mark is no character of a UTF-8 file
    FUZZ_CHECK(lines.size() <= content.count('\n') + 1, Hex(bytes));
    QStringList clean;
    for (const QString& line : lines) {
        FUZZ_CHECK(!line.isEmpty(), Hex(bytes));
        FUZZ_CHECK(!line.contains(u'\n') && !line.contains(u'\r'), Hex(bytes));
        if (!line.contains(QChar(0xFFFD)))
            clean.append(line);
    }
    // Raw lines without CR, in order, with their bytes: each clean line must be one of them.
    QList<QByteArray> raw;
    for (QByteArray line : content.split('\n')) {
        line.replace("\r", "");
        if (!line.isEmpty())
            raw.append(line);
    }
    FUZZ_CHECK(raw.size() == lines.size(), Hex(bytes));
    // Each encoding opens a converter: the first lines are enough to keep the rate up.
    for (qsizetype i = 0; i < std::min<qsizetype>(lines.size(), 4); ++i) {
        // A line that decoded without a replacement was valid in its encoding: encoded again
        // (results files are GBK) it gives back its raw bytes.
        if (lines[i].contains(QChar(0xFFFD)))
            continue;
        if (utf8)
            FUZZ_CHECK(eval::toUtf8(app::toCore(lines[i])) == raw[i].toStdString(), Hex(raw[i]));
        else
            FUZZ_CHECK(app::EncodeResultsFile({lines[i]}) == raw[i] + "\r\n", Hex(raw[i]));
    }

    const QByteArray exported = app::EncodeResultsFile(lines);
    FUZZ_CHECK(exported.count("\r\n") >= lines.size(), Hex(bytes));
    if (!utf8) {
        // Read back as GBK the clean lines come back; so they do in the window, unless the GBK
        // bytes written happen to be valid UTF-8 and the import takes them for it.
        const QByteArray written = app::EncodeResultsFile(clean);
        QStringList asGbk;
        for (const std::u16string& line : fileio::DecodeExpressionFile(view(written), fileio::Encoding::Gbk))
            if (!line.empty())
                asGbk.append(app::toUi(line));
        FUZZ_CHECK(asGbk == clean, Hex(bytes));
        if (fileio::DetectEncoding(view(written)) == fileio::Encoding::Gbk)
            FUZZ_CHECK(app::ReadExpressionLines(written) == clean, Hex(bytes));
    }
    return 0;
}
