/*
 * Collects output in a fixed buffer and sends it to a descriptor. Small pieces wait there until
 * overflow(), sync(), close() or a piece larger than the room left empties the buffer through
 * drain() and writeAll(). The first failure stays in m_error and blocks later writes, and
 * FinishOutput() comes last to turn it into the exit status.
 */
#include "cli/output.h"

#include "cli/calculator.h"

#include <cerrno>
#include <cstring>
#include <ostream>
#include <unistd.h>

namespace cli {

bool DescriptorOutput::writeAll(const char* bytes, std::size_t size) {
    if (m_error != 0)
        return false; // once an answer is lost, later ones must not appear after the gap
    m_wrote = m_wrote || size > 0;
    while (size > 0) {
        const ssize_t n = ::write(m_fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        // A count of 0 is treated as a failure too, since retrying it could loop for ever.
        if (n <= 0) {
            m_error = n < 0 && errno != 0 ? errno : EIO;
            return false;
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool DescriptorOutput::drain() {
    const std::size_t size = static_cast<std::size_t>(pptr() - pbase());
    // Resets only the pointers; the bytes stay in place for writeAll(). After a failed write they
    // are dropped, not sent again.
    setp(m_buffer, m_buffer + sizeof m_buffer);
    return size == 0 || writeAll(m_buffer, size);
}

DescriptorOutput::int_type DescriptorOutput::overflow(int_type c) {
    if (!drain())
        return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

std::streamsize DescriptorOutput::xsputn(const char* bytes, std::streamsize size) {
    const auto room = epptr() - pptr();
    if (size <= room) {
        std::memcpy(pptr(), bytes, static_cast<std::size_t>(size));
        pbump(static_cast<int>(size));
        return size;
    }
    // Draining first keeps the order: with 16000 bytes held the room is 384, so a 500-byte piece
    // sends those 16000 and then goes straight to the descriptor.
    if (!drain() || !writeAll(bytes, static_cast<std::size_t>(size)))
        return 0;
    return size;
}

int DescriptorOutput::sync() {
    return drain() ? 0 : -1;
}

int DescriptorOutput::close() {
    if (m_closed)
        return m_error;
    drain();
    m_closed = true;
    // A standard output closed from the start (`>&-`) loses nothing when nothing was written.
    if (::close(m_fd) != 0 && m_error == 0 && errno != EINTR && !(errno == EBADF && !m_wrote))
        m_error = errno != 0 ? errno : EIO;
    return m_error;
}

int FinishOutput(DescriptorOutput& output, int status, std::ostream& err) {
    const int error = output.close();
    if (error == 0)
        return status;
    if (error != EPIPE)
        err << "velmora-cli: 写入标准输出失败：" << std::strerror(error) << '\n';
    return kUsageOrInput;
}

} // namespace cli
