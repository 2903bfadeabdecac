#pragma once
// Standard output as velmora-cli writes it: every byte goes through write(2) and the first
// failure is kept with the system's error number, so that a lost answer (a full disk, a closed
// pipe, a failing close on a network file system) ends the run with its reason instead of a
// success.

#include <streambuf>

namespace cli {

class DescriptorOutput final : public std::streambuf {
public:
    explicit DescriptorOutput(int fd) : m_fd(fd) { setp(m_buffer, m_buffer + sizeof m_buffer); }
    DescriptorOutput(const DescriptorOutput&) = delete;
    DescriptorOutput& operator=(const DescriptorOutput&) = delete;

    // 0, or the error number of the first write that failed.
    int error() const { return m_error; }
    // Writes what is buffered and closes the descriptor; 0, or the first error number of the
    // whole output. A close can report a write that failed late (NFS, a full quota).
    int close();

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* bytes, std::streamsize size) override;
    int sync() override;

private:
    bool writeAll(const char* bytes, std::size_t size);
    bool drain();

    int m_fd;
    int m_error = 0;
    bool m_wrote = false;
    bool m_closed = false;
    char m_buffer[16384];
};

// The exit of a run whose output went to `output`: the run's own status when all of it was
// written and closed; otherwise one message on `err` with the system's reason, and status 2.
// A reader that went away (EPIPE: `| head -1` with SIGPIPE ignored) ends the run quietly, as
// the signal would have.
int FinishOutput(DescriptorOutput& output, int status, std::ostream& err);

} // namespace cli
