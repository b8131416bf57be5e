#ifndef BRON_FOUNDATION_STREAMS_H
#define BRON_FOUNDATION_STREAMS_H

#include <cstddef>
#include <cstdio>
#include <istream>
#include <list>
#include <ostream>
#include <streambuf>

namespace bron {

// Input buffer over a FILE* that the caller keeps. It reads through the
// FILE itself, so bytes the C library has already buffered are seen, and a
// FILE without a descriptor (a memory stream) reads like any other.
class file_inbuf : public std::streambuf {
public:
    explicit file_inbuf(FILE* file);
    ~file_inbuf() override;
    file_inbuf(const file_inbuf&) = delete;
    file_inbuf& operator=(const file_inbuf&) = delete;

    FILE* get_file() const { return file; }

protected:
    int_type underflow() override;

private:
    FILE* file;
    char* buffer;
    std::size_t size;
};

// Output buffer over a FILE* that the caller keeps; every synchronisation
// writes the pending characters into the FILE and flushes it.
class file_outbuf : public std::streambuf {
public:
    explicit file_outbuf(FILE* file);
    ~file_outbuf() override;
    file_outbuf(const file_outbuf&) = delete;
    file_outbuf& operator=(const file_outbuf&) = delete;

    FILE* get_file() const { return file; }

protected:
    int sync() override;
    int_type overflow(int_type c) override;

private:
    FILE* file;
    char* buffer;
    std::size_t size;
};

class file_istream : public std::istream {
public:
    explicit file_istream(FILE* file);
    ~file_istream() override;

private:
    file_inbuf buf;
};

class file_ostream : public std::ostream {
public:
    explicit file_ostream(FILE* file);
    ~file_ostream() override;

private:
    file_outbuf buf;
};

// Reads the buffers of several streams one after another, one character at
// a time. The streams must outlive it; their state flags are not updated.
class multi_inbuf : public std::streambuf {
public:
    multi_inbuf();
    void add_source(std::streambuf* source);

protected:
    int_type underflow() override;

private:
    std::list<std::streambuf*> sources;
    std::list<std::streambuf*>::iterator current;
    char ch = '\0';
};

class multi_istream : public std::istream {
public:
    multi_istream();
    ~multi_istream() override;
    multi_istream(const multi_istream&) = delete;
    multi_istream& operator=(const multi_istream&) = delete;

    // Appends the buffer that in has now; streams are read in the order added.
    void add_stream(std::istream& in);

private:
    multi_inbuf buf;
};

// Whether the stream writes (reads) an interactive terminal through a FILE.
bool is_terminal(const std::ostream& out);
bool is_terminal(const std::istream& in);

} // namespace bron

#endif
