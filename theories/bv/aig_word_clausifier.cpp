// The graph bit-blaster's driver: the hook table, the walk that builds graph
// nodes, the bit cache with its trail, the node literals with their backtrack
// levels, and the conversions that give atoms their literals.

#include "theories/bv/aig_word_clausifier.h"

#include <new>

#include "aig/aig_cut_cnf.h"
#include "aig/aig_tseitin.h"
#include "foundation/termination_test.h"
#include "terms/data_type.h"
#include "theories/bv/aig_circuits.h"
#include "theories/bv/operator_hooks.h"
#include "theories/bv/word_clausifier.h"
#include "theories/bv/word_walk.h"
#include "theories/bv/word_wiring.h"

namespace bron {
namespace bv {

BvLit AigClauseSink::encode(unsigned long g)
{
    // Literals are kept per plain node, with the negation bit cleared, so both signs of a node
    // share one variable.
    unsigned long const n = g & ~1UL;
    AigManager::Aig_ const* node = AigManager::node(n);
    BvLit l;
    // Whoever offers the proxy has already adjusted its sign to the plain node. Taking it here
    // saves a fresh variable and the two clauses of a tie.
    if (proxy_lit != l_undef && n == proxy_node) {
        l = proxy_lit;
    } else if (AigManager::is_leaf(node) && node->left == 0) {
        // The constant node is the true bit, never a free variable.
        l = l_true;
    } else {
        l = target->new_atom();
    }
    (*node_lits)[n] = l;
    // Recorded so that pop_backtrack_point can erase the literal; one given while no level is open
    // survives later pops.
    if (level != nullptr) {
        level->push_back(n);
    }
    return l;
}

void AigClauseSink::add(std::vector<BvLit> const& lits)
{
    // The sink's clause buffer is overwritten, so a clause half built there would be lost.
    target->clause.assign(lits.begin(), lits.end());
    target->add_clause();
}

std::ostream& operator<<(std::ostream& out, outaiglist l)
{
    out << "[";
    // The decrement inside the condition lets the unsigned index stop at 0. Ids 5 and 7 print as
    // "[ 7, 5, ]" and an empty list as "[ ]"; the negation of a reference is not shown.
    for (std::size_t i = l.refs->size(); i-- > 0;) {
        unsigned long g = (*l.refs)[i];
        if (g == 0) {
            out << " <NULL>";
        } else {
            out << " " << AigManager::node(g)->id;
        }
        out << ",";
    }
    return out << " ]";
}

AigWordClausifier::AigWordClausifier(TermManager* tm, Configuration::Theory::Bv* cfg)
    : ClausifierCommon(tm, cfg, "BV:AIG Word clausifier - "), cut_based(cfg != nullptr && cfg->bit_blast_mode == 2)
{
    hooks.resize(SymbolTag::FP_AS_IEEEBV + 1, nullptr);
    register_operator_hooks(*this);
    // word_equal is overloaded, and the cast picks the hook that takes a term over the circuit
    // that takes two reference lists.
    register_hook(SymbolTag::BV_COMP, static_cast<Hook>(&AigWordClausifier::word_equal));
}

void AigWordClausifier::register_hook(SymbolTag::tag tag, Hook hook) { set_hook(hooks, tag, hook); }

BvLit AigWordClausifier::node_literal(unsigned long g) const
{
    auto it = node_lits.find(g & ~1UL);
    if (it == node_lits.end()) {
        return l_undef;
    }
    // The map holds the literal of the plain node: if node 12 has literal 7, reference 13 reads
    // -7.
    return AigManager::is_negated(g) ? -it->second : it->second;
}

unsigned long AigWordClausifier::bit_blast(Term_ const* t)
{
    walk(cache, hooks, t, [&](Term_ const* u, SymbolTag::tag tag) { call_hook(u, tag); });
    // Relies on the walk having cached bits for t. For a Boolean term bit 0 is the whole value.
    return (*lookup(t))[0];
}

void AigWordClausifier::call_hook(Term_ const* u, SymbolTag::tag tag)
{
    before_hook(u);
    if (tag < hooks.size() && hooks[tag] != nullptr) {
        (this->*hooks[tag])(u);
        return;
    }
    if (logs(1)) {
        log(1) << "no hook for " << outshallow{u} << endlog;
    }
    Symbol const* s = u->get_symbol();
    // Numerals must be caught before generic_variable, which would give them free inputs and lose
    // their value.
    bool const numeral = manager->is_number(s, nullptr);
    if (numeral) {
        word_constant(u);
        return;
    }
    if (generic_variable(u)) {
        return;
    }
    log_unsupported(u);
    fail(u);
}

void AigWordClausifier::fail(Term_ const* t) { throw error("not supported! " + t->to_shallow_str()); }

AigClauseSink AigWordClausifier::adapter(ClauseSink* sink)
{
    AigClauseSink a;
    a.manager = manager;
    a.target = sink;
    a.node_lits = &node_lits;
    // This points into the last element of node_levels, so an adapter must not be kept across a
    // push or pop of a backtrack point.
    a.level = node_levels.empty() ? nullptr : &node_levels.back();
    return a;
}

void AigWordClausifier::convert(unsigned long r, AigClauseSink& a)
{
    if (cut_based) {
        aig.aig2cnf_ls(r, a, 0, false);
    } else {
        aig.aig2cnf_tseitin(r, a);
    }
}

BvLit AigWordClausifier::literal_of(unsigned long r, ClauseSink* sink)
{
    // Constants are answered at once, without a variable or a clause.
    if (r == aig.aig_true()) {
        return l_true;
    }
    if (r == aig.aig_false()) {
        return l_false;
    }
    AigClauseSink a = adapter(sink);
    convert(r, a);
    return a.root_lit;
}

// The two clauses together make c and l equivalent.
void AigWordClausifier::tie(ClauseSink* sink, BvLit c, BvLit l)
{
    sink->clause.assign({-c, l});
    sink->add_clause();
    sink->clause.assign({-l, c});
    sink->add_clause();
}

BvLit AigWordClausifier::bit_blast(Term_ const* t, ClauseSink* sink)
{
    AigClauseSink a = adapter(sink);
    unsigned long const r = bit_blast(t);
    if (r == aig.aig_true()) {
        return l_true;
    }
    if (r == aig.aig_false()) {
        return l_false;
    }
    BvLit p = l_undef;
    if (!sink->get_proxy(t, &p)) {
        p = l_undef;
    }
    // If the root node has no literal yet, the proxy is offered as its literal, and p is cleared
    // to say that no tie is needed. With r = 13 and p = 5, node 12 gets -5, so reference 13 reads
    // 5. If the node already has a literal, p stays set and is tied to it after the conversion.
    if (p != l_undef) {
        unsigned long const n = r & ~1UL;
        if (!a.has(n)) {
            a.proxy_node = n;
            a.proxy_lit = AigManager::is_negated(r) ? -p : p;
            p = l_undef;
        }
    }
    if (logs(4)) {
        log(4) << "bit blasting term: " << t->get_id() << endlog;
    }
    convert(r, a);
    if (p == l_undef) {
        return a.root_lit;
    }
    tie(sink, a.root_lit, p);
    return p;
}

bool AigWordClausifier::bit_blast_theory_eq(BvLit lit, Term_ const* a, Term_ const* b, ClauseSink* sink)
{
    Refs* x = lookup(a);
    // A term announced through notify_interface_term has its bits already; otherwise they are
    // built now.
    if (x == nullptr) {
        bit_blast(a);
        x = lookup(a);
    }
    Refs* y = lookup(b);
    if (y == nullptr) {
        bit_blast(b);
        y = lookup(b);
    }
    unsigned long const e = aig_word_equal(aig, *x, *y);
    // The words can never be equal. No clause is written, so it is the false result that tells the
    // caller about the conflict with lit.
    if (e == aig.aig_false()) {
        return false;
    }
    // The words are equal in every model, so a unit clause fixes lit to true.
    if (e == aig.aig_true()) {
        sink->clause.assign({lit});
        sink->add_clause();
        return true;
    }
    AigClauseSink ad = adapter(sink);
    unsigned long const n = e & ~1UL;
    BvLit remembered = l_undef;
    // As in bit_blast, lit becomes the node's own literal when it has none, and is tied to the
    // existing one otherwise.
    if (!ad.has(n)) {
        ad.proxy_node = n;
        ad.proxy_lit = AigManager::is_negated(e) ? -lit : lit;
    } else {
        remembered = lit;
    }
    convert(e, ad);
    if (remembered != l_undef) {
        tie(sink, ad.root_lit, remembered);
    }
    return true;
}

bool AigWordClausifier::get_bits(Term_ const* t, std::vector<BvLit>& out)
{
    SymbolTag::tag const tag = manager->get_tag(t->get_symbol());
    // A tag with a hook marks a compound term, which is refused even when its bits are cached.
    if (tag < hooks.size() && hooks[tag] != nullptr) {
        return false;
    }
    Refs* v = lookup(t);
    if (v == nullptr) {
        return false;
    }
    out.assign(v->size(), l_undef);
    for (std::size_t i = 0; i < v->size(); ++i) {
        unsigned long const g = (*v)[i];
        BvLit l = node_literal(g);
        // literal_of returns constants without encoding them, so a constant node may be absent
        // from the map and is translated here. Other bits without a literal stay l_undef.
        if (l == l_undef && g == aig.aig_true()) {
            l = l_true;
        } else if (l == l_undef && g == aig.aig_false()) {
            l = l_false;
        }
        out[i] = l;
    }
    return true;
}

bool AigWordClausifier::get_bit_values(Term_ const* t, std::function<bool(BvLit)> const& holds,
                                       std::vector<bool>& out)
{
    Refs* v = lookup(t);
    if (v == nullptr) {
        return false;
    }
    // Node values by node address; the graph is walked with an explicit
    // stack, since a divider's cone is as deep as its width squared.
    hsh::HashMap<unsigned long, bool> known;
    std::vector<unsigned long> stack;
    // Comparing with the negation flag flips the value for a negated reference. The node must
    // already be in known, since the lookup result is dereferenced unchecked.
    auto value = [&](unsigned long g) { return known.find(g & ~1UL)->second != AigManager::is_negated(g); };
    out.assign(v->size(), false);
    for (std::size_t i = 0; i < v->size(); ++i) {
        // Known values are kept from bit to bit, so a cone shared by several bits is evaluated
        // once.
        stack.push_back((*v)[i] & ~1UL);
        while (!stack.empty()) {
            unsigned long const n = stack.back();
            // Two parents may both push a node before it is computed; the later visit just drops
            // it.
            if (known.find(n) != known.end()) {
                stack.pop_back();
                continue;
            }
            BvLit const l = node_literal(n);
            AigManager::Aig_ const* nd = AigManager::node(n);
            // A node with a literal takes its value from holds, even when it is compound, and its
            // operands are not visited.
            if (l != l_undef || AigManager::is_leaf(nd)) {
                // A leaf without a SAT variable reads 0, the constant 1.
                known[n] = l != l_undef ? holds(l) : n == aig.aig_true();
                stack.pop_back();
                continue;
            }
            unsigned long const a = nd->left;
            unsigned long const b = nd->right;
            bool const ready_a = known.find(a & ~1UL) != known.end();
            bool const ready_b = known.find(b & ~1UL) != known.end();
            // The node stays on the stack until both operands are known: a first visit pushes the
            // missing ones, and a later visit computes the conjunction and pops it.
            if (ready_a && ready_b) {
                known[n] = value(a) && value(b);
                stack.pop_back();
                continue;
            }
            if (!ready_a) {
                stack.push_back(a & ~1UL);
            }
            if (!ready_b) {
                stack.push_back(b & ~1UL);
            }
        }
        out[i] = value((*v)[i]);
    }
    return true;
}

void AigWordClausifier::set_bits(Term_ const* t, ClauseSink* sink, std::vector<BvLit> const& bits)
{
    std::vector<unsigned long>* level = node_levels.empty() ? nullptr : &node_levels.back();
    Refs* v = lookup(t);
    if (v == nullptr) {
        if (!generic_variable(t)) {
            fail(t);
        }
        v = lookup(t);
    }
    // Surplus entries on either side are ignored: an 8-bit term given 4 literals has its low 4
    // bits set.
    std::size_t const n = bits.size() < v->size() ? bits.size() : v->size();
    for (std::size_t i = 0; i < n; ++i) {
        unsigned long const g = (*v)[i];
        unsigned long const node = g & ~1UL;
        AigManager::Aig_ const* nd = AigManager::node(node);
        // The constant node is a leaf too, told apart by left being 0. It must not adopt an
        // outside literal, or the constant would turn into a variable.
        bool const free_input = AigManager::is_leaf(nd) && nd->left != 0;
        if (free_input && node_lits.find(node) == node_lits.end()) {
            // An input no conversion reached yet simply takes the given literal.
            node_lits[node] = AigManager::is_negated(g) ? -bits[i] : bits[i];
            if (level != nullptr) {
                level->push_back(node);
            }
            continue;
        }
        // A bit that already has a literal, or a compound or constant one, is tied.
        tie(sink, literal_of(g, sink), bits[i]);
    }
}

bool AigWordClausifier::make_bits(Term_ const* t, std::vector<BvLit>& bits, ClauseSink* sink)
{
    Refs* v = lookup(t);
    if (v == nullptr) {
        throw error("no bits to copy for: " + t->to_shallow_str());
    }
    Refs fresh(v->size());
    for (unsigned long& g : fresh) {
        g = fresh_input();
    }
    // The copy consists of new inputs, and the unit clause on c forces them equal to the bits of
    // t.
    unsigned long const e = aig_word_equal(aig, fresh, *v);
    BvLit const c = literal_of(e, sink);
    sink->clause.assign({c});
    sink->add_clause();
    bits.assign(v->size(), l_undef);
    for (std::size_t i = 0; i < fresh.size(); ++i) {
        bits[i] = node_literal(fresh[i]);
        // The fresh inputs get their literals as a side effect of converting the equality; one
        // left without a literal makes the copy fail.
        if (bits[i] == l_undef) {
            return false;
        }
    }
    return true;
}

void AigWordClausifier::notify_interface_term(Term_ const* t, ClauseSink*)
{
    if (!is_cached(t)) {
        bit_blast(t);
    }
}

void AigWordClausifier::retract_upto(Term_ const* t)
{
    // The trail has no marks: a null term empties it.
    std::size_t stop = 0;
    if (t != nullptr) {
        // A result of 0 stands for a term that is not on the trail. The decrement below makes t
        // itself go as well: with t third, stop falls from 3 to 2 and two terms remain.
        stop = cache.trail_end_of(t);
        if (stop == 0) {
            throw error("retracting a term that has no bits: " + t->to_shallow_str());
        }
        --stop;
    }
    // Just the bit cache shrinks here; node literals are left to pop_backtrack_point.
    cache.pop_to(stop);
}

void AigWordClausifier::pop_backtrack_point()
{
    if (node_levels.empty()) {
        throw error("no backtrack point to pop");
    }
    // An erased node counts as unconverted, so the next conversion that reaches it gives it a
    // literal and clauses again. The graph nodes and cached bits stay.
    for (unsigned long n : node_levels.back()) {
        node_lits.erase(n);
    }
    node_levels.pop_back();
}

} // namespace bv
} // namespace bron
