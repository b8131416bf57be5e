// Cuts of at most four leaves with their truth tables, the cover table that
// prices and writes them, and the choice of one cut per node. Tables are
// 16-bit words, so every operation on a cut is a few mask operations.

#include <algorithm>

#include "aig/aig_cut_cnf.h"
#include "foundation/sort.h"

namespace bron {

namespace {

// Bit m of a table is the value under assignment m, where bit i of m is variable i. These masks
// select the assignments with variable i false, the next ones those with it true.
std::uint16_t const neg_mask[4] = {0x5555, 0x3333, 0x0F0F, 0x00FF};
std::uint16_t const pos_mask[4] = {0xAAAA, 0xCCCC, 0xF0F0, 0xFF00};

// Whether t depends on variable i.
bool depends(std::uint16_t t, int i) { return (t & neg_mask[i]) != ((t & pos_mask[i]) >> (1 << i)); }

// t with variables i and i + 1 exchanged.
std::uint16_t swap_adjacent(std::uint16_t t, int i)
{
    // Only assignments where the two variables differ trade places; the first mask keeps those
    // where they agree. For i = 0, the table of variable 0, 0xAAAA, becomes that of variable 1,
    // 0xCCCC.
    unsigned const u = t;
    switch (i) {
    case 0:
        return static_cast<std::uint16_t>((u & 0x9999) | ((u << 1) & 0x4444) | ((u >> 1) & 0x2222));
    case 1:
        return static_cast<std::uint16_t>((u & 0xC3C3) | ((u << 2) & 0x3030) | ((u >> 2) & 0x0C0C));
    default:
        return static_cast<std::uint16_t>((u & 0xF00F) | ((u << 4) & 0x0F00) | ((u >> 4) & 0x00F0));
    }
}

std::uint64_t id_of(std::uint64_t leaf) { return AigManager::node(leaf)->id; }

// Whether every leaf of small occurs among big's.
bool leaves_within(AigManager::Cut const& small, AigManager::Cut const& big)
{
    for (int i = 0; i < small.size; ++i) {
        bool found = false;
        for (int j = 0; j < big.size && !found; ++j) {
            found = small.leaves[i] == big.leaves[j];
        }
        if (!found) {
            return false;
        }
    }
    return true;
}

// Whether c's leaves (signature first) are among e's.
bool contained(AigManager::Cut const& c, AigManager::Cut const& e)
{
    // A signature bit of c missing from e proves that a leaf is missing. The converse fails
    // because leaves can share a bit, so the leaves are compared as well.
    return (c.signature & ~e.signature) == 0 && (c.size == 0 || leaves_within(c, e));
}

// The minterms of a cube code: bit m set when assignment m satisfies the cube.
std::uint16_t cube_minterms(int code)
{
    // Variable 0 is the leading base-3 digit; 0 means false, 1 true, 2 free. Code 53 is 1222,
    // variable 0 alone, and gives 0xAAAA.
    int const digits[4] = {code / 27, (code / 9) % 3, (code / 3) % 3, code % 3};
    std::uint16_t mask = 0;
    for (int m = 0; m < 16; ++m) {
        bool in = true;
        for (int i = 0; i < 4 && in; ++i) {
            in = digits[i] == 2 || digits[i] == ((m >> i) & 1);
        }
        if (in) {
            mask = static_cast<std::uint16_t>(mask | (1u << m));
        }
    }
    return mask;
}

int popcount16(unsigned x)
{
    int n = 0;
    for (; x != 0; x &= x - 1) {
        ++n;
    }
    return n;
}

// An irredundant cover of t by prime implicants: essential primes, then
// greedily the prime covering most, then drop primes the others cover.
void cover_of(std::uint16_t t, std::uint16_t const* cubes, std::vector<unsigned char>& out)
{
    out.clear();
    if (t == 0) {
        return;
    }
    int primes[81];
    int n = 0;
    for (int c = 0; c < 81; ++c) {
        if ((cubes[c] & ~t) != 0) {
            continue;
        }
        // Prime: freeing any fixed variable leaves the function.
        bool prime = true;
        // Freeing one variable at a time is enough, because any wider cube contains one of these.
        // Turning digit d into 2 adds (2 - d) * pow3: freeing variable 1 in code 44 (1122) gives
        // 44 + 9 = 53 (1222).
        int pow3 = 27;
        for (int i = 0; i < 4 && prime; ++i, pow3 /= 3) {
            int const d = (c / pow3) % 3;
            if (d != 2) {
                int const wider = c + (2 - d) * pow3;
                prime = (cubes[wider] & ~t) != 0;
            }
        }
        if (prime) {
            primes[n++] = c;
        }
    }
    std::vector<int> chosen;
    unsigned covered = 0;
    for (int m = 0; m < 16; ++m) {
        if (((t >> m) & 1) == 0) {
            continue;
        }
        int only = -1;
        int count = 0;
        for (int k = 0; k < n; ++k) {
            if ((cubes[primes[k]] >> m) & 1) {
                only = primes[k];
                ++count;
            }
        }
        // A prime may be the sole cover of several minterms; once chosen, its minterms are all in
        // covered, so it is not added twice.
        if (count == 1 && (covered & cubes[only]) != cubes[only]) {
            chosen.push_back(only);
            covered |= cubes[only];
        }
    }
    // Each minterm left lies in at least one prime, so every round gains something and best is
    // set. Ties go to the smaller code.
    while ((covered & t) != t) {
        int best = -1;
        int gain = 0;
        for (int k = 0; k < n; ++k) {
            int const g = popcount16(cubes[primes[k]] & t & ~covered);
            if (g > gain) {
                gain = g;
                best = primes[k];
            }
        }
        chosen.push_back(best);
        covered |= cubes[best];
    }
    // Later choices can make earlier ones redundant. Walking backwards keeps the indexes still to
    // visit valid after an erase, and each cube is judged against those that remain.
    for (std::size_t k = chosen.size(); k-- > 0;) {
        unsigned rest = 0;
        for (std::size_t j = 0; j < chosen.size(); ++j) {
            if (j != k) {
                rest |= cubes[chosen[j]];
            }
        }
        if ((rest & t) == t) {
            chosen.erase(chosen.begin() + static_cast<std::ptrdiff_t>(k));
        }
    }
    std::sort(chosen.begin(), chosen.end());
    for (int c : chosen) {
        out.push_back(static_cast<unsigned char>(c));
    }
}

} // namespace

bool AigManager::merge_cuts(Cut const& c1, Cut const& c2, Cut& out)
{
    Cut const& big = c1.size < c2.size ? c2 : c1;
    Cut const& small = c1.size < c2.size ? c1 : c2;
    // With four leaves on one side, the union fits only if the other side adds none. Two full cuts
    // can be compared slot by slot, as both are ordered by id.
    if (big.size == 4) {
        if (small.size == 4) {
            if (small.signature != big.signature || !std::equal(small.leaves, small.leaves + 4, big.leaves)) {
                return false;
            }
        } else if ((small.signature & ~big.signature) != 0 || !leaves_within(small, big)) {
            return false;
        }
        std::copy(big.leaves, big.leaves + 4, out.leaves);
        out.size = 4;
        out.signature = c1.signature | c2.signature;
        return true;
    }
    int i = 0;
    int j = 0;
    int k = 0;
    while ((i < big.size || j < small.size) && k < 4) {
        // Merges two lists of decreasing id; a shared leaf advances both sides and is stored once.
        if (j >= small.size || (i < big.size && id_of(big.leaves[i]) >= id_of(small.leaves[j]))) {
            if (j < small.size && big.leaves[i] == small.leaves[j]) {
                ++j;
            }
            out.leaves[k++] = big.leaves[i++];
        } else {
            out.leaves[k++] = small.leaves[j++];
        }
    }
    // Leaves remain although four slots are filled, so the union is too large. Part of out has
    // been overwritten by then; callers must not use it after false.
    if (i < big.size || j < small.size) {
        return false;
    }
    out.size = static_cast<std::int16_t>(k);
    out.signature = c1.signature | c2.signature;
    return true;
}

bool AigManager::filter_cut(Cut const& c, std::vector<Cut>& list)
{
    for (std::size_t i = 0; i < list.size();) {
        Cut const& e = list[i];
        if (e.size > c.size) {
            if (contained(c, e)) {
                // The last entry moves into the freed slot and i stays, so the moved cut is
                // examined too; list order is not kept.
                list[i] = list.back();
                list.pop_back();
                continue;
            }
        } else if (contained(e, c)) {
            return true;
        }
        ++i;
    }
    return false;
}

std::uint16_t AigManager::cut_compute_truth_table(Cut const& merged, Cut const& c1, bool neg1, Cut const& c2,
                                                  bool neg2)
{
    auto stretch = [&](Cut const& c, bool neg) {
        std::uint16_t t = neg ? static_cast<std::uint16_t>(~c.truth_table) : c.truth_table;
        bool belongs[4] = {false, false, false, false};
        int q = 0;
        for (int p = 0; p < merged.size; ++p) {
            if (q < c.size && id_of(c.leaves[q]) >= id_of(merged.leaves[p])) {
                belongs[p] = true;
                ++q;
            }
        }
        int j = c.size - 1;
        // The highest variable moves first, so each one climbs only through positions the table
        // ignores. If c holds leaves 0 and 2 of merged, 0x8888 becomes 0xA0A0 by one swap of
        // variables 1 and 2.
        for (int p = 3; p >= 0; --p) {
            if (!belongs[p]) {
                continue;
            }
            for (int v = j; v < p; ++v) {
                t = swap_adjacent(t, v);
            }
            --j;
        }
        return t;
    };
    return static_cast<std::uint16_t>(stretch(c1, neg1) & stretch(c2, neg2));
}

bool AigManager::cut_minimize_support(Cut& c, bool allow_empty)
{
    if (c.size == 0) {
        return false;
    }
    int k = 0;
    bool dep[4] = {false, false, false, false};
    for (int i = 0; i < c.size; ++i) {
        dep[i] = depends(c.truth_table, i);
        k += dep[i] ? 1 : 0;
    }
    if (k == c.size || (k == 0 && !allow_empty)) {
        return false;
    }
    int free_pos = 0;
    std::uint64_t kept[4];
    for (int i = 0; i < c.size; ++i) {
        if (!dep[i]) {
            continue;
        }
        // Moves the variable down past ignored ones only, so the kept leaves stay in id order. At
        // size 3, 0xA0A0 becomes 0x8888 over two leaves.
        for (int v = i; v > free_pos; --v) {
            c.truth_table = swap_adjacent(c.truth_table, v - 1);
        }
        kept[free_pos++] = c.leaves[i];
    }
    // Rebuilt from nothing: a dropped leaf may share its bit with a kept one, and a stale bit
    // would make contained miss real inclusions.
    c.signature = 0;
    for (int i = 0; i < k; ++i) {
        c.leaves[i] = kept[i];
        c.signature |= 1u << (kept[i] % 32);
    }
    c.size = static_cast<std::int16_t>(k);
    return true;
}

void AigManager::cnf_init_sop_data(SopTable& table)
{
    std::uint16_t cubes[81];
    for (int c = 0; c < 81; ++c) {
        cubes[c] = cube_minterms(c);
    }
    table.reserve(65600);
    table.resize(65536);
    for (unsigned t = 0; t < 65536; ++t) {
        cover_of(static_cast<std::uint16_t>(t), cubes, table[t]);
    }
}

AigManager::SopTable const& AigManager::sop_table()
{
    // Built once per process: every graph shares it and none changes it.
    static SopTable const table = [] {
        SopTable t;
        cnf_init_sop_data(t);
        return t;
    }();
    return table;
}

// Settles operands before the nodes using them. A cut costs ten per cube in the covers of its
// table and complement, plus each leaf's own cost divided by its parents: a conjunction of two
// inputs costs 10 * (1 + 2) = 30, and with two parents adds 15 to a cut that has it as a leaf. The
// lists must come straight from enumerate_cuts, with trivial cuts still in front.
void AigManager::compute_best_cuts(std::vector<unsigned long>& stack, unsigned long root, CutLists& cuts,
                                   hsh::HashMap<unsigned long, int> const& counts, SopTable const& table) const
{
    hsh::HashMap<unsigned long, std::uint32_t> flow;
    auto parents = [&](std::uint64_t n) -> std::uint32_t {
        auto it = counts.find(n);
        // At least 1, because the result is used as a divisor.
        return it == counts.end() || it->second <= 0 ? 1u : static_cast<std::uint32_t>(it->second);
    };
    auto flow_of = [&](std::uint64_t n) -> std::uint32_t {
        auto it = flow.find(n);
        return it == flow.end() ? 0u : it->second;
    };
    stack.clear();
    stack.push_back(root & ~1UL);
    while (!stack.empty()) {
        unsigned long const g = stack.back();
        if (flow.find(g) != flow.end()) {
            stack.pop_back();
            continue;
        }
        Aig_ const* n = node(g);
        auto list = cuts.find(g);
        // Inputs, nodes already encoded and nodes found constant have a single cut and cost
        // nothing; the walk stops at them.
        if (is_leaf(n) || list == cuts.end() || list->second.size() == 1) {
            flow[g] = 0;
            stack.pop_back();
            continue;
        }
        unsigned long const l = n->left & ~1UL;
        unsigned long const r = n->right & ~1UL;
        bool const need_l = flow.find(l) == flow.end();
        bool const need_r = flow.find(r) == flow.end();
        if (need_l) {
            stack.push_back(l);
        }
        if (need_r) {
            stack.push_back(r);
        }
        if (need_l || need_r) {
            continue;
        }
        stack.pop_back();
        std::vector<Cut>& v = list->second;
        std::size_t best = 0;
        std::uint32_t best_cost = 0;
        std::uint32_t best_weight = 0;
        // Index 0 is the trivial cut, which would define the node by itself. It is skipped, so
        // best == 0 can mean that nothing is chosen yet.
        for (std::size_t i = 1; i < v.size(); ++i) {
            std::uint16_t const t = v[i].truth_table;
            std::uint32_t cost =
                10u * static_cast<std::uint32_t>(table[t].size() + table[static_cast<std::uint16_t>(t ^ 0xFFFF)].size());
            std::uint32_t weight = 0;
            for (int k = 0; k < v[i].size; ++k) {
                cost += flow_of(v[i].leaves[k]) / parents(v[i].leaves[k]);
                weight += parents(v[i].leaves[k]);
            }
            // On equal cost, the cut whose leaves have more parents in total wins, which favours
            // variables that other cuts may use too.
            if (best == 0 || cost < best_cost || (cost == best_cost && weight > best_weight)) {
                best = i;
                best_cost = cost;
                best_weight = weight;
            }
        }
        if (best != 0) {
            std::swap(v[0], v[best]);
        }
        flow[g] = best_cost;
    }
}

void AigManager::get_nodes_in_mapping(std::vector<unsigned long>& stack, unsigned long root, CutLists const& cuts,
                                      hsh::HashMap<unsigned long, int> const&, std::vector<unsigned long>& nodes) const
{
    hsh::HashSet<unsigned long> seen;
    std::size_t const first = nodes.size();
    stack.clear();
    stack.push_back(root & ~1UL);
    while (!stack.empty()) {
        unsigned long const g = stack.back();
        stack.pop_back();
        // Inputs are left out; aig2cnf_ls gives them variables when a cut mentions them.
        if (is_leaf(node(g)) || !seen.insert(g).second) {
            continue;
        }
        nodes.push_back(g);
        auto it = cuts.find(g);
        if (it == cuts.end()) {
            continue;
        }
        // Only the front cut's leaves are followed, so a node inside a chosen sub-circuit is
        // skipped unless another chosen cut has it as a leaf.
        Cut const& c = it->second.front();
        for (int k = 0; k < c.size; ++k) {
            stack.push_back(c.leaves[k]);
        }
    }
    // RevAigId_lt: younger nodes first.
    sortimpl::sort(nodes.begin() + static_cast<std::ptrdiff_t>(first), nodes.size() - first,
                   [](unsigned long a, unsigned long b) { return node(a)->id > node(b)->id; });
}

} // namespace bron
