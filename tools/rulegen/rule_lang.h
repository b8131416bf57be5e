// The language of the bit-vector rewrite rules: parsing a rule text, the class
// name derived from it, and the C++ matching and building code generated from it.
// Header-only so that the generator program and the unit tests share it.
#ifndef BRON_TOOLS_RULEGEN_RULE_LANG_H
#define BRON_TOOLS_RULEGEN_RULE_LANG_H

#include <cctype>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace bron {
namespace rulegen {

// Turns one-line rewrite rules into C++ matcher functions. A rule file is cut into rules, each
// rule text is split into pattern, conditions and result, and each of these goes through the
// tokenizer and a recursive-descent parser into a small expression tree. The generator walks the
// trees in that order, because conditions use names the pattern bound and the result uses names
// from both. A static operator table links the words of the language to the term manager's tests
// and builders. A rule that breaks the language raises RuleError during generation, whereas a
// generated matcher returns false on a term that does not fit.
struct RuleError : std::runtime_error {
    explicit RuleError(const std::string& msg) : std::runtime_error(msg) {}
};

// ---------------------------------------------------------------------------
// Expressions
// ---------------------------------------------------------------------------

struct Expr;
using ExprP = std::shared_ptr<Expr>;

// One node of a parsed rule part. Which fields count depends on kind: value belongs to NUMBER, and
// args holds the call arguments, the two sides of a BINARY, or the single operand of NOT and
// ASSIGN. Children are shared pointers, so a subtree can be handed to another node without copying
// it.
struct Expr {
    enum Kind { IDENT, NUMBER, CALL, BINARY, NOT, ASSIGN };
    Kind kind;
    std::string name;  // IDENT name, CALL function, BINARY operator, ASSIGN target
    long value = 0;    // NUMBER
    std::vector<ExprP> args;

    static ExprP ident(const std::string& n) { return make(IDENT, n); }
    static ExprP number(long v) {
        ExprP e = make(NUMBER, "");
        e->value = v;
        return e;
    }
    static ExprP make(Kind k, const std::string& n, std::vector<ExprP> a = {}) {
        ExprP e = std::make_shared<Expr>();
        e->kind = k;
        e->name = n;
        e->args = std::move(a);
        return e;
    }
    // Prints the tree back in rule syntax, for error messages and for the identity part of class
    // names. Each binary node gets its own parentheses, so the grouping the parser chose stays
    // visible: a + b == c comes back as ((a + b) == c).
    std::string str() const {
        switch (kind) {
        case IDENT: return name;
        case NUMBER: return std::to_string(value);
        case CALL: {
            std::string s = name + "(";
            for (size_t i = 0; i < args.size(); ++i) s += (i ? ", " : "") + args[i]->str();
            return s + ")";
        }
        case BINARY: return "(" + args[0]->str() + " " + name + " " + args[1]->str() + ")";
        case NOT: return "~" + args[0]->str();
        case ASSIGN: return name + "=" + args[0]->str();
        }
        return "";
    }
};

// Tokens. An underscore opens a group where an operand is expected and closes
// one after an operand; inside a name it belongs to the name (t_0, n_1).
struct Token {
    enum Kind { IDENT, NUMBER, OPEN, CLOSE, COMMA, NOT, OP, ASSIGN, END };
    Kind kind;
    std::string text;
    long value = 0;
};

// Cuts the text into tokens and ends the list with an END token, which lets the parser look at the
// current token without a bounds check. Only the space counts as blank; a tab or another character
// outside the language raises RuleError.
inline std::vector<Token> tokenize(const std::string& s) {
    std::vector<Token> out;
    // True when the last token completes an operand. Two characters are ambiguous without it: an
    // underscore closes a group after an operand and opens one elsewhere, and a minus before a
    // digit is subtraction after an operand and a sign elsewhere. So n - 1 gives three tokens,
    // while the -1 in bvadd(x, -1) is one number.
    auto operand_before = [&out]() {
        if (out.empty()) return false;
        Token::Kind k = out.back().kind;
        return k == Token::IDENT || k == Token::NUMBER || k == Token::CLOSE;
    };
    size_t i = 0;
    while (i < s.size()) {
        char c = s[i];
        if (c == ' ') {
            ++i;
        } else if (std::isalpha(static_cast<unsigned char>(c))) {
            // An underscore joins the name only when a letter or digit follows it. In t_0 it is
            // part of the name, but in "_x & y_ == z" the one after y is followed by a space, so
            // the name ends at y and the underscore becomes a closing token.
            size_t j = i + 1;
            while (j < s.size()) {
                unsigned char d = static_cast<unsigned char>(s[j]);
                if (std::isalnum(d)) {
                    ++j;
                } else if (d == '_' && j + 1 < s.size() && std::isalnum(static_cast<unsigned char>(s[j + 1]))) {
                    ++j;
                } else {
                    break;
                }
            }
            out.push_back({Token::IDENT, s.substr(i, j - i)});
            i = j;
        } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                   (c == '-' && !operand_before() && i + 1 < s.size() &&
                    std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
            size_t j = i + 1;
            while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
            Token t{Token::NUMBER, s.substr(i, j - i)};
            t.value = std::stol(t.text);
            out.push_back(t);
            i = j;
        } else if (c == '(') {
            out.push_back({Token::OPEN, "("});
            ++i;
        } else if (c == ')') {
            out.push_back({Token::CLOSE, ")"});
            ++i;
        } else if (c == '_') {
            out.push_back({operand_before() ? Token::CLOSE : Token::OPEN, "_"});
            ++i;
        } else if (c == ',') {
            out.push_back({Token::COMMA, ","});
            ++i;
        } else if (c == '~') {
            out.push_back({Token::NOT, "~"});
            ++i;
        } else if (s.compare(i, 2, "==") == 0 || s.compare(i, 2, "<=") == 0 || s.compare(i, 2, ">=") == 0) {
            // The two-character operators must be tried before the single characters below,
            // otherwise <= would split into < and =, and == would become two assignment tokens.
            out.push_back({Token::OP, s.substr(i, 2)});
            i += 2;
        } else if (c == '<' || c == '>' || c == '&' || c == '+' || c == '-' || c == '%') {
            out.push_back({Token::OP, std::string(1, c)});
            ++i;
        } else if (c == '=') {
            out.push_back({Token::ASSIGN, "="});
            ++i;
        } else {
            throw RuleError("unexpected character '" + std::string(1, c) + "' in: " + s);
        }
    }
    out.push_back({Token::END, ""});
    return out;
}

// Recursive-descent parser over the token list. Binary operators have no precedence and group from
// the left, so the writer of a rule sets any other grouping with parentheses or underscores. It is
// meant for one parse_all call per object, since the position is never reset.
class ExprParser {
public:
    explicit ExprParser(const std::string& s) : text_(s), toks_(tokenize(s)) {}

