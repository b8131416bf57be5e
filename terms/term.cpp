/*
 * Writes terms as prefix text, such as (f a (g b)), with constants bare. A shared subterm is
 * written out at each occurrence; the shallow form shows arguments as "_".
 */
#include "terms/term.h"

#include <vector>

namespace bron {

// Iterative, so a deep term prints without exhausting the stack.
std::string Term_::to_str() const
{
    std::string out;
    // Each entry pairs a term with the index of its next child to write.
    std::vector<std::pair<const Term_*, std::uint64_t>> stack;
    stack.emplace_back(this, 0);
    while (!stack.empty()) {
        auto& top = stack.back();
        const Term_* t = top.first;
        std::uint64_t n = t->get_arity();
        if (n == 0) {
            out += t->symbol->get_name();
            stack.pop_back();
            continue;
        }
        if (top.second == 0) {
            out += "(";
            out += t->symbol->get_name();
        }
        if (top.second == n) {
            out += ")";
            stack.pop_back();
            continue;
        }
        out += " ";
        // The index must advance before the push, which may reallocate the stack and leave top
        // dangling.
        const Term_* child = t->get_child(top.second++);
        stack.emplace_back(child, 0);
    }
    return out;
}

std::string Term_::to_shallow_str() const
{
    std::uint64_t n = get_arity();
    if (n == 0) {
        return symbol->get_name();
    }
    std::string out = "(";
    out += symbol->get_name();
    for (std::uint64_t i = 0; i < n; ++i) {
        out += " _";
    }
    out += ")";
    return out;
}

} // namespace bron
