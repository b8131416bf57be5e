/*
 * Checks stream classes that read from and write to a C FILE*, a stream that joins several inputs,
 * and the question whether a stream is a terminal. The tests mix these streams with direct C
 * library calls on the same FILE, because bytes already in its buffer must keep their place in the
 * order. A file_ostream holds output until it is flushed or destroyed, and it leaves the FILE
 * open, so the caller closes it afterwards. The helpers read either through the stream or straight
 * from the descriptor, to tell pending bytes from written ones.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "foundation/streams.h"

namespace bron {
namespace {

std::string all_bytes()
{
    std::string s;
    for (int i = 0; i < 256; ++i) {
        s.push_back(static_cast<char>(i));
    }
    return s;
}

std::string read_all(std::istream& in)
{
    std::string out;
    // c stays an int so that byte 0xFF, read as 255, differs from end of file. A stream that
    // sign-extended its bytes would fail the range checks or stop early.
    for (int c = in.get(); c != std::char_traits<char>::eof(); c = in.get()) {
        EXPECT_GE(c, 0);
        EXPECT_LE(c, 255);
        out.push_back(static_cast<char>(c));
    }
    return out;
}

// Everything that reached the descriptor, independent of the FILE's buffer.
std::string on_disk(FILE* f)
{
    std::string out;
    char buf[4096];
    off_t off = 0;
    ssize_t n;
    // pread takes its own offset and leaves the file position alone, so looking does not disturb
    // later writes through f.
    while ((n = pread(fileno(f), buf, sizeof buf, off)) > 0) {
        out.append(buf, static_cast<std::size_t>(n));
        off += n;
    }
    return out;
}

struct TmpFile {
    // Declare this before any stream on f: locals are destroyed in reverse order, so the stream
    // can still write its pending bytes before fclose.
    FILE* f = std::tmpfile();
    ~TmpFile() { std::fclose(f); }
};

TEST(FileIstream, ReadsEveryByteValueThenEnd)
{
    TmpFile t;
    const std::string text = all_bytes() + all_bytes();
    std::fwrite(text.data(), 1, text.size(), t.f);
    std::rewind(t.f);
    file_istream in(t.f);
    EXPECT_EQ(text, read_all(in));
    EXPECT_TRUE(in.eof());
}

TEST(FileIstream, SeesBytesTheCLibraryAlreadyBuffered)
{
    TmpFile t;
    std::fputs("hello world\nsecond line", t.f);
    std::rewind(t.f);
    EXPECT_EQ('h', std::fgetc(t.f)); // the C library now holds the rest in its buffer
    file_istream in(t.f);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ("ello world", line);
    std::getline(in, line);
    EXPECT_EQ("second line", line);
}

TEST(FileIstream, ReadsAFileWithoutDescriptor)
{
    char data[] = "(assert true)\n(check-sat)\n";
    // A memory FILE has no descriptor, so its content can be reached only through the C library.
    // The length leaves out the terminating NUL.
    FILE* f = fmemopen(data, std::strlen(data), "r");
    ASSERT_NE(nullptr, f);
    EXPECT_LT(fileno(f), 0);
    {
        file_istream in(f);
        EXPECT_EQ(std::string(data), read_all(in));
    }
    std::fclose(f);
}

TEST(FileIstream, LargeInputAcrossManyRefills)
{
    TmpFile t;
    std::string text;
    for (int i = 0; i < 5000; ++i) {
        // The digits, 10 + 180 + 2700 + 16000, and 5000 separators make 23890 bytes. The numbers
        // count up, so a lost or repeated block changes the text.
        text += std::to_string(i) + (i % 7 == 0 ? "\n" : " ");
    }
    std::fputs(text.c_str(), t.f);
    std::rewind(t.f);
    file_istream in(t.f);
    EXPECT_EQ(text, std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

TEST(FileOstream, DestructionWritesEverythingAndLeavesTheFileOpen)
{
    TmpFile t;
    const std::string big(20000, 'z');
    {
        file_ostream out(t.f);
        out << "start " << 42 << ' ' << big;
        // Where char is signed this byte equals end of file, so it must still be taken as data.
        out.put('\xff');
    }
    // The stream is gone but the FILE is still usable, and the caller's text must land after
    // everything the stream wrote.
    std::fputs("|caller", t.f);
    std::fflush(t.f);
    EXPECT_EQ("start 42 " + big + "\xff|caller", on_disk(t.f));
}

TEST(FileOstream, FlushWithNothingPendingLeavesTheFileAlone)
{
    TmpFile t;
    std::fputs("abc", t.f); // stays in the FILE's buffer
    file_ostream out(t.f);
    // With no output of its own pending, the stream must not push out the caller's "abc" either.
    out.flush();
    EXPECT_EQ("", on_disk(t.f));
    out << "x";
    EXPECT_EQ("", on_disk(t.f));
    // The FILE already holds "abc", so the stream's "x" has to follow it.
    out.flush();
    EXPECT_EQ("abcx", on_disk(t.f));
}

TEST(FileOstream, WritesIntoAFileWithoutDescriptor)
{
    char data[64] = {};
    FILE* f = fmemopen(data, sizeof data, "w");
    ASSERT_NE(nullptr, f);
    {
        file_ostream out(f);
        out << "(check-sat)";
    }
    // Closing flushes whatever the FILE still holds, so data is compared only afterwards.
    std::fclose(f);
    EXPECT_STREQ("(check-sat)", data);
}

// A sink that takes only as many bytes as it is allowed, then fails.
struct Sink {
    std::string text;
    // Bytes the sink will still accept. It shrinks with each write, and the test raises it to let
    // writing resume.
    std::size_t room;
};

ssize_t sink_write(void* cookie, const char* buf, std::size_t n)
{
    Sink* s = static_cast<Sink*>(cookie);
    // With room 4, a write of ten bytes takes "0123" and reports 4. Room is then 0 and the next
    // call fails.
    const std::size_t k = n < s->room ? n : s->room;
    if (k == 0) {
        return -1;
    }
    s->text.append(buf, k);
    s->room -= k;
    return static_cast<ssize_t>(k);
}

TEST(FileOstream, ShortWriteIsReportedAndNotRepeated)
{
    Sink sink{"", 4};
    cookie_io_functions_t io{};
    io.write = sink_write;
    FILE* f = fopencookie(&sink, "w", io);
    ASSERT_NE(nullptr, f);
    // Without a C library buffer the short write reaches the stream at once instead of hiding
    // until fclose.
    setvbuf(f, nullptr, _IONBF, 0);
    {
        file_ostream out(f);
        out << "0123456789";
        out.flush();
        EXPECT_TRUE(out.bad());
        sink.room = 100;
        // Both error states have to be reset, the FILE's here and the stream's next. The second
        // flush must then send just "456789". Starting over would leave "01230123456789" in the
        // sink.
        std::clearerr(f);
        out.clear();
        out.flush();
        EXPECT_TRUE(out.good());
    }
    std::fclose(f);
    EXPECT_EQ("0123456789", sink.text);
}

TEST(MultiIstream, ReadsSourcesInOrder)
{
    // The empty source sits in the middle, where it must be passed over and not end the chain.
    std::istringstream a("xy"), empty(""), b("z");
    multi_istream in;
    in.add_stream(a);
    in.add_stream(empty);
    in.add_stream(b);
    EXPECT_EQ("xyz", read_all(in));
    // Reading to the end set eofbit, and without clear the next get would fail before asking the
    // buffer. Asked again, the exhausted chain must still report its end.
    in.clear();
    EXPECT_EQ(std::char_traits<char>::eof(), in.get());
    in.clear();
    EXPECT_EQ(std::char_traits<char>::eof(), in.peek());
}

TEST(MultiIstream, NoSourcesIsAtEndAtOnce)
{
    multi_istream in;
    EXPECT_EQ(std::char_traits<char>::eof(), in.get());
    EXPECT_TRUE(in.eof());
}

TEST(MultiIstream, EveryByteValueAndPutBack)
{
    std::istringstream a(all_bytes());
    TmpFile t;
    std::fputs("(end)", t.f);
    std::rewind(t.f);
    file_istream f(t.f);
    multi_istream in;
    in.add_stream(a);
    in.add_stream(f);
    // A zero byte is data, not end of file. After unget it has to be read again as the first byte
    // of the whole text.
    EXPECT_EQ(0, in.get());
    in.unget();
    EXPECT_EQ(all_bytes() + "(end)", read_all(in));
}

// A null FILE* reads as empty input and refuses output, through every way in.
TEST(NullFile, ReadsEmptyAndFailsOnWrite)
{
    file_istream in(nullptr);
    std::string word;
    EXPECT_FALSE(in >> word);
    EXPECT_TRUE(in.eof());
    EXPECT_EQ(std::istream::traits_type::eof(), file_istream(nullptr).get());
    EXPECT_FALSE(is_terminal(in));

    struct Write { const char* what; void (*op)(std::ostream&); };
    const Write writes[] = {
        {"text", [](std::ostream& o) { o << "abc"; }},
        {"char", [](std::ostream& o) { o.put('x'); }},
        {"number then flush", [](std::ostream& o) { o << 42 << std::flush; }},
        {"block", [](std::ostream& o) { o.write(std::string(5000, 'y').data(), 5000); }},
    };
    // Each operation gets a fresh stream, because badbit sticks. "text" and "char" never flush, so
    // the failure must show at the write itself.
    for (const Write& w : writes) {
        file_ostream out(nullptr);
        w.op(out);
        EXPECT_TRUE(out.bad()) << w.what;
        EXPECT_FALSE(is_terminal(out));
    }
    {
        file_ostream untouched(nullptr);
        untouched.flush(); // nothing pending: no failure, and destruction is quiet
        EXPECT_TRUE(untouched.good());
    }

    multi_istream chain;
    file_istream empty(nullptr);
    std::istringstream rest("ok");
    // A null file in front must count as an empty source and let the next one be read.
    chain.add_stream(empty);
    chain.add_stream(rest);
    chain >> word;
    EXPECT_EQ("ok", word);
}

TEST(IsTerminal, OnlyFileStreamsOnATerminal)
{
    EXPECT_FALSE(is_terminal(std::cout));
    std::ostringstream s;
    EXPECT_FALSE(is_terminal(s));
    TmpFile t;
    file_ostream out(t.f);
    EXPECT_FALSE(is_terminal(out));
    file_istream in(t.f);
    EXPECT_FALSE(is_terminal(in));

    file_ostream console(stdout);
    // stdout may or may not be a terminal where the test runs, so the system's own answer is the
    // expectation.
    EXPECT_EQ(isatty(fileno(stdout)) != 0, is_terminal(console));

    // A pseudo-terminal gives a real terminal to test with, and O_NOCTTY keeps it from becoming
    // the process's controlling one. Where none can be set up, this part is skipped.
    int fd = posix_openpt(O_RDWR | O_NOCTTY);
    if (fd >= 0 && grantpt(fd) == 0 && unlockpt(fd) == 0) {
        FILE* tty = std::fopen(ptsname(fd), "w");
        ASSERT_NE(nullptr, tty);
        {
            file_ostream term(tty);
            EXPECT_TRUE(is_terminal(term));
        }
        std::fclose(tty);
    }
    if (fd >= 0) {
        close(fd);
    }
}

} // namespace
} // namespace bron