    // A whole expression; name=expr only where allow_assign.
    ExprP parse_all(bool allow_assign) {
        ExprP e;
        // Looking one token ahead stays in range, because a name is never the last token: END
        // follows it. Assignment is recognised only here, at the start of a text, so it cannot
        // occur inside a larger expression.
        if (allow_assign && peek().kind == Token::IDENT && toks_[pos_ + 1].kind == Token::ASSIGN) {
            std::string n = next().text;
            next();
            e = Expr::make(Expr::ASSIGN, n, {expr()});
        } else {
            e = expr();
        }
        // Without this test a text such as "x y" would be accepted as x and its rest silently
        // dropped.
        if (peek().kind != Token::END) fail("trailing input");
        return e;
    }

private:
    const Token& peek() const { return toks_[pos_]; }
    const Token& next() { return toks_[pos_++]; }
    [[noreturn]] void fail(const std::string& what) const {
        throw RuleError(what + " at token " + std::to_string(pos_) + " in: " + text_);
    }
    void expect(Token::Kind k, const char* what) {
        if (peek().kind != k) fail(std::string("expected ") + what);
        ++pos_;
    }
    // Folds operators strictly left to right. "i - j + 1" becomes ((i - j) + 1) as expected, but
    // "a == b + 1" becomes ((a == b) + 1), whose root is +. A comparison with a sum on its right
    // therefore has to be written a == (b + 1).
    ExprP expr() {
        ExprP left = primary();
        while (peek().kind == Token::OP) {
            std::string op = next().text;
            left = Expr::make(Expr::BINARY, op, {left, primary()});
        }
        return left;
    }
    // Reads one operand. The negation takes a single operand too, so ~x == 0 means (~x) == 0 and
    // negating the comparison needs ~(x == 0).
    ExprP primary() {
        // The reference stays valid through the recursive calls below, which matters because
        // t.text is read again after the arguments are parsed: the token vector is filled by the
        // constructor and does not grow afterwards.
        const Token& t = next();
        switch (t.kind) {
        case Token::NUMBER: return Expr::number(t.value);
        case Token::NOT: return Expr::make(Expr::NOT, "~", {primary()});
        case Token::OPEN: {
            ExprP e = expr();
            // Only the token kind is compared, so a group may be opened by an underscore and
            // closed by a parenthesis, or the other way round.
            expect(Token::CLOSE, "closing parenthesis");
            return e;
        }
        case Token::IDENT: {
            if (peek().kind != Token::OPEN || peek().text != "(") return Expr::ident(t.text);
            ++pos_;
            std::vector<ExprP> args;
            // An empty argument list parses as a call without arguments; whether that count suits
            // the operator is decided later by check_arity.
            if (peek().kind != Token::CLOSE) {
                args.push_back(expr());
                while (peek().kind == Token::COMMA) {
                    ++pos_;
                    args.push_back(expr());
                }
            }
            expect(Token::CLOSE, "closing parenthesis");
            return Expr::make(Expr::CALL, t.text, std::move(args));
        }
        default: fail("expected an operand");
        }
    }

    std::string text_;
    std::vector<Token> toks_;
    size_t pos_ = 0;
};

// ---------------------------------------------------------------------------
// Rule texts and class names
// ---------------------------------------------------------------------------

struct RuleText {
    std::string pattern;
    std::vector<std::string> conditions;
    std::string result;
};

// Splits "rewrite(P, C1, ..., Ck) >> R" into its parts, exactly as written.
inline RuleText split_rule_text(const std::string& text) {
    static const std::string head = "rewrite(";
    static const std::string arrow = ") >> ";
    if (text.compare(0, head.size(), head) != 0) throw RuleError("rule does not start with rewrite(: " + text);
    size_t a = text.find(arrow);
    // The arrow is searched together with the parenthesis that closes rewrite( and must occur
    // once, so the text before it is exactly the pattern and its conditions.
    if (a == std::string::npos || text.find(arrow, a + 1) != std::string::npos)
        throw RuleError("rule needs exactly one ') >> ': " + text);
    std::string inner = text.substr(head.size(), a - head.size());
    RuleText r;
    r.result = text.substr(a + arrow.size());
    // Splits at the commas outside all parentheses. For "bvadd(a, b), const(a)" the first comma
    // lies at depth 1 and is kept, the second at depth 0 ends the pattern, which leaves "bvadd(a,
    // b)" and "const(a)".
    std::vector<std::string> parts;
    int depth = 0;
    size_t start = 0;
    for (size_t i = 0; i < inner.size(); ++i) {
        char c = inner[i];
        if (c == '(') ++depth;
        if (c == ')') --depth;
        // Tested at each character and not only at the end, since "a), (b" would come back to
        // depth 0 and pass the final check.
        if (depth < 0) throw RuleError("unbalanced parentheses: " + text);
        if (c == ',' && depth == 0) {
            if (i + 1 >= inner.size() || inner[i + 1] != ' ') throw RuleError("expected ', ' in: " + text);
            parts.push_back(inner.substr(start, i - start));
            // The part after the comma starts behind the required space. When the comma and space
            // end the text, start equals its length, and substr then yields an empty string: that
            // is how a rule without conditions gets its empty second part.
            start = i + 2;
            ++i;
        }
    }
    if (depth != 0) throw RuleError("unbalanced parentheses: " + text);
    parts.push_back(inner.substr(start));
    if (parts.size() < 2) throw RuleError("rule needs a pattern followed by ', ': " + text);
    r.pattern = parts[0];
    // "P, " has no condition: the single empty part after the pattern.
    if (!(parts.size() == 2 && parts[1].empty())) {
        for (size_t i = 1; i < parts.size(); ++i) {
            if (parts[i].empty()) throw RuleError("empty condition in: " + text);
            r.conditions.push_back(parts[i]);
        }
    }
    if (r.pattern.empty() || r.result.empty()) throw RuleError("empty pattern or result: " + text);
    return r;
}

// Goes on searching behind the inserted text, so a replacement that contains the searched string
// is not replaced again. The searched string must not be empty: an empty one is found at every
// position and the loop would not end.
inline void replace_all(std::string& s, const std::string& from, const std::string& to) {
    for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) s.replace(p, from.size(), to);
}

