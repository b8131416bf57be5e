#include "foundation/streams.h"

#include <unistd.h>

#include <cstring>

#if BRON_LINUX_BUILD && defined(__GLIBCXX__)
#include <ext/stdio_filebuf.h>
#endif

namespace bron {

namespace {

#if BRON_MACOS_BUILD
constexpr std::size_t buffer_size = 1024;
#else
constexpr std::size_t buffer_size = 8192;
#endif

template <typename FileBuf>
bool buffer_is_terminal(std::streambuf* sb)
{
    if (const auto* fb = dynamic_cast<const FileBuf*>(sb)) {
        const int fd = fb->get_file() ? fileno(fb->get_file()) : -1;
        return fd >= 0 && isatty(fd) != 0;
    }
#if BRON_LINUX_BUILD && defined(__GLIBCXX__)
    // The standard streams get buffers of this type once their
    // synchronisation with the C library is switched off.
    if (auto* sf = dynamic_cast<__gnu_cxx::stdio_filebuf<char>*>(sb)) {
        const int fd = sf->fd();
        return fd >= 0 && isatty(fd) != 0;
    }
#endif
    return false;
}

} // namespace

file_inbuf::file_inbuf(FILE* file) : file(file), buffer(new char[buffer_size]), size(buffer_size)
{
    setg(buffer, buffer, buffer);
}

file_inbuf::~file_inbuf()
{
    delete[] buffer;
}

// Takes characters from the FILE up to a full buffer, the end of the input
// or a line end (so an interactive reader gets each line as it comes).
file_inbuf::int_type file_inbuf::underflow()
{
    if (gptr() < egptr()) {
        return traits_type::to_int_type(*gptr());
    }
    if (file == nullptr) {
        return traits_type::eof(); // no file reads as empty
    }
    std::size_t n = 0;
    flockfile(file);
    while (n < size) {
        const int c = getc_unlocked(file);
        if (c == EOF) {
            break;
        }
        buffer[n++] = static_cast<char>(c);
        if (c == '\n') {
            break;
        }
    }
    funlockfile(file);
    if (n == 0) {
        setg(buffer, buffer, buffer);
        return traits_type::eof();
    }
    setg(buffer, buffer, buffer + n);
    return traits_type::to_int_type(*gptr());
}

file_outbuf::file_outbuf(FILE* file) : file(file), buffer(new char[buffer_size]), size(buffer_size)
{
    // Without a file there is no put area, so the first write fails.
    if (file != nullptr) {
        setp(buffer, buffer + size);
    }
}

file_outbuf::~file_outbuf()
{
    sync();
    delete[] buffer;
}

int file_outbuf::sync()
{
    const std::size_t pending = static_cast<std::size_t>(pptr() - pbase());
    if (pending == 0) {
        return 0;
    }
    const std::size_t written = std::fwrite(pbase(), 1, pending, file);
    if (written < pending) {
        // Keep only what did not get out, so a retry does not repeat it.
        std::memmove(buffer, pbase() + written, pending - written);
        setp(buffer, buffer + size);
        pbump(static_cast<int>(pending - written));
        return -1;
    }
    setp(buffer, buffer + size);
    return std::fflush(file) == 0 ? 0 : -1;
}

file_outbuf::int_type file_outbuf::overflow(int_type c)
{
    if (file == nullptr || sync() != 0) {
        return traits_type::eof();
    }
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

file_istream::file_istream(FILE* file) : std::istream(nullptr), buf(file)
{
    rdbuf(&buf);
}

file_istream::~file_istream() = default;

file_ostream::file_ostream(FILE* file) : std::ostream(nullptr), buf(file)
{
    rdbuf(&buf);
}

file_ostream::~file_ostream() = default;

multi_inbuf::multi_inbuf() : current(sources.end())
{
    setg(&ch, &ch + 1, &ch + 1);
}

void multi_inbuf::add_source(std::streambuf* source)
{
    if (source == nullptr) {
        return;
    }
    sources.push_back(source);
    if (sources.size() == 1) {
        current = sources.begin();
    }
}

multi_inbuf::int_type multi_inbuf::underflow()
{
    if (gptr() < egptr()) {
        return traits_type::to_int_type(*gptr());
    }
    if (sources.empty() || current == sources.end()) {
        return traits_type::eof();
    }
    int_type c = (*current)->sgetc();
    while (traits_type::eq_int_type(c, traits_type::eof())) {
        ++current;
        if (current == sources.end()) {
            return traits_type::eof();
        }
        c = (*current)->sgetc();
    }
    (*current)->sbumpc();
    // Refill the source at once when its buffer ran empty.
    (*current)->sgetc();
    ch = traits_type::to_char_type(c);
    setg(&ch, &ch, &ch + 1);
    return c;
}

multi_istream::multi_istream() : std::istream(nullptr)
{
    rdbuf(&buf);
}

multi_istream::~multi_istream() = default;

void multi_istream::add_stream(std::istream& in)
{
    buf.add_source(in.rdbuf());
}

bool is_terminal(const std::ostream& out)
{
    return buffer_is_terminal<file_outbuf>(out.rdbuf());
}

bool is_terminal(const std::istream& in)
{
    return buffer_is_terminal<file_inbuf>(in.rdbuf());
}

} // namespace bron
