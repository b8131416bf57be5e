// Splitting LA proofs of lemmas with an AB-mixed equality a = b: a middle
// term c over shared symbols is read off the A-side sum, and the proof
// becomes one refuting a != c from A's facts and one refuting b != c from
// B's. Hypotheses on equalities split earlier become the sum of two fake
// hypotheses, on a = c and on b = c.
#include <string>

#include "itp/eq_itp_map.h"
#include "terms/term.h"
#include "terms/term_manager.h"
#include "theories/euf/interface_equality.h"
#include "theories/la/la_interpolator.h"

namespace bron {
namespace la {

namespace {

const char* const UNEXPECTED = "Unexpected proof rule to split: PN4bron5proof5ProofE";

// A new combination of two parts (the references are taken here).
LaComb* comb_of(QNumber const* c1, proof::Proof* p1, QNumber const* c2, proof::Proof* p2)
{
    p1->retain();
    p2->retain();
    return new LaComb(c1 != nullptr ? new QNumber(*c1) : nullptr, p1, c2 != nullptr ? new QNumber(*c2) : nullptr, p2,
                      0, 0, 0);
}

} // namespace

// One shared node for 0 >= 0 fills the half to which a hypothesis contributes nothing. zero_proof
// keeps the creating reference, so whoever stores the node must retain it.
LaHyp* Interpolator::get_zero_proof()
{
    if (zero_proof == nullptr) {
        zero_proof = new LaHyp();
        zero_proof->constraint = zero_constraint;
        zero_proof->side = 0;
    }
    return zero_proof;
}

// Each cached proof pointer counts as one reference held by the cache. The forms expr1 and expr2
// have other holders and are not freed here.
void Interpolator::clear_split_cache()
{
    for (auto& kv : split_cache) {
        proof::Proof::release(kv.second.proof1);
        proof::Proof::release(kv.second.proof2);
    }
    split_cache.clear();
}

void Interpolator::sub_equation(Equation* e, Equation const& f) { add_equation(e, QNumber(-1), f); }

// Adds q times f to e in place: with q = 3 and f = x - 2, e grows by 3x - 6. The two must be
// different objects, since f is walked while e changes.
void Interpolator::add_equation(Equation* e, QNumber const& q, Equation const& f)
{
    for (auto const& vc : f) {
        e->add_var(q * vc.coeff, vc.var);
    }
    QNumber const* c = f.constant();
    if (c != nullptr && !c->is_zero()) {
        e->add_const(q * *c);
    }
}

// An Equation holds its constant inside the sum, a LinearTerm to the right of the relation, so the
// constant changes sign: adding y + 2 gives sum y and constant -2, and with negate sum -y and
// constant 2.
void Interpolator::add_to_linear(LinearTerm& t, Equation const& e, bool negate)
{
    for (auto const& vc : e) {
        t.sum.add_var(negate ? vc.coeff.neg() : vc.coeff, vc.var);
    }
    QNumber const* c = e.constant();
    if (c != nullptr) {
        t.constant += negate ? *c : c->neg();
    }
}

bool Interpolator::linear_equal(LinearTerm const& u, LinearTerm const& v) const
{
    if (u.relation != v.relation || u.sum.size() != v.sum.size() || u.constant != v.constant) {
        return false;
    }
    for (auto const& vc : u.sum) {
        if (v.sum.coeff(vc.var) != vc.coeff) {
            return false;
        }
    }
    return true;
}

// Walks t with a stack of subterms and the factor each one carries. In 2 * (x + 3) the sum is
// pushed with factor 2, then x and 3 with 2 each, which gives 2x + 6.
void Interpolator::do_make_linear_expr(Term_ const* t, Equation& e)
{
    std::vector<std::pair<Term_ const*, QNumber>> stack{{t, QNumber(1)}};
    QNumber constant(0);
    while (!stack.empty()) {
        Term_ const* s = stack.back().first;
        QNumber k = stack.back().second;
        stack.pop_back();
        // A term with a real variable is a leaf even if it is a sum. Fake variables are asked for
        // only in the default case, so a sum known just by a fake one is still taken apart.
        const int v = mapper->to_variable(s, false);
        if (v != 0) {
            e.add_var(k, v);
            continue;
        }
        QNumber n;
        switch (tm->get_tag(s->get_symbol())) {
        case SymbolTag::PLUS:
            stack.emplace_back(s->get_child(0), k);
            stack.emplace_back(s->get_child(1), k);
            break;
        case SymbolTag::TIMES:
            if (tm->is_number(s->get_child(0)->get_symbol(), &n)) {
                stack.emplace_back(s->get_child(1), k * n);
            } else if (tm->is_number(s->get_child(1)->get_symbol(), &n)) {
                stack.emplace_back(s->get_child(0), k * n);
            }
            break;
        default:
            if (tm->is_number(s->get_symbol(), &n)) {
                constant += k * n;
            } else {
                e.add_var(k, mapper->to_variable(s, true));
            }
        }
    }
    if (!constant.is_zero()) {
        e.add_const(constant);
    }
}

// Tells which way round t is written: true when it is b - a. For a = x and b = y + 2 that is sum y
// - x and constant -2. Callers read false as a - b, so t must come from an equality between these
// two terms.
bool Interpolator::make_linear_exprs(Term_ const* a, Term_ const* b, LinearTerm const& t, Equation& ea, Equation& eb)
{
    do_make_linear_expr(a, ea);
    do_make_linear_expr(b, eb);
    LinearTerm u;
    u.relation = t.relation;
    add_to_linear(u, ea, true);
    add_to_linear(u, eb, false);
    return linear_equal(u, t);
}

// The two new hypotheses have forms that add up to the one of h. e1 must hold the form of c when t
// is b - a, e2 when t is a - b; the other goes unread. The caller must release both results.
std::pair<LaFakeHyp*, LaFakeHyp*> Interpolator::make_fake_hyp(Term_ const* a, Term_ const* b, Term_ const* c,
                                                              LaHyp* h, Equation* e1, Equation* e2)
{
    LinearTerm t = linear_term_of(h->constraint);
    Equation ea;
    Equation eb;
    const bool ok = make_linear_exprs(a, b, t, ea, eb);
    const int ida = mapper->new_fake_constraint(TheoryLit(make_interface_equality(tm, a, c), false));
    const int idb = mapper->new_fake_constraint(TheoryLit(make_interface_equality(tm, b, c), false));
    Equation* e = ok ? e1 : e2;
    LaFakeHyp* fa = new LaFakeHyp();
    fa->constraint = ida;
    fa->side = h->side;
    fa->expr = e->new_copy();
    LaFakeHyp* fb = new LaFakeHyp();
    fb->constraint = idb;
    fb->side = h->side;
    fb->expr = e->new_copy();
    Equation* xa = fa->expr;
    Equation* xb = fb->expr;
    // True when the hypothesis says b - a >= 0. The parts are then c - a and b - c, whose sum is b
    // - a; otherwise they are a - c and c - b, with sum a - b.
    if (ok == (h->side >= 0)) {
        sub_equation(xa, ea);
        xb->mult(QNumber(-1));
        add_equation(xb, QNumber(1), eb);
    } else {
        xa->mult(QNumber(-1));
        add_equation(xa, QNumber(1), ea);
        sub_equation(xb, eb);
    }
    // A disequality is used as a strict bound, so each part is made strict by itself: 0 <= c - a -
    // epsilon means a < c.
    if (t.relation == LinearTerm::NE) {
        xa->add_var(QNumber(-1), epsilon_var);
        xb->add_var(QNumber(-1), epsilon_var);
    }
    return std::make_pair(fa, fb);
}

// Works bottom-up and stores the split of each node in split_cache before its users are built. An
// AB-mixed root gives two proofs, A's first; other proofs give one, with earlier split equalities
// replaced, and a null second. The caller owns a reference to each proof returned.
std::pair<proof::Proof*, proof::Proof*> Interpolator::split_mixed_proof(itp::TheoryAtomClassifier* c, LaProof* proof,
                                                                        itp::EqItpMap& map)
{
    classifier = c;
    // A throw skips the clean-up at the end, so leftovers of an aborted call are dropped here.
    clear_cache();
    clear_split_cache();
    to_process.clear();
    in_laz_bb = false;
    bb_lits.clear();
    bool two_sided = false;
    TheoryLit root;
    LaNeq* neq = dynamic_cast<LaNeq*>(proof);
    if (neq != nullptr) {
        root = lit_of(neq->constraint);
        Term_ const* atom = root.atom();
        itp::TheoryAtomClassifier::status s =
            atom != nullptr ? classify(atom) : itp::TheoryAtomClassifier::UNKNOWN;
        if (s == itp::TheoryAtomClassifier::UNKNOWN) {
            throw error("atom unknown to the classifier");
        }
        two_sided = s == itp::TheoryAtomClassifier::AB_MIXED;
        if (two_sided && !tm->is_equality(atom->get_symbol())) {
            throw error("Only AB-mixed equalities can be split");
        }
        if (!two_sided && classifier->classify_atom(atom) == itp::TheoryAtomClassifier::UNKNOWN) {
            if (classifier->is_B_colorable(s)) {
                classifier->add_B_atom(atom);
            } else {
                classifier->add_A_atom(atom);
            }
        }
        // gt_proof ends up on top and is finished before lt_proof is begun. The mixed hypothesis
        // met first, mixed_hyp_1 with k1, is therefore the one of gt_proof, and mixed_hyp_2 with
        // k2 that of lt_proof; the code after the loop relies on this order.
        to_process.push_back(neq->lt_proof);
        to_process.push_back(neq->gt_proof);
    } else {
        to_process.push_back(proof);
    }
    LaHyp* mixed_hyp_1 = nullptr;
    LaHyp* mixed_hyp_2 = nullptr;
    QNumber const* k1 = nullptr;
    QNumber const* k2 = nullptr;
    while (!to_process.empty()) {
        proof::Proof* n = to_process.back();
        if (split_cache.find(n) != split_cache.end()) {
            to_process.pop_back();
            continue;
        }
        if (two_sided) {
            if (LaHyp* h = dynamic_cast<LaHyp*>(n)) {
                TheoryLit l = lit_of(h->constraint);
                if (l != TheoryLit() && l.atom() == root.atom()) {
                    (mixed_hyp_1 == nullptr ? mixed_hyp_1 : mixed_hyp_2) = h;
                }
            } else if (LaComb* m = dynamic_cast<LaComb*>(n)) {
                // On a first visit the premises may be unseen and nothing matches. The combination
                // stays on the stack until they are cached, and on the next visit the hypothesis
                // is known and its multiplier is picked up. The null tests keep a null premise
                // from matching a hypothesis not yet found.
                for (int i = 0; i < 2; ++i) {
                    proof::Proof* p = i == 0 ? m->premise1 : m->premise2;
                    QNumber const* k = i == 0 ? m->coeff1 : m->coeff2;
                    if (p != nullptr && p == mixed_hyp_2) {
                        k2 = k;
                    } else if (p != nullptr && p == mixed_hyp_1) {
                        k1 = k;
                    }
                }
            }
        }
        // A handler removes n from the stack only when it can settle it. For missing premises it
        // pushes those above n, and the loop comes back to n later.
        if (LaComb* m = dynamic_cast<LaComb*>(n)) {
            split_mixed_handle_comb(m, two_sided);
        } else if (LaHyp* h = dynamic_cast<LaHyp*>(n)) {
            split_mixed_handle_hyp(h, root, two_sided, map);
        } else if (LaFakeHyp* f = dynamic_cast<LaFakeHyp*>(n)) {
            split_mixed_handle_fakehyp(f, two_sided);
        } else if (LaCombImp* i = dynamic_cast<LaCombImp*>(n)) {
            split_mixed_handle_comb_imp(i, two_sided, map);
        } else {
            throw error(UNEXPECTED);
        }
    }
    std::pair<proof::Proof*, proof::Proof*> out(nullptr, nullptr);
    if (two_sided) {
        if (mixed_hyp_1 == nullptr || mixed_hyp_2 == nullptr) {
            throw error("AB-mixed disequality without its two hypotheses");
        }
        SplitData& lt = split_cache.find(neq->lt_proof)->second;
        SplitData& gt = split_cache.find(neq->gt_proof)->second;
        Term_ const* x = root.atom()->get_child(0);
        Term_ const* y = root.atom()->get_child(1);
        // Y is the term B may use and X the other one, whatever their order in the atom.
        Term_ const* X = classifier->is_B_colorable(classifier->classify(y, false)) ? x : y;
        Term_ const* Y = X == x ? y : x;
        LinearTerm t = linear_term_of(mixed_hyp_2->constraint);
        Equation ex;
        Equation ey;
        const bool ok = make_linear_exprs(X, Y, t, ex, ey);
        // Forms shared by several nodes are scaled in place, so they are copied first.
        lt.expr1 = own(lt.expr1->new_copy());
        lt.expr2 = own(lt.expr2->new_copy());
        gt.expr1 = own(gt.expr1->new_copy());
        gt.expr2 = own(gt.expr2->new_copy());
        // A null multiplier stands for 1. Dividing by k2 lets the mixed terms cancel with factors
        // 1 and -1 below: with k2 = 2, A's sum 2c - 2X becomes c - X.
        if (k2 != nullptr) {
            lt.expr1->mult(k2->inv());
            lt.expr2->mult(k2->inv());
        }
        if (k1 != nullptr) {
            gt.expr1->mult(k1->inv());
            gt.expr2->mult(k1->inv());
        }
        // The mixed hypothesis of lt_proof is the negated form of t, that of gt_proof t's own
        // form; t is b - a when ok, a - b otherwise. Taking the terms it cancels out of each
        // part's sum leaves the middle term (up to sign): each term leaves with the sign it
        // has there, not always subtracted, else the other side's term stays in.
        const QNumber sign_lt(ok ? 1 : -1);
        // With ok set, A's c - X plus X leaves c, and B's Y - c minus Y leaves -c. Otherwise A's X
        // - c minus X leaves -c and B's c - Y plus Y leaves c, which is why mid is negated in that
        // case.
        add_equation(lt.expr1, sign_lt, ex);
        add_equation(lt.expr2, sign_lt.neg(), ey);
        add_equation(gt.expr1, sign_lt.neg(), ex);
        add_equation(gt.expr2, sign_lt, ey);
        Term_ const* mid = build_leq_term(lt.expr1, false);
        if (!ok) {
            mid = tm->make_times(tm->make_number(QNumber(-1)), mid);
        }
        // Both calls take the forms of lt, since c is the same for both hypotheses; the side
        // stored in each hypothesis sets the direction of its parts.
        auto f2 = make_fake_hyp(X, Y, mid, mixed_hyp_2, lt.expr1, lt.expr2);
        auto f1 = make_fake_hyp(X, Y, mid, mixed_hyp_1, lt.expr1, lt.expr2);
        LaNeq* first = new LaNeq();
        first->constraint = f2.first->constraint;
        first->lt_proof = comb_of(nullptr, f2.first, nullptr, lt.proof1);
        first->gt_proof = comb_of(nullptr, f1.first, nullptr, gt.proof1);
        LaNeq* second = new LaNeq();
        second->constraint = f2.second->constraint;
        second->lt_proof = comb_of(nullptr, f2.second, nullptr, lt.proof2);
        second->gt_proof = comb_of(nullptr, f1.second, nullptr, gt.proof2);
        // The combinations hold the fake hypotheses now.
        for (LaFakeHyp* f : {f1.first, f1.second, f2.first, f2.second}) {
            proof::Proof::release(f);
        }
        // Later hypotheses on this atom are replaced through the map in split_mixed_handle_hyp.
        // The new equalities are registered with their colours because split_mixed_handle_fakehyp
        // must classify fake hypotheses when a proof holding them is split in turn.
        map.insert(root.atom(), itp::EqItpInfo{X, Y, mid});
        classifier->add_A_atom(make_interface_equality(tm, X, mid));
        classifier->add_B_atom(make_interface_equality(tm, Y, mid));
        out = std::make_pair(first, second);
    } else if (neq != nullptr) {
        LaNeq* n = new LaNeq();
        n->constraint = neq->constraint;
        n->lt_proof = split_cache[neq->lt_proof].proof1;
        n->gt_proof = split_cache[neq->gt_proof].proof1;
        // clear_split_cache below gives up the cache's references, so the result takes its own.
        n->lt_proof->retain();
        n->gt_proof->retain();
        out.first = n;
    } else {
        out.first = split_cache[proof].proof1;
        out.first->retain();
    }
    clear_split_cache();
    clear_cache();
    return out;
}

// Decides which half gets the hypothesis. In a two-sided split the other half gets the zero proof
// and zero form, so combinations need no test for an absent part.
void Interpolator::split_mixed_handle_hyp(LaHyp* h, TheoryLit root, bool two_sided, itp::EqItpMap& map)
{
    to_process.pop_back();
    SplitData& s = split_cache[h];
    auto set = [](SplitData& d, proof::Proof* p1, proof::Proof* p2, Equation* e1, Equation* e2) {
        d.proof1 = p1;
        d.proof2 = p2;
        d.expr1 = e1;
        d.expr2 = e2;
        if (p1 != nullptr) {
            p1->retain();
        }
        if (p2 != nullptr) {
            p2->retain();
        }
    };
    if (h == zero_proof || is_zero_constr(h->constraint)) {
        set(s, h, two_sided ? h : nullptr, &zero, two_sided ? &zero : nullptr);
        return;
    }
    TheoryLit l = lit_of(h->constraint);
    if (l == TheoryLit()) {
        throw error("AB-mixed term not found in eq_itp map");
    }
    // In a two-sided split the root equality belongs to neither half and is left out as 0 >= 0;
    // split_mixed_proof adds the fake hypotheses in its place afterwards.
    if (root != TheoryLit() && l.atom() == root.atom()) {
        if (two_sided) {
            set(s, get_zero_proof(), get_zero_proof(), &zero, &zero);
        } else {
            set(s, h, nullptr, get_as_rhs(h->constraint, h->side), nullptr);
        }
        return;
    }
    auto split = map.splits.find(l.atom());
    if (split != map.splits.end()) {
        // a != b only says that a = c and b = c do not both hold, so it gives no hypothesis on
        // each.
        if (l.is_negated()) {
            throw error("can't handle negated AB-mixed equality");
        }
        // The middle term enters as a single variable, so e serves as both e1 and e2, and
        // make_fake_hyp copies it. In a one-sided proof the parts are added again and c cancels:
        // (c - a) + (b - c) = b - a.
        const int v = mapper->get_fake_variable(split->second.c);
        Equation e;
        e.add_var(QNumber(1), v);
        auto f = make_fake_hyp(split->second.a, split->second.b, split->second.c, h, &e, &e);
        if (two_sided) {
            set(s, f.first, f.second, f.first->expr, f.second->expr);
            // The cache has taken its own references in set, so only the creating ones are given
            // up. The cached forms are those inside the hypotheses.
            proof::Proof::release(f.first);
            proof::Proof::release(f.second);
        } else {
            // The combination takes over both fake hypotheses.
            LaComb* m = new LaComb(nullptr, f.first, nullptr, f.second, 0, 0, 0);
            set(s, m, nullptr, get_comb(nullptr, f.first->expr, nullptr, f.second->expr), nullptr);
            proof::Proof::release(m);
        }
        return;
    }
    itp::TheoryAtomClassifier::status st = classify(l.atom());
    // B is asked first in a two-sided split, so an atom both sides may use goes to B's half and
    // A's gets zero.
    if (!two_sided) {
        if (st == itp::TheoryAtomClassifier::AB_MIXED || st == itp::TheoryAtomClassifier::UNKNOWN) {
            throw error("AB-mixed term not found in eq_itp map");
        }
        set(s, h, nullptr, get_as_rhs(h->constraint, h->side), nullptr);
    } else if (classifier->is_B_colorable(st)) {
        set(s, get_zero_proof(), h, &zero, get_as_rhs(h->constraint, h->side));
    } else if (classifier->is_A_colorable(st)) {
        set(s, h, get_zero_proof(), get_as_rhs(h->constraint, h->side), &zero);
    } else {
        throw error("AB-mixed term not found in eq_itp map");
    }
}

// The form is taken from expr and not computed from the constraint, because the mapper's
// linear_term does not accept fake constraints.
void Interpolator::split_mixed_handle_fakehyp(LaFakeHyp* f, bool two_sided)
{
    to_process.pop_back();
    SplitData& s = split_cache[f];
    TheoryLit l = lit_of(f->constraint);
    itp::TheoryAtomClassifier::status st =
        l != TheoryLit() ? classify(l.atom()) : itp::TheoryAtomClassifier::UNKNOWN;
    if (!two_sided) {
        if (st == itp::TheoryAtomClassifier::AB_MIXED || st == itp::TheoryAtomClassifier::UNKNOWN) {
            throw error("AB-mixed term in a LaFakeHyp");
        }
        s.proof1 = f;
        s.expr1 = f->expr;
        f->retain();
        return;
    }
    if (classifier->is_B_colorable(st)) {
        s.proof1 = get_zero_proof();
        s.proof2 = f;
        s.expr1 = &zero;
        s.expr2 = f->expr;
    } else if (classifier->is_A_colorable(st)) {
        s.proof1 = f;
        s.proof2 = get_zero_proof();
        s.expr1 = f->expr;
        s.expr2 = &zero;
    } else {
        throw error("AB-mixed term in a LaFakeHyp");
    }
    s.proof1->retain();
    s.proof2->retain();
}

// Repeats the combination in each half with the same multipliers, so the sums of the halves add up
// to the original sum, apart from a root hypothesis left out.
void Interpolator::split_mixed_handle_comb(LaComb* m, bool two_sided)
{
    const bool has1 = split_cache.find(m->premise1) != split_cache.end();
    const bool has2 = split_cache.find(m->premise2) != split_cache.end();
    if (!has1 || !has2) {
        if (!has1) {
            to_process.push_back(m->premise1);
        }
        if (!has2) {
            to_process.push_back(m->premise2);
        }
        return;
    }
    to_process.pop_back();
    SplitData s1 = split_cache[m->premise1];
    SplitData s2 = split_cache[m->premise2];
    SplitData s;
    s.proof1 = comb_of(m->coeff1, s1.proof1, m->coeff2, s2.proof1);
    s.expr1 = get_comb(m->coeff1, s1.expr1, m->coeff2, s2.expr1);
    if (two_sided) {
        s.proof2 = comb_of(m->coeff1, s1.proof2, m->coeff2, s2.proof2);
        s.expr2 = get_comb(m->coeff1, s1.expr2, m->coeff2, s2.expr2);
    }
    split_cache[m] = s;
}

// Only the premise is replaced; the implied constraint is kept. It must not be on an equality
// split earlier, since the new node would bring the mixed atom back.
void Interpolator::split_mixed_handle_comb_imp(LaCombImp* i, bool two_sided, itp::EqItpMap& map)
{
    if (two_sided) {
        throw error("can't split a LaCombImp");
    }
    auto premise = split_cache.find(i->premise);
    if (premise == split_cache.end()) {
        to_process.push_back(i->premise);
        return;
    }
    to_process.pop_back();
    TheoryLit l = lit_of(i->constraint);
    if (l != TheoryLit() && map.splits.find(l.atom()) != map.splits.end()) {
        throw error("constraint implied by LaCombImp is in the EqItpMap");
    }
    proof::Proof* p = premise->second.proof1;
    // This reference passes to the new node; the cache keeps its own for the premise.
    p->retain();
    split_cache[i].proof1 = new LaCombImp(i->constraint, i->side, p);
}

} // namespace la
} // namespace bron