// The name part of a pattern or result.
inline std::string mangle_part(std::string s) {
    // The order of the replacements matters. The forms with spaces come first, because the final
    // loop turns each remaining space into an underscore. "bvadd(a, -1) == 0" becomes bvadd(a,
    // -1)_EQ_0, then bvadd(a, ALL1)_EQ_0, then bvadd(a_ALL1)_EQ_0 and at last bvadd_a_ALL1__EQ_0.
    replace_all(s, " == ", "_EQ_");
    replace_all(s, " & ", "_AND_");
    replace_all(s, "-1", "ALL1");
    replace_all(s, "~", "NOT");
    replace_all(s, "true", "TRUE");
    replace_all(s, "false", "FALSE");
    replace_all(s, ", ", "_");
    for (char& c : s)
        if (c == ' ' || c == '(' || c == ')') c = '_';
    return s;
}

// Builds the class name from the rule text alone, so attribute lines have no influence on it.
// Among the conditions only identity contributes words; another one leaves just its separator.
// "rewrite(bvand(x, y), const(y), identity(x, y)) >> x" gives
// GeneratedRewriteRule_bvand_x_y__WITH__x_ID_y_TO_x, where the doubled underscore after WITH stems
// from const(y).
inline std::string class_name(const std::string& text) {
    RuleText r = split_rule_text(text);
    std::string conds;
    for (size_t i = 0; i < r.conditions.size(); ++i) {
        if (i) conds += "_";
        const std::string& c = r.conditions[i];
        if (c.compare(0, 9, "identity(") == 0) {
            ExprP e = ExprParser(c).parse_all(false);
            if (e->args.size() != 2) throw RuleError("identity takes two terms: " + c);
            conds += e->args[0]->str() + "_ID_" + e->args[1]->str();
        }
    }
    return "GeneratedRewriteRule_" + mangle_part(r.pattern) + "_WITH_" + conds + "_TO_" + mangle_part(r.result);
}

// ---------------------------------------------------------------------------
// Operators
// ---------------------------------------------------------------------------

struct OpInfo {
    const char* word;
    int params;        // leading machine-integer parameters
    int operands;      // term operands
    const char* tag;   // SymbolTag enumerator
    const char* test;  // family test of the term manager
    const char* make;  // builder of the term manager
    // How the width of an application follows from its operands. static_width computes with it,
    // and operand_widths uses it to decide which operands can lend a width to a literal.
    enum WidthRule { SAME, BOOL, EXTRACT, CONCAT, EXTEND, SAME_AS_2ND } width;
};

// Looks the word up by linear search and returns null for an unknown one. The table is static, so
// the pointer remains valid for the whole run. A new operator needs a row here, and its test and
// builder must take their arguments in the order the generator writes them.
inline const OpInfo* find_op(const std::string& word) {
    static const OpInfo ops[] = {
        {"bvneg", 0, 1, "BV_NEG", "is_bv_neg", "make_bv_neg", OpInfo::SAME},
        {"bvnot", 0, 1, "BV_NOT", "is_bv_not", "make_bv_not", OpInfo::SAME},
        {"bvadd", 0, 2, "BV_ADD", "is_bv_add", "make_bv_add", OpInfo::SAME},
        {"bvsub", 0, 2, "BV_SUB", "is_bv_sub", "make_bv_sub", OpInfo::SAME},
        {"bvmul", 0, 2, "BV_MUL", "is_bv_mul", "make_bv_mul", OpInfo::SAME},
        {"bvudiv", 0, 2, "BV_UDIV", "is_bv_udiv", "make_bv_udiv", OpInfo::SAME},
        {"bvsdiv", 0, 2, "BV_SDIV", "is_bv_sdiv", "make_bv_sdiv", OpInfo::SAME},
        {"bvurem", 0, 2, "BV_UREM", "is_bv_urem", "make_bv_urem", OpInfo::SAME},
        {"bvsrem", 0, 2, "BV_SREM", "is_bv_srem", "make_bv_srem", OpInfo::SAME},
        {"bvlshl", 0, 2, "BV_LSHL", "is_bv_lshl", "make_bv_lshl", OpInfo::SAME},
        {"bvlshr", 0, 2, "BV_LSHR", "is_bv_lshr", "make_bv_lshr", OpInfo::SAME},
        {"bvashr", 0, 2, "BV_ASHR", "is_bv_ashr", "make_bv_ashr", OpInfo::SAME},
        {"bvand", 0, 2, "BV_AND", "is_bv_and", "make_bv_and", OpInfo::SAME},
        {"bvor", 0, 2, "BV_OR", "is_bv_or", "make_bv_or", OpInfo::SAME},
        {"bvxor", 0, 2, "BV_XOR", "is_bv_xor", "make_bv_xor", OpInfo::SAME},
        {"bvult", 0, 2, "BV_ULT", "is_bv_ult", "make_bv_ult", OpInfo::BOOL},
        {"bvule", 0, 2, "BV_ULE", "is_bv_ule", "make_bv_ule", OpInfo::BOOL},
        {"bvslt", 0, 2, "BV_SLT", "is_bv_slt", "make_bv_slt", OpInfo::BOOL},
        {"bvsle", 0, 2, "BV_SLE", "is_bv_sle", "make_bv_sle", OpInfo::BOOL},
        {"concat", 0, 2, "BV_CONCAT", "is_bv_concat", "make_bv_concat", OpInfo::CONCAT},
        {"extract", 2, 1, "BV_EXTRACT", "is_bv_extract", "make_bv_extract", OpInfo::EXTRACT},
        {"zext", 1, 1, "BV_ZEXT", "is_bv_zero_extend", "make_bv_zero_extend", OpInfo::EXTEND},
        {"sext", 1, 1, "BV_SEXT", "is_bv_sign_extend", "make_bv_sign_extend", OpInfo::EXTEND},
        {"bvrol", 1, 1, "BV_ROL", "is_bv_rotate_left", "make_bv_rotate_left", OpInfo::SAME},
        {"bvror", 1, 1, "BV_ROR", "is_bv_rotate_right", "make_bv_rotate_right", OpInfo::SAME},
        {"ite", 0, 3, "ITE", "is_term_ite", "make_term_ite", OpInfo::SAME_AS_2ND},
    };
    for (const OpInfo& o : ops)
        if (word == o.word) return &o;
    return nullptr;
}

