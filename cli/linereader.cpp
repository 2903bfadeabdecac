#include "cli/linereader.h"

#include <cerrno>

namespace cli {

std::optional<std::string> LineReader::next() {
    if (m_done)
        return std::nullopt;
    std::string line;
    bool any = false;
    for (;;) {
        const int c = getc_unlocked(m_file);
        if (c == EOF) {
            if (std::ferror(m_file)) {
                m_failed = true;
                m_error = errno;
            }
            m_done = true;
            break;
        }
        any = true;
        if (c == '\n')
            return line;
        if (c == 26 && m_ctrlZEnds) {
            m_done = true;
            break;
        }
        if (c != '\r')
            line += static_cast<char>(c);
    }
    if (!any)
        return std::nullopt;
    return line;
}

} // namespace cli
