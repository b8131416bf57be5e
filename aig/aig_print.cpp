// Text forms of an and-inverter graph. Both walks use explicit stacks: graphs
// from bit-blasting are deep enough to exhaust the call stack.

#include "aig/aig_manager.h"

#include <vector>

namespace bron {

std::string AigManager::aig2str(unsigned long a) const
{
    // A task is a reference to print or, with a null reference, a fixed text.
    struct Task {
        unsigned long ref;
        char const* text;
    };
    std::string out;
    std::vector<Task> stack{Task{a, nullptr}};
    while (!stack.empty()) {
        Task t = stack.back();
        stack.pop_back();
        if (t.text != nullptr) {
            out += t.text;
            continue;
        }
        if (is_negated(t.ref)) {
            out += "(not ";
            stack.push_back(Task{0, ")"});
            stack.push_back(Task{aig_not(t.ref), nullptr});
            continue;
        }
        Aig_ const* n = node(t.ref);
        if (is_leaf(n)) {
            out += "v";
            out += std::to_string(static_cast<std::int32_t>(n->left));
            continue;
        }
        out += "(and ";
        stack.push_back(Task{0, ")"});
        stack.push_back(Task{n->right, nullptr});
        stack.push_back(Task{0, " "});
        stack.push_back(Task{n->left, nullptr});
    }
    return out;
}

void AigManager::aig2aiger(unsigned long a, std::ostream& out) const
{
    // Numbers by node id; the constant node keeps 0 and is no input, since
    // AIGER has its own literals for the constants (0 false, 1 true).
    Aig_ const* constant = node(true_ref);
    std::vector<std::uint64_t> number(next_id, 0);
    std::vector<Aig_ const*> inputs;
    std::vector<Aig_ const*> gates;
    std::uint64_t next = 1;
    std::vector<Aig_ const*> stack;
    if (node(a) != constant) {
        stack.push_back(node(a));
    }
    auto pending = [&](unsigned long r) {
        Aig_ const* n = node(r);
        return n != constant && number[n->id] == 0;
    };
    while (!stack.empty()) {
        Aig_ const* n = stack.back();
        if (number[n->id] != 0) {
            stack.pop_back();
            continue;
        }
        if (is_leaf(n)) {
            stack.pop_back();
            inputs.push_back(n);
            number[n->id] = next++;
            continue;
        }
        bool left_pending = pending(n->left);
        bool right_pending = pending(n->right);
        if (left_pending) {
            stack.push_back(node(n->left));
        }
        if (right_pending) {
            stack.push_back(node(n->right));
        }
        if (!left_pending && !right_pending) {
            stack.pop_back();
            gates.push_back(n);
            number[n->id] = next++;
        }
    }
    auto literal = [&](unsigned long r) -> std::uint64_t {
        Aig_ const* n = node(r);
        if (n == constant) {
            return is_negated(r) ? 0 : 1;
        }
        return 2 * number[n->id] + (is_negated(r) ? 1 : 0);
    };
    out << "aag " << (next - 1) << " " << inputs.size() << " 0 1 " << gates.size() << "\n";
    for (Aig_ const* n : inputs) {
        out << 2 * number[n->id] << "\n";
    }
    out << literal(a) << "\n";
    for (Aig_ const* n : gates) {
        out << 2 * number[n->id] << " " << literal(n->left) << " " << literal(n->right) << "\n";
    }
}

} // namespace bron
