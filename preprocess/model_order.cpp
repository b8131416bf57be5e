// Term preference of the model: decides which term of a class is evaluated in
// place of the others.
#include "preprocess/model_order.h"

#include "simplify/termsimpl.h"
#include "terms/term_manager.h"

namespace bron {

ModelRootSelector::ModelRootSelector(TermManager* tm, ModelEGraph* graph) : tm(tm), graph(graph) {}

Term_ const* ModelRootSelector::rep_or_self(Term_ const* c)
{
    // Without a graph, or for a term it has no node for, the term stands for itself.
    if (graph != nullptr && graph->has_node(c)) {
        Term_ const* r = graph->get_representative(c);
        return r != nullptr ? r : c;
    }
    return c;
}

// Counts one for the term plus the weights of its arguments, a shared argument once per place:
// with x a constant, f(x, x) weighs 3 and g(f(x, x), f(x, x)) weighs 7. It follows the term's own
// arguments, not representatives, so a stored weight stays right when classes merge.
std::size_t ModelRootSelector::weight(Term_ const* t)
{
    auto hit = weights.find(t);
    if (hit != weights.end()) {
        return hit->second;
    }
    work.clear();
    work.push_back(t);
    while (!work.empty()) {
        Term_ const* u = work.back();
        if (weights.find(u) != weights.end()) {
            work.pop_back();
            continue;
        }
        bool ready = true;
        std::size_t sum = 1;
        for (std::uint64_t i = 0, n = u->get_arity(); i < n; ++i) {
            auto c = weights.find(u->get_child(i));
            if (c == weights.end()) {
                ready = false;
                work.push_back(u->get_child(i));
            } else if (ready) {
                sum += c->second;
            }
        }
        if (ready) {
            weights[u] = sum;
            work.pop_back();
        }
    }
    return weights[t];
}

bool ModelRootSelector::occurs(Term_ const* x, Term_ const* y, lbool& memo)
{
    if (memo != l_Undef) {
        return memo == l_True;
    }
    bool result = false;
    Symbol const* xs = x->get_symbol();
    if (xs == tm->get_true_symbol() || xs == tm->get_false_symbol()) {
        result = x == y;
    } else if (y->get_id() >= x->get_id()) {
        // Arguments are replaced by their representatives before they are searched, and a class
        // can lead back to a term already opened, so the visited set is what ends the walk. Only
        // terms with an id above x's are opened.
        visited.clear();
        work.clear();
        work.push_back(y);
        while (!work.empty()) {
            Term_ const* t = work.back();
            work.pop_back();
            if (t == x) {
                result = true;
                break;
            }
            if (t->get_id() > x->get_id() && visited.insert(t).second) {
                for (std::uint64_t i = 0, n = t->get_arity(); i < n; ++i) {
                    work.push_back(rep_or_self(t->get_child(i)));
                }
            }
        }
        work.clear();
    }
    memo = result ? l_True : l_False;
    return result;
}

namespace {

// 0 numeral, 1 abstract value, 2 interpreted operator, 3 the rest.
int symbol_rank(TermManager* tm, Symbol const* s)
{
    if (tm->is_number(s, nullptr)) {
        return 0;
    }
    if (termsimpl::is_abstract_value_symbol(tm, s)) {
        return 1;
    }
    SymbolTag::tag g = tm->get_tag(s);
    // Array reads, array writes and if-then-else drop to the last rank beside untagged symbols, so
    // at equal weight another interpreted operator is preferred to them.
    if (g != SymbolTag::UNKNOWN && g != SymbolTag::ARRAY_READ && g != SymbolTag::ARRAY_WRITE &&
        g != SymbolTag::ITE) {
        return 2;
    }
    return 3;
}

} // namespace

bool ModelRootSelector::is_equality(Term_ const* t) const
{
    return tm->is_equality(t->get_symbol());
}

// The criteria run in a fixed order and the first that separates the two decides. Occurrence
// depends on the graph's current classes, so the answer for the same pair may change after a
// merge.
bool ModelRootSelector::is_smaller(Term_ const* a, Term_ const* b)
{
    // Two equalities are ranked by the first side in which they differ: for x = y against x = z, y
    // is compared with z.
    while (a->get_symbol() == b->get_symbol() && tm->is_equality(a->get_symbol()) && a != b) {
        if (a->get_child(0) != b->get_child(0)) {
            a = a->get_child(0), b = b->get_child(0);
        } else {
            a = a->get_child(1), b = b->get_child(1);
        }
    }
    bool va = termsimpl::is_value(tm, a, true);
    bool vb = termsimpl::is_value(tm, b, true);
    if (va != vb) {
        return va;
    }
    if (va) {
        return a->get_id() < b->get_id();
    }
    lbool a_in_b = l_Undef;
    lbool b_in_a = l_Undef;
    bool ia = tm->is_term_ite(a->get_symbol(), nullptr);
    bool ib = tm->is_term_ite(b->get_symbol(), nullptr);
    // The term that is no if-then-else wins unless it contains the other: x beats ite(c, x, y),
    // but ite(c, x, y) beats f(ite(c, x, y)), which could not be evaluated without it.
    if (ia != ib) {
        if (ib) {
            return !occurs(b, a, b_in_a);
        }
        return occurs(a, b, a_in_b);
    }
    if (occurs(a, b, a_in_b)) {
        return true;
    }
    if (occurs(b, a, b_in_a)) {
        return false;
    }
    // A class a mixed equality joins holds Int and Real terms; under a Real
    // representative an Int operator over a member would take a Real argument.
    bool int_a = a->get_symbol()->get_output_type() == tm->get_integer_type();
    bool int_b = b->get_symbol()->get_output_type() == tm->get_integer_type();
    if (int_a != int_b && (int_a ? b : a)->get_symbol()->get_output_type() == tm->get_rational_type()) {
        return int_a;
    }
    std::size_t wa = weight(a);
    std::size_t wb = weight(b);
    if (wa != wb) {
        return wa < wb;
    }
    // At equal weight the first differing arguments decide, level by level: f(3) against f(x)
    // comes down to 3 against x, and the numeral's rank 0 beats rank 3, so f(3) is smaller.
    while (a->get_symbol() == b->get_symbol()) {
        std::uint64_t i = 0;
        std::uint64_t n = a->get_arity();
        while (i < n && a->get_child(i) == b->get_child(i)) {
            ++i;
        }
        if (i == n) {
            return false;
        }
        a = a->get_child(i);
        b = b->get_child(i);
    }
    Symbol const* sa = a->get_symbol();
    Symbol const* sb = b->get_symbol();
    int ra = symbol_rank(tm, sa);
    int rb = symbol_rank(tm, sb);
    if (ra != rb) {
        return ra < rb;
    }
    return sa->get_id() < sb->get_id();
}

void ModelRootSelector::operator()(ModelEqNode*& r1, ModelEqNode*& r2)
{
    // Putting the older node first makes the outcome independent of the order in which the roots
    // were passed.
    if (r1->index > r2->index) {
        std::swap(r1, r2);
    }
    if (!r1->is_term) {
        if (r1->class_size < r2->class_size) {
            std::swap(r1, r2);
        }
        return;
    }
    // The older root stays unless the newer term is preferred: if node 5 is x and node 9 the
    // numeral 3, they are swapped and 3 becomes the root.
    if (is_smaller(r2->term, r1->term)) {
        std::swap(r1, r2);
    }
}

// The order rests on the classes as they stand, so nothing may merge while a sort is using it.
bool Model_lt::operator()(Term_ const* a, Term_ const* b) const
{
    bool ea = selector->is_equality(a);
    bool eb = selector->is_equality(b);
    if (ea == eb) {
        return selector->is_smaller(a, b);
    }
    return !ea;
}

// Neither of two terms comes first only when they are the same term, so duplicates end up adjacent
// after sorting, which the model iterator's list relies on to drop them.
bool ModelIter_lt::operator()(Term_ const* a, Term_ const* b) const
{
    if (a->get_symbol() == b->get_symbol()) {
        return a->get_id() < b->get_id();
    }
    return a->get_symbol()->get_id() < b->get_symbol()->get_id();
}

} // namespace bron
