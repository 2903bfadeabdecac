// The settings file text of the main window: reading the precision from any bytes, and
// writing it back. The writer edits the fs line alone (or adds it, or adds the section at the
// end): every other byte of the file stays, and the value written is the value read next.
#include "fuzzcheck.h"

#include "app/settings.h"

#include <QByteArray>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

std::string Shown(const QByteArray& bytes) {
    std::string out;
    for (const char c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += c;
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned char>(c));
            out += buf;
        }
    }
    return out;
}

// The line of `text` that holds position `at`, without its LF and one CR before it.
QByteArray LineAt(const QByteArray& text, qsizetype at) {
    const qsizetype start = at == 0 ? 0 : text.lastIndexOf('\n', at - 1) + 1;
    qsizetype end = text.indexOf('\n', at);
    if (end < 0)
        end = text.size();
    QByteArray line = text.sliced(start, end - start);
    if (end < text.size() && line.endsWith('\r'))
        line.chop(1);
    return line;
}

void CheckWrite(const QByteArray& ini, int precision) {
    const QByteArray out = app::WritePrecisionSetting(ini, precision);
    const std::string where = Shown(ini) + " precision " + std::to_string(precision);
    const QByteArray keyLine = "fs=" + QByteArray::number(precision);
    FUZZ_CHECK(app::ReadPrecisionSetting(out) ==
                   std::clamp(precision, app::kMinimumPrecision, app::kMaximumPrecision),
               where + " wrote " + Shown(out));

    // The bytes before and after the edit are the old file's.
    qsizetype prefix = 0;
    const qsizetype shorter = std::min(ini.size(), out.size());
    while (prefix < shorter && ini[prefix] == out[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < shorter - prefix && ini[ini.size() - 1 - suffix] == out[out.size() - 1 - suffix])
        ++suffix;
    const QByteArray removed = ini.sliced(prefix, ini.size() - prefix - suffix);
    const QByteArray added = out.sliced(prefix, out.size() - prefix - suffix);
    if (removed.isEmpty() && added.isEmpty()) {
        // Nothing changed: the file already held the line as it would be written.
        FUZZ_CHECK(out.contains(keyLine), where);
    } else if (!removed.contains('\n') && !added.contains('\n')) {
        // An edit within one line, which now reads fs=<precision>.
        FUZZ_CHECK(LineAt(out, prefix) == keyLine, where + " wrote " + Shown(out));
    } else {
        // An insertion of whole lines: the key line, perhaps the section line, and line ends.
        FUZZ_CHECK(removed.isEmpty(), where + " wrote " + Shown(out));
        QByteArray rest = added;
        rest.replace("[Settings]", "").replace(keyLine, "").replace("\r", "").replace("\n", "");
        FUZZ_CHECK(rest.isEmpty() && added.contains(keyLine), where + " inserted " + Shown(added));
    }
    // Writing again edits the same line: the result is as if only the second write happened.
    const int other = precision == 5 ? 7 : 5;
    FUZZ_CHECK(app::WritePrecisionSetting(out, other) == app::WritePrecisionSetting(ini, other), where);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4)
        return 0;
    std::int32_t precision = 0;
    std::memcpy(&precision, data, sizeof precision);
    // Mostly the box's range, now and then any integer.
    if ((precision & 0x100) == 0)
        precision = static_cast<std::int32_t>(static_cast<std::uint32_t>(precision) % 13) - 1;
    const QByteArray ini(reinterpret_cast<const char*>(data + 4), static_cast<qsizetype>(size - 4));

    const int read = app::ReadPrecisionSetting(ini);
    FUZZ_CHECK(read >= app::kMinimumPrecision && read <= app::kMaximumPrecision, Shown(ini));
    CheckWrite(ini, precision);
    // Writing the value just read changes nothing that reads differently.
    FUZZ_CHECK(app::ReadPrecisionSetting(app::WritePrecisionSetting(ini, read)) == read, Shown(ini));
    return 0;
}
