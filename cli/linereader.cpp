/*
 * Splits a descriptor's bytes into lines through one buffer. next() takes text from the unread
 * range between m_pos and m_end and calls fill() only when that range is empty, so a line can span
 * several reads. Once m_done is set nothing more is read, and inputWaiting() checks the same range
 * before it asks the system.
 */
#include "cli/linereader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <unistd.h>
#include <utility>

namespace cli {

bool LineReader::fill() {
    for (;;) {
        const ssize_t got = ::read(m_fd, m_buffer.data(), m_buffer.size());
        if (got > 0) {
            m_pos = 0;
            m_end = static_cast<std::size_t>(got);
            return true;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            m_failed = true;
            m_error = errno != 0 ? errno : EIO;
        }
        m_done = true;
        return false;
    }
}

std::optional<std::string> LineReader::next() {
    if (m_done && m_pos == m_end)
        return std::nullopt;
    // Building the line in the member lets partialBytes() report the length reached if an append
    // throws; the exchange at the end leaves it empty between lines.
    std::string& line = m_line;
    line.clear();
    bool any = false;
    for (;;) {
        if (m_pos == m_end && (m_done || !fill()))
            break;
        any = true;
        const char* from = m_buffer.data() + m_pos;
        const std::size_t size = m_end - m_pos;
        const char* lf = static_cast<const char*>(std::memchr(from, '\n', size));
        const char* stop = lf ? lf : from + size;
        if (m_ctrlZEnds) {
            if (const void* z = std::memchr(from, '\x1A', static_cast<std::size_t>(stop - from))) {
                line.append(from, static_cast<const char*>(z));
                // Skipping the rest of the buffer and setting m_done makes the following call
                // return nothing: "1+1", Ctrl+Z, "2+2" yields only "1+1".
                m_pos = m_end;
                m_done = true;
                break;
            }
        }
        line.append(from, stop);
        m_pos += static_cast<std::size_t>(stop - from);
        if (lf) {
            ++m_pos;
            break;
        }
    }
    if (!any)
        return std::nullopt;
    line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
    return std::exchange(line, std::string());
}

bool LineReader::inputWaiting() const {
    if (m_pos < m_end)
        return true;
    if (m_done)
        return false;
    pollfd waiting{m_fd, POLLIN, 0};
    return ::poll(&waiting, 1, 0) > 0 && (waiting.revents & POLLIN) != 0;
}

} // namespace cli