// ---------------------------------------------------------------------------
// A rule: its text, attributes from the rule file, and its analysis
// ---------------------------------------------------------------------------

struct Rule {
    int seq = 0;
    std::string text;
    std::string set;                  // "standard" or "preprocessing"
    bool gated = false;               // reads theory.bv.div_by_zero_mode
    bool macos_only = false;
    std::vector<std::string> extra;   // conditions not shown in the text
    std::string built_result;         // result built instead of the text's, if not empty

    std::string name() const { return class_name(text); }
};

// The literals a result may contain. Patterns and value tests accept fewer: 0, 1 and -1, but not
// 2.
inline bool is_literal_value(long v) { return v == 0 || v == 1 || v == -1 || v == 2; }

// Reads rule files: one rule text per line, '#' comments, and attribute
// lines before a rule: "%gated div_by_zero_mode", "%macos_only",
// "%require <condition>", "%result <result>".
inline std::vector<Rule> parse_rule_file(const std::string& content, const std::string& set, int first_seq) {
    std::vector<Rule> rules;
    Rule pending;
    bool has_pending = false;
    std::istringstream in(content);
    std::string line;
    int lineno = 0;
    while (std::getline(in, line)) {
        ++lineno;
        // std::getline leaves the carriage return of a file with Windows line ends; without this
        // step it would become part of the rule text and spoil the exact comparison of attribute
        // lines.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        auto where = [&]() { return " (line " + std::to_string(lineno) + ")"; };
        if (line[0] == '%') {
            has_pending = true;
            if (line == "%gated div_by_zero_mode") {
                pending.gated = true;
            } else if (line == "%macos_only") {
                pending.macos_only = true;
            } else if (line.compare(0, 9, "%require ") == 0) {
                pending.extra.push_back(line.substr(9));
            } else if (line.compare(0, 8, "%result ") == 0) {
                pending.built_result = line.substr(8);
            } else {
                throw RuleError("unknown attribute: " + line + where());
            }
            continue;
        }
        Rule r = has_pending ? pending : Rule();
        r.text = line;
        r.set = set;
        r.seq = first_seq + static_cast<int>(rules.size());
        // Only the split into parts is verified at this point, and its result is dropped. Errors
        // inside an expression, such as an unknown operator, show up when the name or the matcher
        // is generated.
        split_rule_text(r.text);  // validates the shape
        rules.push_back(r);
        pending = Rule();
        has_pending = false;
    }
    // Attributes left over at the end would otherwise be lost without notice, for instance when
    // the rule below them was commented out.
    if (has_pending) throw RuleError("attributes without a rule at the end of the " + set + " rules");
    return rules;
}

// ---------------------------------------------------------------------------
// Code generation
// ---------------------------------------------------------------------------
//
// The generated matcher of a rule is a function template over the term
// manager type M. It uses the manager's family tests and builders by their
// names, the terms' get_symbol/get_child/get_id, and RuleSupport<M> for
// numerals, widths and values (see simplify/rewrite_rule_support.h).

class CodeGen {
public:
    explicit CodeGen(const Rule& rule) : rule_(rule) {}

    // Root applicant (SymbolTag enumerator).
    std::string applicant() {
        ExprP p = ExprParser(split_rule_text(rule_.text).pattern).parse_all(false);
        if (p->kind == Expr::BINARY && p->name == "==") return "EQ";
        if (p->kind != Expr::CALL) throw RuleError("pattern root is not an operator: " + rule_.text);
        const OpInfo* op = find_op(p->name);
        if (!op) throw RuleError("unknown operator " + p->name + " in: " + rule_.text);
        return op->tag;
    }

    // The body of the matcher function: statements that return false on a
    // mismatch and, when everything holds, build the result into *out.
    std::string body(bool linux_order) {
        // A generator may produce several bodies, so each run starts from nothing. A width
        // remembered from the previous run would name a local that the new text never declares.
        // root_is_bool_ needs no reset, since match_root sets it on each path that returns.
        out_.str("");
        vars_.clear();
        params_.clear();
        bindings_.clear();
        widths_.clear();
        values_.clear();
        counter_ = 0;
        linux_order_ = linux_order;

        RuleText rt = split_rule_text(rule_.text);
        ExprP pat = ExprParser(rt.pattern).parse_all(false);
        line("const T* n0 = t;");
        match_root(pat);
        // The conditions from the text come first and the extra ones follow, so an extra condition
        // may use a name that a condition of the text bound. The reverse fails with an unknown
        // name.
        std::vector<std::string> conds = rt.conditions;
        for (const std::string& c : rule_.extra) conds.push_back(c);
        for (const std::string& c : conds) condition(ExprParser(c).parse_all(true));
        // A result given by attribute replaces the one in the text for building only; the class
        // name still shows the text's.
        ExprP res = ExprParser(rule_.built_result.empty() ? rt.result : rule_.built_result).parse_all(false);
        // A Boolean root has no bit width to offer, so a literal in its result must get one from a
        // neighbouring operand.
        std::string expected = root_is_bool_ ? "" : kRootWidth;
        prefetch(res, expected);  // every test before anything is built
        std::string r = build(res, expected);
        line("*out = " + r + ";");
        line("return true;");
        return mark_unused(out_.str());
    }

private:
    void line(const std::string& s) { out_ << "    " << s << "\n"; }

    static bool word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

