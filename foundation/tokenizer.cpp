/*
 * Connects iterators and the owning wrapper to the tokenizer that does the cutting, and trims
 * strings. The current token lives in the tokenizer, so advancing one iterator changes what its
 * copies read. Without a tokenizer, begin and end compare equal and a loop runs zero times.
 */
#include "foundation/tokenizer.h"

namespace bron {
namespace str {

const std::string& TokenIterator::operator*() const
{
    return tokenizer->cur_token();
}

TokenIterator& TokenIterator::operator++()
{
    // For "a,b" cut at commas this gives 2, then npos, so the last token is still visited.
    pos = tokenizer->next_pos();
    return *this;
}

Tokenizer& Tokenizer::operator=(Tokenizer&& other) noexcept
{
    if (this != &other) {
        delete impl;
        impl = other.impl;
        other.impl = nullptr;
    }
    return *this;
}

TokenIterator Tokenizer::begin()
{
    return impl != nullptr ? impl->begin() : TokenIterator(nullptr, std::string::npos);
}

TokenIterator Tokenizer::end()
{
    return impl != nullptr ? impl->end() : TokenIterator(nullptr, std::string::npos);
}

Tokenizer get_tokenizer(const std::string& source, const char* delims, std::size_t limit)
{
    return Tokenizer(new Tokenizer::TokenizerImpl<Tokenizer::IsDelim>(source, Tokenizer::IsDelim(delims), limit));
}

std::string strip(const std::string& s, int (*pred)(int))
{
    std::size_t end = s.size();
    while (end > 0 && pred(static_cast<unsigned char>(s[end - 1])) != 0) {
        --end;
    }
    std::size_t start = 0;
    while (start < end && pred(static_cast<unsigned char>(s[start])) != 0) {
        ++start;
    }
    return s.substr(start, end - start);
}

} // namespace str
} // namespace bron
