/*
 * Checks which log messages reach the output stream and exactly which bytes they produce. Most
 * tests point a logger at a string stream and compare the accumulated text, so each expected
 * string also contains the output of earlier steps in that test. The last test needs a real
 * terminal, because progress output and carriage returns appear only there; it writes through a
 * pseudo-terminal's slave side and reads the bytes back from the master.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iomanip>
#include <sstream>
#include <string>

#include "foundation/logger.h"
#include "foundation/streams.h"

namespace bron {
namespace {

struct LoggerTest : ::testing::Test {
    LoggerTest() { log.out = &text; }
    std::ostringstream text;
    Logger log;
};

TEST_F(LoggerTest, LevelAgainstVerbosity)
{
    log("") << "plain " << 1 << endlog;
    log("") << loglevel(1) << "detail" << endlog;
    log << loglevel(-2) << "negative" << endlog;
    EXPECT_EQ("plain 1\n", text.str());
    // The threshold is inclusive: with verbosity 1, a level 1 message passes and a level 2 message
    // is dropped.
    log.verbosity = 1;
    log("") << loglevel(1) << "detail" << endlog;
    log("") << loglevel(2) << "more" << endlog;
    EXPECT_EQ("plain 1\ndetail\n", text.str());
}

TEST_F(LoggerTest, NamedSectionsAreMutedUnlessEnabled)
{
    log.enable_section("");
    log("DPLL") << "muted" << endlog;
    log("") << "searching..." << endlog;
    log << "no section named" << endlog;
    EXPECT_EQ("searching...\nno section named\n", text.str());

    // "ALL" is an ordinary section name here; enabling it does not unmute "DPLL". That takes
    // enable_all_sections.
    log.enable_section("ALL");
    log("DPLL") << "still muted" << endlog;
    EXPECT_TRUE(log.section_enabled("ALL"));

    log.enable_section("LA");
    // The base manipulators reach the stream, turning 255 into "ff"; std::dec restores decimal
    // because the base setting is sticky.
    log("LA") << "la " << std::hex << 255 << std::dec << endlog;
    log.enable_all_sections(true);
    log("DPLL") << "all" << endlog;
    log.enable_all_sections(false);
    log("DPLL") << "muted again" << endlog;
    EXPECT_EQ("searching...\nno section named\nla ff\nall\n", text.str());
}

TEST_F(LoggerTest, EnableOnceDisableOnce)
{
    char name[] = "TMANAGER";
    log.enable_section(name);
    name[0] = 'X'; // the logger keeps its own copy
    log.enable_section("TMANAGER");
    EXPECT_TRUE(log.section_enabled("TMANAGER"));
    log.disable_section("TMANAGER");
    EXPECT_FALSE(log.section_enabled("TMANAGER"));
    log.disable_section("TMANAGER");
    log.disable_section("NEVER");
    // Had the logger stored the caller's pointer, the edited buffer would have made this name the
    // enabled one.
    EXPECT_FALSE(log.section_enabled("XMANAGER"));
}

TEST_F(LoggerTest, TtyLogSuppressesOffTerminal)
{
    log("") << TTYLog() << loglevel(0) << "hidden" << endlog;
    log("") << "shown" << endlog;
    EXPECT_EQ("shown\n", text.str());
}

TEST_F(LoggerTest, FlushLogEndsWithoutLineEnd)
{
    log("") << "a" << flushlog;
    log("") << "b" << endlog;
    // A muted message ended by flushlog must not leave the muting in force for "c".
    log("X") << "muted" << flushlog;
    log("") << "c" << endlog;
    EXPECT_EQ("ab\nc\n", text.str());
}

TEST_F(LoggerTest, NoCarriageReturnsOrSpinnerOffTerminal)
{
    log.enable_interactive_progress(true);
    EXPECT_TRUE(log.interactive_progress_enabled());
    log("") << "one" << endlog;
    log.show_interactive_progress();
    log("") << "two" << endlog;
    EXPECT_EQ("one\ntwo\n", text.str());

    Logger standard;
    standard.enable_interactive_progress(true);
    standard << TTYLog() << "never printed" << endlog;
}

// A pseudo-terminal in raw mode, written through a FILE.
struct Pty {
    Pty()
    {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
            // Slave stays null on failure, which the test takes as its cue to skip; the destructor
            // still closes an opened master.
            return;
        }
        slave = std::fopen(ptsname(master), "w");
        if (slave != nullptr) {
            termios t;
            tcgetattr(fileno(slave), &t);
            // Raw mode turns off output processing, which could otherwise deliver "\n" as "\r\n"
            // and break the exact comparisons.
            cfmakeraw(&t);
            tcsetattr(fileno(slave), TCSANOW, &t);
        }
    }
    ~Pty()
    {
        if (slave != nullptr) {
            std::fclose(slave);
        }
        if (master >= 0) {
            close(master);
        }
    }
    // What the terminal shows: waits (two seconds at most) until `want` bytes
    // have arrived, then takes whatever else is already there.
    std::string receive(std::size_t want)
    {
        std::string s;
        char buf[256];
        // Non-blocking reads let the loop reach its deadline check when no bytes are waiting.
        fcntl(master, F_SETFL, O_NONBLOCK);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (true) {
            ssize_t n = read(master, buf, sizeof buf);
            if (n > 0) {
                s.append(buf, static_cast<std::size_t>(n));
                continue;
            }
            // Tested only once a read yields nothing, so surplus bytes already waiting are
            // returned too and make expect fail.
            if (s.size() >= want || std::chrono::steady_clock::now() >= deadline) {
                return s;
            }
            pollfd p{master, POLLIN, 0};
            poll(&p, 1, 10);
        }
    }
    // Expects exactly `text` on the terminal.
    void expect(std::string const& text) { EXPECT_EQ(text, receive(text.size())); }
    int master = -1;
    FILE* slave = nullptr;
};

TEST(LoggerOnTerminal, SpinnerAndCarriageReturns)
{
    Pty pty;
    if (pty.slave == nullptr) {
        GTEST_SKIP() << "no pseudo-terminal";
    }
    // Declared after pty, so it is destroyed before the FILE it writes to is closed.
    file_ostream term(pty.slave);
    Logger log;
    log.out = &term;

    for (int i = 0; i < 5; ++i) {
        log.show_interactive_progress(); // off: nothing
    }
    log.enable_interactive_progress(true);
    for (int i = 0; i < 5; ++i) {
        log.show_interactive_progress();
    }
    // Four frames repeat, so the fifth call shows "-" again.
    pty.expect("\r-\r\\\r|\r/\r-");

    log("") << "line" << endlog;
    log("") << "next" << endlog;
    log("") << TTYLog() << "tty only" << endlog;
    // Each finished line leaves a carriage return owed, written just before the next line's text;
    // hence none before "line".
    pty.expect("line\n\rnext\n\rtty only\n");

    // A carriage return still owed after switching progress off is paid once.
    log.enable_interactive_progress(false);
    log("") << "a" << "b" << endlog;
    log("") << "c" << endlog;
    pty.expect("\rab\nc\n");
}

} // namespace
} // namespace bron