    // Locals that a rule binds but never reads get a (void) use.
    static std::string mark_unused(const std::string& code) {
        std::istringstream in(code);
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        std::string out;
        // These prefixes must match what line() writes, including the four spaces. A declaration
        // in another form is not recognised and gets no (void) use.
        static const char* decls[] = {"    const T* ", "    unsigned long ", "    const unsigned long ",
                                      "    typename S::Value "};
        for (const std::string& l : lines) {
            out += l + "\n";
            std::string name;
            for (const char* d : decls) {
                std::string p = d;
                if (l.compare(0, p.size(), p) != 0) continue;
                size_t e = p.size();
                while (e < l.size() && word_char(l[e])) ++e;
                name = l.substr(p.size(), e - p.size());
            }
            if (name.empty()) continue;
            int uses = 0;
            // Counts whole words over the entire body, the declaration included, so a count of one
            // means never read. The checks on both neighbours keep n1 from being found inside n10
            // or w_n1.
            for (size_t p = code.find(name); p != std::string::npos; p = code.find(name, p + 1)) {
                bool left = p == 0 || !word_char(code[p - 1]);
                bool right = p + name.size() >= code.size() || !word_char(code[p + name.size()]);
                if (left && right) ++uses;
            }
            if (uses == 1) out += "    (void)" + name + ";\n";
        }
        return out;
    }
    // Matched nodes and built results share one counter, so no number is used twice within a body.
    // It is raised before use, which leaves n0 to the root.
    std::string fresh(const char* prefix) { return prefix + std::to_string(++counter_); }
    [[noreturn]] void fail(const std::string& what) const { throw RuleError(what + " in rule: " + rule_.text); }

    // -- pattern -----------------------------------------------------------

    void match_root(const ExprP& p) {
        if (p->kind == Expr::BINARY && p->name == "==") {
            root_is_bool_ = true;
            match_children("n0", p->args);
            return;
        }
        if (p->kind != Expr::CALL) fail("pattern root is not an operator");
        const OpInfo* op = find_op(p->name);
        if (!op) fail("unknown operator " + p->name);
        root_is_bool_ = op->width == OpInfo::BOOL;
        check_arity(p, op);
        read_params("n0", p, op);
        match_children("n0", std::vector<ExprP>(p->args.begin() + op->params, p->args.end()));
    }

    void check_arity(const ExprP& p, const OpInfo* op) {
        if (static_cast<int>(p->args.size()) != op->params + op->operands)
            fail("wrong number of arguments of " + p->name);
    }

    // Declares a local for each parameter and emits the operator test that fills them. For
    // extract(i, j, x) at n1 it writes p_i and p_j, both set to 0, and then if
    // (!m->is_bv_extract(n1->get_symbol(), &p_i, &p_j, nullptr)) return false. A number in a
    // parameter place is refused; the rule has to bind a name and compare it in a condition.
    void read_params(const std::string& node, const ExprP& p, const OpInfo* op) {
        if (op->params == 0) return;
        std::string outs;
        for (int i = 0; i < op->params; ++i) {
            const ExprP& a = p->args[i];
            if (a->kind != Expr::IDENT) fail("operator parameter must be a name");
            if (params_.count(a->name) || vars_.count(a->name)) fail("name bound twice: " + a->name);
            std::string v = "p_" + a->name;
            params_[a->name] = v;
            line("unsigned long " + v + " = 0;");
            outs += ", &" + v;
        }
        outs += ", nullptr";  // the operand width is not needed
        line("if (!m->" + std::string(op->test) + "(" + node + "->get_symbol()" + outs + ")) return false;");
    }

    // Walks depth first, finishing one child before fetching the next. For bvadd(bvneg(x), y) the
    // locals are n1 for the bvneg term, n2 for x and n3 for y. A child of an inner node is fetched
    // only after that node's operator test, so get_child is not called on a term of another shape.
    void match_children(const std::string& node, const std::vector<ExprP>& kids) {
        for (size_t i = 0; i < kids.size(); ++i) {
            std::string c = fresh("n");
            line("const T* " + c + " = " + node + "->get_child(" + std::to_string(i) + ");");
            match(c, kids[i]);
        }
    }

    void match(const std::string& node, const ExprP& p) {
        switch (p->kind) {
        case Expr::IDENT:
            // A name may occur once in a pattern. Repeating it does not mean that the two subterms
            // are equal; a rule says that with two names and an identity condition.
            if (vars_.count(p->name) || params_.count(p->name)) fail("name bound twice: " + p->name);
            vars_[p->name] = node;
            return;
        case Expr::NUMBER:
            if (p->value != 0 && p->value != 1 && p->value != -1) fail("pattern literal must be 0, 1 or -1");
            line("if (!S::has_value(m, " + node + ", " + std::to_string(p->value) + ")) return false;");
            return;
        case Expr::CALL: {
            const OpInfo* op = find_op(p->name);
            if (!op) fail("unknown operator " + p->name);
            check_arity(p, op);
            if (op->params == 0) {
                // concat reports two widths, the other families one (or the ite type)
                std::string outs = op->width == OpInfo::CONCAT ? "nullptr, nullptr" : "nullptr";
                line("if (!m->" + std::string(op->test) + "(" + node + "->get_symbol(), " + outs + ")) return false;");
            } else {
                read_params(node, p, op);
            }
            match_children(node, std::vector<ExprP>(p->args.begin() + op->params, p->args.end()));
            return;
        }
        default: fail("unexpected pattern element " + p->str());
        }
    }

    // -- names, widths and values -------------------------------------------

    std::string term_of(const std::string& name) {
        auto it = vars_.find(name);
        if (it == vars_.end()) fail("unknown term variable " + name);
        return it->second;
    }
    bool is_term(const ExprP& e) const { return e->kind == Expr::IDENT && vars_.count(e->name); }

    // Width of a bound term (fetched once; a non-bit-vector sort stops the rule).
    std::string width_of_term(const std::string& node) {
        auto it = widths_.find(node);
        if (it != widths_.end()) return it->second;
        std::string w = "w_" + node;
        line("unsigned long " + w + " = 0;");
        line("if (!S::width(m, " + node + ", &" + w + ")) return false;");
        widths_[node] = w;
        return w;
    }

    // The numeral value of a bound term (the rule stops when it is no numeral).
    std::string value_of_term(const std::string& node) {
        auto it = values_.find(node);
        if (it != values_.end()) return it->second;
        std::string v = "v_" + node;
        line("typename S::Value " + v + ";");
        line("if (!S::numeral(m, " + node + ", &" + v + ")) return false;");
        values_[node] = v;
        return v;
    }

