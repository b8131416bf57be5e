// Sparse equations; substitution merges the two sorted term lists in one pass
// into a caller's scratch vector, so tableau updates allocate nothing per row.
#include "theories/la/equation.h"

#include <algorithm>
#include <sstream>

namespace bron {
namespace la {

// Keeps a row as a list of terms sorted by variable plus one tagged word. A word of 0 means
// neither constant nor basic variable, an odd word is the address of an owned heap QNumber with
// the low bit set, and an even one is (variable + 1) * 2, so basic variable 3 is stored as 8. The
// word has room for one of the two, so a row carries either a constant or a basic variable.
// Lookups use binary search and substitution uses a merge, and both rely on the list staying
// sorted and free of zero coefficients.
const QNumber Equation::coeff_zero;

Equation::Equation(const Equation& o) : const_or_basic_(o.const_or_basic_), coeffs_(o.coeffs_)
{
    // The initializer copied the other row's pointer; it must be replaced by an own copy, or both
    // destructors would delete the same number.
    if (o.constant() != nullptr) {
        const_or_basic_ = reinterpret_cast<uintptr_t>(new QNumber(*o.constant())) | 1;
    }
}

Equation& Equation::operator=(const Equation& o)
{
    if (this == &o) {
        return *this;
    }
    coeffs_ = o.coeffs_;
    if (o.constant() != nullptr) {
        if (constant() != nullptr) {
            *const_cast<QNumber*>(constant()) = *o.constant();
        } else {
            const_or_basic_ = reinterpret_cast<uintptr_t>(new QNumber(*o.constant())) | 1;
        }
    } else {
        // The old constant has to go before the word is overwritten, since the word is the only
        // pointer to it.
        free_const();
        const_or_basic_ = o.const_or_basic_;
    }
    return *this;
}

Equation::~Equation() { free_const(); }

const QNumber* Equation::constant() const
{
    if ((const_or_basic_ & 1) && const_or_basic_ > 1) {
        return reinterpret_cast<const QNumber*>(const_or_basic_ & ~uintptr_t(1));
    }
    return nullptr;
}

// Deleting null is harmless, so this also works without a constant; it then still resets the word,
// which forgets a basic variable.
void Equation::free_const()
{
    delete constant();
    const_or_basic_ = 0;
}

std::vector<Equation::VarCoeff>::iterator Equation::find(int v)
{
    return std::lower_bound(coeffs_.begin(), coeffs_.end(), v,
                            [](const VarCoeff& a, int b) { return a.var < b; });
}

const QNumber& Equation::coeff(int v) const
{
    auto it = std::lower_bound(coeffs_.begin(), coeffs_.end(), v,
                               [](const VarCoeff& a, int b) { return a.var < b; });
    return it != coeffs_.end() && it->var == v ? it->coeff : coeff_zero;
}

void Equation::add_var(const QNumber& c, int v)
{
    if (c.is_zero()) {
        return;
    }
    auto it = find(v);
    if (it == coeffs_.end() || it->var != v) {
        coeffs_.insert(it, VarCoeff{v, c});
        return;
    }
    it->coeff += c;
    if (it->coeff.is_zero()) {
        coeffs_.erase(it);
    }
}

// Expects a row without a basic variable, because the word cannot hold both.
void Equation::add_const(const QNumber& q)
{
    if (const_or_basic_ < 2) {
        const_or_basic_ = reinterpret_cast<uintptr_t>(new QNumber(q)) | 1;
        return;
    }
    QNumber* k = const_cast<QNumber*>(constant());
    *k += q;
    if (k->is_zero()) {
        free_const();
    }
}

bool Equation::is_simple() const
{
    if (coeffs_.size() != 1) {
        return false;
    }
    const QNumber& c = coeffs_[0].coeff;
    return c.is_one() || c == -1L;
}

void Equation::mult(const QNumber& k)
{
    for (VarCoeff& t : coeffs_) {
        t.coeff *= k;
    }
    if (constant() != nullptr) {
        *const_cast<QNumber*>(constant()) *= k;
    }
}

// Expects x to occur here and scratch to be empty; scratch leaves with the old terms, so a caller
// reusing it must clear it first. Only the term lists are merged, and the first words of both rows
// stay as they are. Example: 2x + 3y with e = -x + y + z gives 5y + 2z.
void Equation::substitute_var(int x, const Equation& e, std::vector<int>* removed, std::vector<VarCoeff>& scratch)
{
    const QNumber c = coeff(x);
    // Coefficients 1 and -1 skip the multiplication by c.
    const int kind = c.is_one() ? 1 : (c == -1L ? -1 : 0);
    scratch.reserve(coeffs_.size() - 1 + e.coeffs_.size());
    auto from_e = [&](const VarCoeff& f) {
        if (kind == 1) {
            scratch.push_back(f);
        } else if (kind == -1) {
            scratch.push_back(VarCoeff{f.var, f.coeff.neg()});
        } else {
            scratch.push_back(VarCoeff{f.var, f.coeff * c});
        }
    };
    auto a = coeffs_.begin(), ae = coeffs_.end();
    auto b = e.coeffs_.begin(), be = e.coeffs_.end();
    while (a != ae && b != be) {
        if (a->var < b->var) {
            scratch.push_back(*a++);
        } else if (b->var < a->var) {
            from_e(*b++);
        } else {
            // Both lists hold x, so its two terms meet here and are dropped without arithmetic: c
            // + c * (-1) is 0. It is not reported in removed, which lists only other variables
            // that cancelled.
            if (a->var != x) {
                QNumber sum = a->coeff;
                if (kind == 1) {
                    sum += b->coeff;
                } else if (kind == -1) {
                    sum -= b->coeff;
                } else {
                    sum.self_addmul(c, b->coeff);
                }
                if (sum.is_zero()) {
                    if (removed != nullptr) {
                        removed->push_back(a->var);
                    }
                } else {
                    scratch.push_back(VarCoeff{a->var, std::move(sum)});
                }
            }
            ++a;
            ++b;
        }
    }
    for (; a != ae; ++a) {
        scratch.push_back(*a);
    }
    for (; b != be; ++b) {
        from_e(*b);
    }
    scratch.swap(coeffs_);
}

void Equation::substitute_var(int x, const Equation& e, std::vector<int>* removed)
{
    std::vector<VarCoeff> scratch;
    substitute_var(x, e, removed, scratch);
}

std::vector<int> Equation::get_variables() const
{
    std::vector<int> vars;
    vars.reserve(coeffs_.size());
    for (const VarCoeff& t : coeffs_) {
        vars.push_back(t.var);
    }
    return vars;
}

// Looks for a coefficient of -1 first. Only when m is not positive does it negate the terms and
// look again, which finds a former 1; the terms stay negated even if that search returns -1.
int Equation::guess_basic_var(int m)
{
    for (const VarCoeff& t : coeffs_) {
        if (t.var > 0 && t.var > m && t.coeff == -1L) {
            return t.var;
        }
    }
    if (m > 0 || coeffs_.empty()) {
        return -1;
    }
    int found = -1;
    for (VarCoeff& t : coeffs_) {
        t.coeff = t.coeff.neg();
        if (found < 0 && t.var > 0 && t.var != m && t.coeff == -1L) {
            found = t.var;
        }
    }
    return found;
}

void Equation::change_basic_var(int x)
{
    if (basic_var() == x) {
        return;
    }
    // Scaling by -1/c turns x's coefficient into -1. For 2x + 4y - z the factor is -1/2 and the
    // row becomes -x - 2y + z/2, that is x = -2y + z/2. The factor is a value of its own because
    // the loop overwrites the coefficient it came from.
    const QNumber factor = coeff(x).inv().neg();
    for (VarCoeff& t : coeffs_) {
        if (t.var == x) {
            t.coeff = QNumber(-1L);
        } else {
            t.coeff *= factor;
        }
    }
    const_or_basic_ = (static_cast<uintptr_t>(x) + 1) * 2;
}

std::string Equation::to_str(bool all) const
{
    if (coeffs_.empty() && constant() == nullptr) {
        return "EMPTY";
    }
    std::ostringstream out;
    const int b = basic_var();
    bool any = false;
    for (const VarCoeff& t : coeffs_) {
        if (!all && t.var == b) {
            continue;
        }
        out << t.coeff << "*x" << t.var << " + ";
        any = true;
    }
    if (constant() != nullptr) {
        out << *constant() << " + ";
        any = true;
    }
    std::string s = out.str();
    if (any) {
        // Cuts the last " + ", which is three characters long.
        s.resize(s.size() - 3);
    } else {
        // A row holding only its basic variable reads b = 0.
        s = "0";
    }
    return s + " = 0";
}

} // namespace la
} // namespace bron
