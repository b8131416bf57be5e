#ifndef BRON_TERMS_TERM_VISITOR_H
#define BRON_TERMS_TERM_VISITOR_H

#include <vector>

#include "terms/term.h"

namespace bron {

// Iterative depth-first walk over a term graph. The callback's
// visit(term, preorder) returns, before the children: 0 to stop, 1 to skip
// the children, 2 to descend; after them: 0 to stop, anything else to go on.
// Marks are two bits per term id: 2*id done, 2*id+1 in progress.
template <typename Callback>
class TermVisitor {
public:
    TermVisitor(Callback* cb, bool memoize_on)
        : callback(cb), memoize(memoize_on), marks(&own_marks)
    {
    }
    ~TermVisitor() { clear_touched(); }
    TermVisitor(const TermVisitor&) = delete;
    TermVisitor& operator=(const TermVisitor&) = delete;

    // Walks with the owner's marks instead of the visitor's own.
    void set_marks(std::vector<bool>* m) { marks = m; }

    // Returns false when the callback stopped the walk.
    bool visit(const Term_* root, bool clear_marks)
    {
        struct Guard {
            TermVisitor* v;
            bool active;
            ~Guard()
            {
                if (active) {
                    v->clear_touched();
                }
            }
        } guard{this, clear_marks};
        stack.clear();
        stack.push_back(root);
        bool stopped = false;
        while (!stack.empty() && !stopped) {
            const Term_* u = stack.back();
            std::uint64_t id = u->get_id();
            if (memoize && is_done(id)) {
                stack.pop_back();
                continue;
            }
            if (!in_progress(id)) {
                int r = callback->visit(u, true);
                set_bit(2 * id + 1, true);
                touched.push_back(u);
                if (r == 0) {
                    stopped = true;
                    break;
                }
                if (r == 2) {
                    bool pushed = false;
                    for (std::uint64_t i = 0, n = u->get_arity(); i < n; ++i) {
                        const Term_* c = u->get_child(i);
                        if (!memoize || !is_done(c->get_id())) {
                            stack.push_back(c);
                            pushed = true;
                        }
                    }
                    if (pushed) {
                        continue;
                    }
                }
            }
            stack.pop_back();
            int q = callback->visit(u, false);
            if (memoize) {
                set_bit(2 * id, true);
            } else {
                set_bit(2 * id + 1, false);
            }
            if (q == 0) {
                stopped = true;
            }
        }
        stack.clear();
        return !stopped;
    }

    // Clears both bits of every term the walk touched.
    void clear_touched()
    {
        std::vector<bool>& m = *marks;
        for (const Term_* t : touched) {
            std::uint64_t id = t->get_id();
            if (2 * id + 1 < m.size()) {
                m[2 * id] = false;
                m[2 * id + 1] = false;
            }
        }
        touched.clear();
    }

    bool is_done(std::uint64_t id) const
    {
        return 2 * id < marks->size() && (*marks)[2 * id];
    }

private:
    bool in_progress(std::uint64_t id) const
    {
        return 2 * id + 1 < marks->size() && (*marks)[2 * id + 1];
    }
    void set_bit(std::uint64_t bit, bool value)
    {
        std::vector<bool>& m = *marks;
        if (bit >= m.size()) {
            if (!value) {
                return;
            }
            std::size_t n = 2 * m.size();
            std::size_t need = (bit | 1) + 1;
            m.resize(n > need ? n : need, false);
        }
        m[bit] = value;
    }

    Callback* callback;
    bool memoize;
    std::vector<bool> own_marks;
    std::vector<bool>* marks;
    std::vector<const Term_*> touched;
    std::vector<const Term_*> stack;
};

} // namespace bron

#endif
