// The gate-level bit-blaster's driver: the hook table, the iterative walk,
// the bit cache with its trail, and the interface the solvers call.

#include "theories/bv/word_clausifier.h"

#include <new>

#include "foundation/termination_test.h"
#include "terms/data_type.h"

namespace bron {
namespace bv {

std::ostream& operator<<(std::ostream& out, outshallow t) { return out << t.term->to_shallow_str(); }

static char const* const prefix = "BV:Word clausifier - ";

WordClausifier::WordClausifier(TermManager* tm, Configuration::Theory::Bv* cfg)
    : manager(tm), config(cfg), logger(new Logger()), vector_pool(1024, 1.0f, 0)
{
    // Room for every bit-blastable operator, so the table is keyed the same
    // way in both builds whichever hooks are present.
    hooks.resize(SymbolTag::FP_AS_IEEEBV + 1, nullptr);
    register_hook(SymbolTag::EQ, static_cast<Hook>(&WordClausifier::word_equal));
    register_hook(SymbolTag::BV_COMP, &WordClausifier::word_equal_noproxy);
}

WordClausifier::~WordClausifier()
{
    for (auto& entry : bit_cache) {
        release_bits(entry.second);
    }
    bit_cache.clear();
    if (owns_logger) {
        delete logger;
    }
}

void WordClausifier::set_logger(Logger* l)
{
    if (owns_logger) {
        delete logger;
        owns_logger = false;
    }
    logger = l;
}

Logger& WordClausifier::log(int level) { return (*logger)("BV") << loglevel(level) << prefix; }

void WordClausifier::clause(ClauseSink* sink, std::initializer_list<BvLit> lits)
{
    sink->clause.clear();
    sink->clause.insert(sink->clause.end(), lits.begin(), lits.end());
    sink->add_clause();
}

void WordClausifier::register_hook(SymbolTag::tag tag, Hook hook)
{
    if (hooks.size() < static_cast<std::size_t>(tag) + 1) {
        hooks.resize(static_cast<std::size_t>(tag) + 1, nullptr);
    }
    hooks[tag] = hook;
}

WordClausifier::Bits* WordClausifier::lookup(Term_ const* t)
{
    auto it = bit_cache.find(t);
    return it == bit_cache.end() ? nullptr : it->second;
}

WordClausifier::Bits* WordClausifier::new_bits() { return new (vector_pool.allocate()) Bits(); }

void WordClausifier::release_bits(Bits* v)
{
    v->~Bits();
    vector_pool.release(v);
}

void WordClausifier::store(Term_ const* t, Bits* v)
{
    bit_cache[t] = v;
    trail.push_back(t);
}

bool WordClausifier::get_bits(Term_ const* t, std::vector<BvLit>& out)
{
    Bits* v = lookup(t);
    if (v == nullptr) {
        return false;
    }
    out = *v;
    return true;
}

BvLit WordClausifier::bit_blast(Term_ const* t, ClauseSink* sink)
{
    work_stack.clear();
    work_stack.push_back(t);
    trail.push_back(t);
    std::size_t const mark = trail.size();
    while (!work_stack.empty()) {
        Term_ const* u = work_stack.back();
        bool const cached = is_cached(u);
        if (logs(4)) {
            log(4) << "considering " << outshallow{u} << " s:" << (cached ? 1 : 0) << endlog;
        }
        if (cached) {
            work_stack.pop_back();
            continue;
        }
        SymbolTag::tag const tag = manager->get_tag(u->get_symbol());
        std::size_t const arity = u->get_arity();
        if (tag < hooks.size() && hooks[tag] != nullptr && arity > 0) {
            bool pushed = false;
            for (std::size_t i = 0; i < arity; ++i) {
                Term_ const* c = u->get_child(i);
                if (!is_cached(c)) {
                    work_stack.push_back(c);
                    pushed = true;
                }
            }
            if (pushed) {
                continue;
            }
        }
        work_stack.pop_back();
        call_hook(sink, u, tag);
    }
    Bits* v = lookup(t);
    if (trail.size() > mark) {
        trail.pop_back();
    }
    return (*v)[0];
}

void WordClausifier::call_hook(ClauseSink* sink, Term_ const* u, SymbolTag::tag tag)
{
    if (termination_test != nullptr) {
        (*termination_test)();
    }
    if (logs(3)) {
        log(3) << "calling a hook for " << outshallow{u} << endlog;
    }
    if (tag < hooks.size() && hooks[tag] != nullptr) {
        (this->*hooks[tag])(sink, u);
        return;
    }
    if (logs(1)) {
        log(1) << "no hook for " << outshallow{u} << endlog;
    }
    Symbol const* s = u->get_symbol();
    bool const numeral = manager->is_number(s, nullptr);
    if (numeral) {
        word_constant(nullptr, u);
        return;
    }
    if (generic_variable(sink, u)) {
        return;
    }
    if (logs(1)) {
        DataType const* type = s->get_output_type();
        std::size_t w;
        log(1) << "Trying to bitblast the unsuported term " << outshallow{u} << " type:" << type
               << " symbol:" << s->get_name() << " number:" << (numeral ? 1 : 0)
               << " function:" << (manager->is_function_type(type, nullptr, nullptr) ? 1 : 0)
               << " bv:" << (manager->is_bv_type(type, &w) ? 1 : 0)
               << " bool:" << (type == manager->get_bool_type() ? 1 : 0) << endlog;
    }
    fail(sink, u);
}

void WordClausifier::fail(ClauseSink*, Term_ const* t)
{
    // The clausifier's own error, so that handlers of either class catch it.
    throw error("not supported: " + t->to_shallow_str());
}

void WordClausifier::retract_upto(Term_ const* t)
{
    // Find the stop first, so that a bad request changes nothing.
    std::size_t stop = trail.size();
    while (stop > 0 && trail[stop - 1] != t) {
        --stop;
    }
    if (stop == 0) {
        if (t == nullptr) {
            throw error("no backtrack point to pop");
        }
        throw error("retracting a term that has no bits: " + t->to_shallow_str());
    }
    while (trail.size() >= stop) {
        Term_ const* e = trail.back();
        trail.pop_back();
        if (e == nullptr) {
            continue;
        }
        auto it = bit_cache.find(e);
        if (it != bit_cache.end()) {
            release_bits(it->second);
            bit_cache.erase(e);
        }
    }
}

bool WordClausifier::bit_blast_theory_eq(BvLit lit, Term_ const* a, Term_ const* b, ClauseSink* sink)
{
    Bits* x = lookup(a);
    if (x == nullptr) {
        bit_blast(a, sink);
        x = lookup(a);
    }
    Bits* y = lookup(b);
    if (y == nullptr) {
        bit_blast(b, sink);
        y = lookup(b);
    }
    for (std::size_t i = 0; i < x->size(); ++i) {
        if ((*y)[i] == -(*x)[i]) {
            return false;
        }
    }
    BvLit e = word_equal(sink, x, y, l_undef);
    clause(sink, {e, -lit});
    clause(sink, {-e, lit});
    return true;
}

void WordClausifier::set_bits(Term_ const* t, ClauseSink* sink, std::vector<BvLit> const& bits)
{
    if (Bits* v = lookup(t)) {
        for (std::size_t i = 0; i < bits.size(); ++i) {
            clause(sink, {-(*v)[i], bits[i]});
            clause(sink, {(*v)[i], -bits[i]});
        }
        return;
    }
    Bits* v = new_bits();
    *v = bits;
    store(t, v);
}

bool WordClausifier::make_bits(Term_ const* t, std::vector<BvLit>& bits, ClauseSink* sink)
{
    Bits* v = lookup(t);
    if (v == nullptr) {
        throw error("no bits to copy for: " + t->to_shallow_str());
    }
    bits.resize(v->size());
    for (std::size_t i = 0; i < v->size(); ++i) {
        BvLit d = sink->new_atom();
        bits[i] = d;
        clause(sink, {-d, (*v)[i]});
        clause(sink, {d, -(*v)[i]});
    }
    return true;
}

void WordClausifier::notify_interface_term(Term_ const* t, ClauseSink* sink)
{
    if (!is_cached(t)) {
        bit_blast(t, sink);
    }
}

bool WordClausifier::is_terminal(Term_ const* t)
{
    Symbol const* s = t->get_symbol();
    if (s->get_arity() == 0) {
        return true;
    }
    SymbolTag::tag tag = manager->get_tag(s);
    if (tag != SymbolTag::UNKNOWN) {
        return tag == SymbolTag::ITE || tag == SymbolTag::ARRAY_READ || tag == SymbolTag::ARRAY_WRITE;
    }
    return manager->is_uninterpreted_function(s);
}

bool WordClausifier::get_new_fp_terms(std::vector<Term_ const*>& out)
{
    if (new_fp_terms.empty()) {
        return false;
    }
    out.swap(new_fp_terms);
    new_fp_terms.clear();
    return true;
}

} // namespace bv
} // namespace bron
