#ifndef BRON_FOUNDATION_TOKENIZER_H
#define BRON_FOUNDATION_TOKENIZER_H

#include <cctype>
#include <cstddef>
#include <iterator>
#include <string>

namespace bron {
namespace str {

class TokenizerBase;

// Walks the tokens of a tokenizer; single pass.
class TokenIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = std::string;
    using difference_type = std::ptrdiff_t;
    using pointer = const std::string*;
    using reference = const std::string&;

    TokenIterator(TokenizerBase* tokenizer, std::size_t pos) : tokenizer(tokenizer), pos(pos) {}

    const std::string& operator*() const;
    const std::string* operator->() const { return &**this; }
    TokenIterator& operator++();
    TokenIterator operator++(int)
    {
        TokenIterator old = *this;
        ++*this;
        return old;
    }

    bool operator==(const TokenIterator& o) const { return tokenizer == o.tokenizer && pos == o.pos; }
    bool operator!=(const TokenIterator& o) const { return !(*this == o); }

private:
    TokenizerBase* tokenizer;
    std::size_t pos;
};

class TokenizerBase {
public:
    virtual ~TokenizerBase() = default;
    virtual TokenIterator begin() = 0;
    virtual TokenIterator end() = 0;
    // The position before the call; unless that is npos, cuts the next token.
    virtual std::size_t next_pos() = 0;
    virtual const std::string& cur_token() const = 0;
};

// Owns one tokenizer (or none, which gives an empty sequence).
class Tokenizer {
public:
    struct IsSpace {
        bool operator()(char c) const { return std::isspace(static_cast<unsigned char>(c)) != 0; }
    };

    struct IsDelim {
        explicit IsDelim(const char* delims) : delims(delims != nullptr ? delims : "") {}
        bool operator()(char c) const { return c != '\0' && delims.find(c) != std::string::npos; }
        std::string delims;
    };

    // Cuts a string at single delimiter characters. With a limit m > 0, at
    // most m tokens end at a delimiter; the rest of the source is the last.
    template <typename Pred>
    class TokenizerImpl : public TokenizerBase {
    public:
        explicit TokenizerImpl(const std::string& source, Pred pred = Pred(), std::size_t limit = 0)
            : source(&source), pred(pred), limit(limit)
        {
        }
        // The source is held by pointer: a temporary would dangle.
        TokenizerImpl(const std::string&&, Pred = Pred(), std::size_t = 0) = delete;

        TokenIterator begin() override
        {
            advance();
            return TokenIterator(this, 0);
        }
        TokenIterator end() override { return TokenIterator(this, std::string::npos); }

        std::size_t next_pos() override
        {
            const std::size_t before = pos;
            if (before != std::string::npos) {
                advance();
            }
            return before;
        }

        const std::string& cur_token() const override { return token; }

        void advance()
        {
            const std::size_t n = source->size();
            if (limit == 0 || count < limit) {
                for (std::size_t i = pos; i < n; ++i) {
                    if (pred((*source)[i])) {
                        token.assign(*source, pos, i - pos);
                        pos = i + 1;
                        ++count;
                        return;
                    }
                }
            }
            if (pos < n) {
                token.assign(*source, pos, std::string::npos);
            } else {
                token.clear();
            }
            pos = std::string::npos;
        }

    private:
        const std::string* source;
        Pred pred;
        std::size_t limit;
        std::size_t count = 0;
        std::string token;
        std::size_t pos = 0;
    };

    explicit Tokenizer(TokenizerBase* impl = nullptr) : impl(impl) {}
    Tokenizer(Tokenizer&& other) noexcept : impl(other.impl) { other.impl = nullptr; }
    Tokenizer& operator=(Tokenizer&& other) noexcept;
    Tokenizer(const Tokenizer&) = delete;
    Tokenizer& operator=(const Tokenizer&) = delete;
    ~Tokenizer() { delete impl; }

    TokenIterator begin();
    TokenIterator end();

private:
    TokenizerBase* impl;
};

// A tokenizer cutting source at any of the characters of delims. The source
// must outlive the tokenizer.
Tokenizer get_tokenizer(const std::string& source, const char* delims, std::size_t limit = 0);
Tokenizer get_tokenizer(const std::string&& source, const char* delims, std::size_t limit = 0) = delete;

// s without its leading and trailing characters for which pred holds.
std::string strip(const std::string& s, int (*pred)(int));

} // namespace str
} // namespace bron

#endif