    // An unsigned machine-integer expression.
    std::string int_expr(const ExprP& e) {
        switch (e->kind) {
        case Expr::NUMBER:
            if (e->value < 0) fail("negative machine integer");
            return std::to_string(e->value) + "UL";
        case Expr::IDENT: {
            auto p = params_.find(e->name);
            if (p != params_.end()) return p->second;
            auto b = bindings_.find(e->name);
            if (b != bindings_.end()) return b->second;
            // Tried last, so a parameter or an assigned name of this form wins over the reading as
            // zero.
            if (is_zero_index(e->name)) return "0UL";
            fail("unknown machine integer " + e->name);
        }
        case Expr::CALL:
            if (e->name == "size" && e->args.size() == 1 && is_term(e->args[0]))
                return width_of_term(term_of(e->args[0]->name));
            fail("unexpected call in a machine-integer expression: " + e->str());
        case Expr::BINARY:
            if (e->name == "+" || e->name == "-")
                return "(" + int_expr(e->args[0]) + " " + e->name + " " + int_expr(e->args[1]) + ")";
            if (e->name == "%") {
                // A width is never 0; the guard keeps a malformed operand from dividing by it.
                std::string a = int_expr(e->args[0]), b = int_expr(e->args[1]);
                return "(" + b + " == 0UL ? " + a + " : " + a + " % " + b + ")";
            }
            fail("unexpected operator in a machine-integer expression: " + e->str());
        default: fail("unexpected machine-integer expression: " + e->str());
        }
    }
    // Accepts n_ followed by one digit when no parameter has that name. n_10 is four characters
    // long and stays an unknown name.
    bool is_zero_index(const std::string& n) const {
        return n.size() == 3 && n[0] == 'n' && n[1] == '_' && std::isdigit(static_cast<unsigned char>(n[2])) &&
               !params_.count(n);
    }

    // -- conditions ----------------------------------------------------------

    static std::string flip(const std::string& op) {
        if (op == "<") return ">";
        if (op == ">") return "<";
        if (op == "<=") return ">=";
        if (op == ">=") return "<=";
        return op;
    }

    // Emits the tests of one condition, each returning false when it does not hold. Conditions run
    // in the order written, and an assignment or pow2 makes a name available only to those after
    // it.
    void condition(const ExprP& c) {
        if (c->kind == Expr::ASSIGN) {
            if (bindings_.count(c->name) || params_.count(c->name) || vars_.count(c->name))
                fail("name bound twice: " + c->name);
            std::string v = "b_" + c->name;
            // The right side is translated before the name is registered, so an assignment cannot
            // refer to itself.
            line("const unsigned long " + v + " = " + int_expr(c->args[0]) + ";");
            bindings_[c->name] = v;
            return;
        }
        if (c->kind == Expr::NOT) {
            const ExprP& a = c->args[0];
            if (a->kind == Expr::CALL && a->name == "const" && a->args.size() == 1 && is_term(a->args[0])) {
                line("if (S::is_numeral(m, " + term_of(a->args[0]->name) + ")) return false;");
                return;
            }
            if (a->kind == Expr::BINARY && a->name == "==" && is_term(a->args[0]) &&
                a->args[1]->kind == Expr::NUMBER && a->args[1]->value == 0) {
                // Fetching the value already stops the rule for a term that is no numeral. The
                // condition ~(x == 0) therefore means a numeral other than zero, and not merely a
                // term that is not the numeral zero.
                std::string v = value_of_term(term_of(a->args[0]->name));
                line("if (S::cmp_uint(" + v + ", 0UL) == 0) return false;");
                return;
            }
            if (a->kind == Expr::CALL && a->args.size() == 1 && is_term(a->args[0])) {
                // ~op(x): x is not an application of op.
                const OpInfo* op = find_op(a->name);
                if (!op) fail("unknown operator " + a->name);
                // The test must receive one null pointer per output: each parameter plus one more,
                // or two for concat. That makes three for extract, two for concat and one for
                // bvadd, the same counts the pattern tests use.
                int outs = op->params + (op->width == OpInfo::CONCAT ? 2 : 1);
                std::string nulls;
                for (int i = 0; i < outs; ++i) nulls += ", nullptr";
                line("if (m->" + std::string(op->test) + "(" + term_of(a->args[0]->name) + "->get_symbol()" + nulls +
                     ")) return false;");
                return;
            }
            fail("unsupported negated condition " + c->str());
        }
        if (c->kind == Expr::CALL) {
            const std::string& f = c->name;
            if (f == "const" && c->args.size() == 1 && is_term(c->args[0])) {
                line("if (!S::is_numeral(m, " + term_of(c->args[0]->name) + ")) return false;");
                return;
            }
            if ((f == "identity" || f == "prec") && c->args.size() == 2 && is_term(c->args[0]) && is_term(c->args[1])) {
                // identity compares pointers, so it holds only for the very same term object. prec
                // demands a strictly smaller id, hence it is false for a term against itself, and
                // a rule that swaps two operands under prec(a, b) does not match again on the
                // swapped pair.
                std::string a = term_of(c->args[0]->name), b = term_of(c->args[1]->name);
                if (f == "identity") line("if (" + a + " != " + b + ") return false;");
                else line("if (!(" + a + "->get_id() < " + b + "->get_id())) return false;");
                return;
            }
            if (f == "varvalue" && c->args.size() == 2 && is_term(c->args[0]) && c->args[1]->kind == Expr::NUMBER) {
                value_test(term_of(c->args[0]->name), c->args[1]->value);
                return;
            }
            if (f == "pow2" && c->args.size() == 2 && is_term(c->args[0]) && c->args[1]->kind == Expr::IDENT) {
                const std::string& n = c->args[1]->name;
                if (bindings_.count(n) || params_.count(n) || vars_.count(n)) fail("name bound twice: " + n);
                std::string v = value_of_term(term_of(c->args[0]->name));
                std::string b = "b_" + n;
                line("unsigned long " + b + " = 0;");
                line("if (!S::is_pow2(" + v + ", &" + b + ")) return false;");
                // The name becomes a machine integer that later conditions can use. In a result it
                // stands for a numeral, which build makes at the width its place requires.
                bindings_[n] = b;
                return;
            }
            if (f == "fits" && c->args.size() == 2) {
                const ExprP& sum = c->args[1];
                if (sum->kind != Expr::BINARY || sum->name != "+" || !is_term(sum->args[0]) || !is_term(sum->args[1]))
                    fail("fits needs a sum of two numerals");
                std::string w = int_expr(c->args[0]);
                std::string a = value_of_term(term_of(sum->args[0]->name));
                std::string b = value_of_term(term_of(sum->args[1]->name));
                line("if (!S::sum_fits(" + a + ", " + b + ", " + w + ")) return false;");
                return;
            }
            fail("unsupported condition " + c->str());
        }
        if (c->kind == Expr::BINARY) {
            const ExprP& l = c->args[0];
            const ExprP& r = c->args[1];
            const std::string& op = c->name;
            static const std::set<std::string> cmps = {"==", "<", ">", "<=", ">="};
            // A right side such as b + 1 without parentheses ends up here as well, because the
            // parser then makes + the root of the condition.
            if (!cmps.count(op)) fail("unsupported comparison " + op);
            // A literal restated: already tested by the pattern.
            if (l->kind == Expr::NUMBER && r->kind == Expr::NUMBER) {
                if (op != "==" || l->value != r->value) fail("constant condition " + c->str());
                return;
            }
            bool lt = is_term(l), rt = is_term(r);
            if (lt && rt) {
                std::string a = value_of_term(term_of(l->name)), b = value_of_term(term_of(r->name));
                line("if (!(S::cmp(" + a + ", " + b + ") " + op + " 0)) return false;");
                return;
            }
            if (lt || rt) {
                const ExprP& t = lt ? l : r;
                const ExprP& k = lt ? r : l;
                // The generated comparison puts the term first, so the operator is turned when the
                // rule has it on the right. For 3 < x with x at n1 the line is if
                // (!(S::cmp_uint(v_n1, 3UL) > 0)) return false.
                std::string o = lt ? op : flip(op);
                // Equality with a literal goes through the value test, which accepts -1; int_expr
                // refuses negative numbers. In exchange only 0, 1 and -1 are possible here, and
                // another literal is an error during generation.
                if (op == "==" && k->kind == Expr::NUMBER) {
                    value_test(term_of(t->name), k->value);
                    return;
                }
                std::string v = value_of_term(term_of(t->name));
                line("if (!(S::cmp_uint(" + v + ", " + int_expr(k) + ") " + o + " 0)) return false;");
                return;
            }
            line("if (!(" + int_expr(l) + " " + op + " " + int_expr(r) + ")) return false;");
            return;
        }
        fail("unsupported condition " + c->str());
    }

