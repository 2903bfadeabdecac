#pragma once
// The one place where the window's QString meets the engine's UTF-16 strings. Both hold
// UTF-16 code units, so the conversion copies and never re-encodes.

#include <QString>

#include <string>
#include <string_view>

namespace app {

inline std::u16string toCore(const QString& text) {
    return text.toStdU16String();
}

// The same units, without a copy, for as long as `text` lives.
inline std::u16string_view toCoreView(QStringView text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

inline QString toUi(std::u16string_view text) {
    return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

} // namespace app
