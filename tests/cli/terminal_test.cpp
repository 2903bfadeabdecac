// velmora-cli typed at a terminal, through a pseudo-terminal: a line is answered when Enter is
// pressed, the Up arrow brings back the earlier line instead of being computed as text, and
// Ctrl+D ends the session with status 0.

#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

class TerminalSession : public ::testing::Test {
protected:
    void SetUp() override {
        m_pid = ::forkpty(&m_master, nullptr, nullptr, nullptr);
        ASSERT_GE(m_pid, 0) << "forkpty: " << std::strerror(errno);
        if (m_pid == 0) {
            ::setenv("TERM", "dumb", 1);
            ::setenv("LC_ALL", "C.UTF-8", 1);
            ::execl(VELMORA_CLI, VELMORA_CLI, static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }

    void TearDown() override {
        if (m_pid > 0 && !m_reaped) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_master >= 0)
            ::close(m_master);
    }

    void type(const std::string& keys) {
        ASSERT_EQ(::write(m_master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }

    // Waits (reading what is shown meanwhile) until line editing has the terminal, that is until
    // canonical input is off; false after 10 s. Between two lines the terminal is back in
    // canonical mode, where the line discipline itself would take Ctrl+D, so keys that line
    // editing must see are typed only once it waits for them.
    bool waitForLineEditing() {
        for (int waited = 0; waited < 1000; ++waited) {
            termios modes{};
            if (::tcgetattr(m_master, &modes) == 0 && (modes.c_lflag & ICANON) == 0)
                return true;
            pollfd p{m_master, POLLIN, 0};
            if (::poll(&p, 1, 10) > 0) {
                char buffer[4096];
                const ssize_t n = ::read(m_master, buffer, sizeof buffer);
                if (n <= 0)
                    return false;
                m_shown.append(buffer, static_cast<std::size_t>(n));
            }
        }
        return false;
    }

    // Reads the terminal until `text` has appeared `times` times in all that was shown, or the
    // program ends, or nothing comes for 10 s.
    bool waitFor(const std::string& text, int times) {
        for (;;) {
            if (Count(text) >= times)
                return true;
            if (!readSome())
                return Count(text) >= times;
        }
    }

    // Reads until the program closes the terminal; its exit status, or -1 when it has not ended
    // 10 s after that.
    int waitForExit() {
        while (readSome()) {
        }
        int raw = 0;
        for (int waited = 0; waited < 1000; ++waited) {
            const pid_t done = ::waitpid(m_pid, &raw, WNOHANG);
            if (done == m_pid) {
                m_reaped = true;
                return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            }
            if (done < 0)
                return -1;
            ::usleep(10000);
        }
        return -1;
    }

    int Count(const std::string& text) const {
        int n = 0;
        for (std::size_t at = m_shown.find(text); at != std::string::npos; at = m_shown.find(text, at + 1))
            ++n;
        return n;
    }

    std::string m_shown;

private:
    // False at the end of the output or after 10 s without any.
    bool readSome() {
        pollfd p{m_master, POLLIN, 0};
        if (::poll(&p, 1, 10000) <= 0)
            return false;
        char buffer[4096];
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n <= 0)
            return false; // EIO once the program has closed its side
        m_shown.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    int m_master = -1;
    pid_t m_pid = -1;
    bool m_reaped = false;
};

TEST_F(TerminalSession, EnterUpArrowAndCtrlD) {
    ASSERT_TRUE(waitForLineEditing()) << m_shown;
    type("1+1\r");
    ASSERT_TRUE(waitFor("2.00", 1)) << m_shown;
    ASSERT_TRUE(waitForLineEditing()) << m_shown;
    type("2*3\r");
    ASSERT_TRUE(waitFor("6.00", 1)) << m_shown;
    ASSERT_TRUE(waitForLineEditing()) << m_shown;
    type("\x1b[A\x1b[A\r"); // twice Up: back to 1+1
    ASSERT_TRUE(waitFor("2.00", 2)) << m_shown;
    ASSERT_TRUE(waitForLineEditing()) << m_shown;
    type("\x04");
    EXPECT_EQ(waitForExit(), 0) << m_shown;
    EXPECT_EQ(m_shown.find("不匹配"), std::string::npos) << m_shown;
    EXPECT_EQ(m_shown.find("算式不符合要求"), std::string::npos) << m_shown;
}

} // namespace