    void value_test(const std::string& node, long k) {
        if (k != 0 && k != 1 && k != -1) fail("value test against " + std::to_string(k));
        line("if (!S::has_value(m, " + node + ", " + std::to_string(k) + ")) return false;");
    }

    // -- result ---------------------------------------------------------------

    static constexpr const char* kRootWidth = "@root";

    // Turns a required width into a C++ expression. An empty one means that no neighbour and no
    // enclosing term supplied a width, which is an error in the rule and not a mismatch at run
    // time.
    std::string resolve(const std::string& w) {
        if (w.empty()) fail("a literal or numeral of the result has no width");
        return w == kRootWidth ? width_of_term("n0") : w;
    }

    // Fetches every width the result needs, so that a failing width test
    // stops the rule before it builds anything.
    void prefetch(const ExprP& e, const std::string& expected) {
        switch (e->kind) {
        case Expr::IDENT:
            if (bindings_.count(e->name)) resolve(expected);
            return;
        case Expr::NUMBER: resolve(expected); return;
        case Expr::NOT: prefetch(e->args[0], ""); return;
        case Expr::BINARY: {
            std::vector<std::string> ws = operand_widths(e, nullptr, expected);
            for (size_t i = 0; i < e->args.size(); ++i) prefetch(e->args[i], ws[i]);
            return;
        }
        case Expr::CALL: {
            const OpInfo* op = find_op(e->name);
            if (!op) fail("unknown operator in result: " + e->name);
            check_arity(e, op);
            // Called for its side effect: a size(x) inside a parameter emits its width test now,
            // and the returned text is dropped.
            for (int i = 0; i < op->params; ++i) int_expr(e->args[i]);
            std::vector<std::string> ws = operand_widths(e, op, expected);
            for (size_t i = op->params; i < e->args.size(); ++i) prefetch(e->args[i], ws[i]);
            return;
        }
        default: fail("unexpected result element " + e->str());
        }
    }

    // Static width of a result expression, or "" when it has none of its own
    // (literals, numerals of bindings, Boolean terms).
    std::string static_width(const ExprP& e) {
        switch (e->kind) {
        case Expr::IDENT:
            if (vars_.count(e->name)) return width_of_term(term_of(e->name));
            return "";
        case Expr::CALL: {
            const OpInfo* op = find_op(e->name);
            if (!op) return "";
            switch (op->width) {
            case OpInfo::BOOL: return "";
            case OpInfo::SAME:
                for (size_t i = op->params; i < e->args.size(); ++i) {
                    std::string w = static_width(e->args[i]);
                    if (!w.empty()) return w;
                }
                return "";
            case OpInfo::SAME_AS_2ND: {
                std::string w = static_width(e->args[1]);
                return w.empty() ? static_width(e->args[2]) : w;
            }
            case OpInfo::EXTRACT:
                return "(" + int_expr(e->args[0]) + " - " + int_expr(e->args[1]) + " + 1UL)";
            case OpInfo::CONCAT: {
                std::string a = static_width(e->args[0]), b = static_width(e->args[1]);
                return a.empty() || b.empty() ? "" : "(" + a + " + " + b + ")";
            }
            case OpInfo::EXTEND: {
                std::string a = static_width(e->args[1]);
                return a.empty() ? "" : "(" + int_expr(e->args[0]) + " + " + a + ")";
            }
            }
            return "";
        }
        default: return "";
        }
    }

    // Operand widths of a builder call: what a literal operand takes.
    std::vector<std::string> operand_widths(const ExprP& e, const OpInfo* op, const std::string& expected) {
        std::vector<std::string> ws(e->args.size());
        bool needed = false;
        for (const ExprP& a : e->args)
            needed = needed || a->kind == Expr::NUMBER || (a->kind == Expr::IDENT && bindings_.count(a->name));
        // Stops before any width is requested when no direct operand is a literal or an assigned
        // name. Otherwise an if-then-else over another sort would fail a width test it does not
        // need. As a consequence nothing is passed down either: in bvadd(x, bvneg(1)) the inner 1
        // finds no width and generation fails.
        if (!needed) return ws;
        if (op && (op->width == OpInfo::SAME || op->width == OpInfo::BOOL)) {
            std::string w;
            for (size_t i = op->params; i < e->args.size() && w.empty(); ++i) w = static_width(e->args[i]);
            // Only a same-width operator may fall back on the width of its result. A comparison
            // yields a Boolean, so that width would say nothing about its operands, and bvult(0,
            // 1) is refused for want of one.
            if (w.empty() && op->width == OpInfo::SAME) w = expected;
            for (size_t i = op->params; i < e->args.size(); ++i) ws[i] = w;
        } else if (op && op->width == OpInfo::SAME_AS_2ND) {
            std::string w = static_width(e->args[1]);
            if (w.empty()) w = static_width(e->args[2]);
            if (w.empty()) w = expected;
            // The condition in place 0 gets no width. In ite(c, 1, 0) neither branch has one of
            // its own, so both take the width expected of the whole term.
            ws[1] = ws[2] = w;
        } else if (!op && e->kind == Expr::BINARY && e->name == "==") {
            std::string w = static_width(e->args[0]);
            if (w.empty()) w = static_width(e->args[1]);
            ws[0] = ws[1] = w;
        }
        return ws;
    }

    // Emits the statements that build e and returns the C++ expression of
    // the built term. The operands of one call are built first to last, or
    // last to first in the Linux build's order.
    std::string build(const ExprP& e, const std::string& expected) {
        switch (e->kind) {
        case Expr::IDENT: {
            if (e->name == "true") return "S::true_term(m)";
            if (e->name == "false") return "S::false_term(m)";
            if (vars_.count(e->name)) return term_of(e->name);
            if (bindings_.count(e->name)) {
                std::string w = resolve(expected);
                std::string r = fresh("r");
                line("const T* " + r + " = S::uint_numeral(m, " + bindings_[e->name] + ", " + w + ");");
                return r;
            }
            fail("unknown name in result: " + e->name);
        }
        case Expr::NUMBER: {
            if (!is_literal_value(e->value)) fail("result literal must be 0, 1, 2 or -1");
            std::string w = resolve(expected);
            std::string r = fresh("r");
            line("const T* " + r + " = S::literal(m, " + std::to_string(e->value) + "L, " + w + ");");
            return r;
        }
        case Expr::NOT: {
            std::string a = build(e->args[0], "");
            std::string r = fresh("r");
            line("const T* " + r + " = m->make_not(" + a + ");");
            return r;
        }
        case Expr::BINARY: {
            if (e->name != "==" && e->name != "&") fail("unsupported operator in result: " + e->name);
            std::vector<std::string> ws = operand_widths(e, nullptr, expected);
            std::vector<std::string> a = build_operands(e->args, ws, 0, false);
            std::string r = fresh("r");
            line("const T* " + r + " = m->" + (e->name == "==" ? "make_equal" : "make_and") + "(" + a[0] + ", " +
                 a[1] + ");");
            return r;
        }
        case Expr::CALL: {
            const OpInfo* op = find_op(e->name);
            if (!op) fail("unknown operator in result: " + e->name);
            check_arity(e, op);
            std::vector<std::string> ws = operand_widths(e, op, expected);
            // The operands are built first and the parameters are printed afterwards; parameters
            // are plain integer expressions and create no terms, so the build order does not
            // concern them.
            std::vector<std::string> a = build_operands(e->args, ws, op->params, op->width == OpInfo::SAME_AS_2ND);
            std::string args;
            for (int i = 0; i < op->params; ++i) args += int_expr(e->args[i]) + ", ";
            for (size_t i = op->params; i < e->args.size(); ++i)
                args += a[i] + (i + 1 < e->args.size() ? ", " : "");
            std::string r = fresh("r");
            line("const T* " + r + " = m->" + std::string(op->make) + "(" + args + ");");
            return r;
        }
        default: fail("unexpected result element " + e->str());
        }
    }

    // Fills the slots from first on and leaves the parameter slots empty. Reversal changes only
    // the order in which statements are emitted: for bvadd(bvneg(x), bvnot(y)) the reversed order
    // creates the bvnot term first, yet the final call still receives the bvneg term as its first
    // argument. Rules outside the standard set are built forward in both builds.
    std::vector<std::string> build_operands(const std::vector<ExprP>& args, const std::vector<std::string>& ws,
                                            size_t first, bool then_first) {
        std::vector<std::string> out(args.size());
        // The if-then-else of a lifting rule builds its then-branch first in both builds.
        bool reverse = linux_order_ && !then_first && rule_.set == "standard";
        if (!reverse) {
            for (size_t i = first; i < args.size(); ++i) out[i] = build(args[i], ws[i]);
        } else {
            // The decrement sits inside the test because the index is unsigned: counting down with
            // i >= first would never end for first equal to 0.
            for (size_t i = args.size(); i-- > first;) out[i] = build(args[i], ws[i]);
        }
        return out;
    }

    const Rule& rule_;
    std::ostringstream out_;
    // The first three map names of the rule to locals: terms to n locals, parameters to p_ and
    // assigned values to b_. A name lives in at most one of them, which the "bound twice" checks
    // enforce. The last two map a node's local to its fetched width (w_) and numeral value (v_),
    // so that each is tested once.
    std::map<std::string, std::string> vars_, params_, bindings_, widths_, values_;
    int counter_ = 0;
    bool linux_order_ = false;
    bool root_is_bool_ = false;
};

// Makes a C++ string literal by escaping quotes and backslashes. Line breaks are copied as they
// are, so the input has to be a single line, as rule texts are.
inline std::string cpp_string(const std::string& s) {
    std::string r = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') r += '\\';
        r += c;
    }
    return r + "\"";
}

// The matcher function template of one rule.
inline std::string matcher_function(const Rule& r) {
    CodeGen g(r);
    std::string mac = g.body(false);
    std::string lin = g.body(true);
    std::ostringstream o;
    o << "// " << r.text << "\n";
    o << "template <class M>\n";
    o << "bool apply_rule_" << r.seq
      << "(M* m, const typename RuleSupport<M>::Term* t, const typename RuleSupport<M>::Term** out) {\n";
    o << "    using S = RuleSupport<M>;\n    using T = typename S::Term;\n    (void)m;\n";
    if (mac == lin) {
        o << mac;
    } else {
        o << "#if BRON_LINUX_BUILD\n" << lin << "#else\n" << mac << "#endif\n";
    }
    o << "}\n";
    return o.str();
}

}  // namespace rulegen
}  // namespace bron

#endif
