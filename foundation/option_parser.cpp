/*
 * Keeps a table of typed options, fills it from single texts or a command line, and prints it as a
 * help listing. parse_option and parse_args both hand their texts to handle_option, which checks a
 * text against the option's kind before storing it; the getters then answer only for options that
 * were set. Each new option is stamped with the current help group and a running number, so a
 * group must be chosen before its options are added. print_help sorts by these stamps, the kind or
 * the name. Bad input in parsing is raised as OptionParser::error.
 */
#include "foundation/option_parser.h"

#include <cctype>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cstdint>

#include "foundation/sort.h"
#include "foundation/tokenizer.h"

namespace bron {

//-----------------------------------------------------------------------------
// Option
//-----------------------------------------------------------------------------

Option::Option(const std::string& name, OptionType kind, const std::string& help, int group, int number)
    : name(name), kind(kind), help(help), group(group), set(false), number(number), priority(0)
{
    value.i = 0;
}

// The enum table is copied in depth, so values added to one option later do not appear in its
// copies.
Option::Option(const Option& other)
    : name(other.name), kind(other.kind), help(other.help), group(other.group), set(other.set),
      number(other.number), priority(other.priority),
      enum_values(other.enum_values ? new EnumValues(*other.enum_values) : nullptr), value(other.value),
      str_value(other.str_value)
{
}

Option& Option::operator=(const Option& other)
{
    if (this != &other) {
        name = other.name;
        kind = other.kind;
        help = other.help;
        group = other.group;
        set = other.set;
        number = other.number;
        priority = other.priority;
        enum_values.reset(other.enum_values ? new EnumValues(*other.enum_values) : nullptr);
        value = other.value;
        str_value = other.str_value;
    }
    return *this;
}

Option::~Option() = default;

//-----------------------------------------------------------------------------
// OptionParser::error
//-----------------------------------------------------------------------------

OptionParser::error::error(const std::string& message, const std::string& name, const std::string& value,
                           const std::string& command_line)
    : Exception(message), name(name), value(value), command_line(command_line)
{
    *this << ": " << name << ", value: " << value;
    // parse_option has no command line to show and passes an empty one; only parse_args supplies
    // the argument.
    if (!command_line.empty()) {
        *this << ", command-line: " << command_line;
    }
}

OptionParser::error::~error() = default;

//-----------------------------------------------------------------------------
// Reading value texts
//-----------------------------------------------------------------------------

namespace {

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// Digits only; the stored value is a 32-bit int, so larger numbers are
// refused instead of wrapping.
bool read_unsigned(const std::string& text, int& out)
{
    if (text.empty()) {
        return false;
    }
    int64_t v = 0;
    for (char c : text) {
        if (!is_digit(c)) {
            return false;
        }
        v = v * 10 + (c - '0');
        // Checking after each digit keeps v far below the int64_t limit however long the text is:
        // 2147483647 passes, while 2147483648 is refused at its last digit.
        if (v > INT_MAX) {
            return false;
        }
    }
    out = static_cast<int>(v);
    return true;
}

// Digits with an optional leading minus; a minus alone reads as 0.
bool read_signed(const std::string& text, int& out)
{
    if (text.empty()) {
        return false;
    }
    const bool negative = text[0] == '-';
    // The negative side reaches one further: "-2147483648" gives v = 2147483648, which this limit
    // allows, while the same digits without the minus are refused. INT_MIN is widened before it is
    // negated because the result does not fit an int.
    const int64_t limit = negative ? -static_cast<int64_t>(INT_MIN) : INT_MAX;
    int64_t v = 0;
    for (size_t i = negative ? 1 : 0; i < text.size(); ++i) {
        if (!is_digit(text[i])) {
            return false;
        }
        v = v * 10 + (text[i] - '0');
        if (v > limit) {
            return false;
        }
    }
    out = static_cast<int>(negative ? -v : v);
    return true;
}

// Digits with at most one point anywhere; a point alone reads as 0.
// Read without regard to the process locale; values beyond the float
// range are refused.
bool read_float(const std::string& text, float& out)
{
    if (text.empty()) {
        return false;
    }
    // The scan settles the syntax before the conversion. from_chars stops at the first character
    // it can't use and still succeeds, so "1.5x" would otherwise read as 1.5, and a leading minus
    // would be taken too.
    bool point = false;
    for (char c : text) {
        if (c == '.') {
            if (point) {
                return false;
            }
            point = true;
        } else if (!is_digit(c)) {
            return false;
        }
    }
    double d = 0.0;
    const char* first = text.data();
    const char* last = first + text.size();
    const std::from_chars_result r = std::from_chars(first, last, d, std::chars_format::fixed);
    if (r.ec == std::errc::result_out_of_range) {
        // Out of range is either overflow (a non-zero digit before the point)
        // or underflow to zero.
        for (const char* p = first; p != last && *p != '.'; ++p) {
            if (*p != '0') {
                return false;
            }
        }
        // Only zeros stand before the point here, so a text such as "0." followed by 400 zeros and
        // a 1 reads as 0.
        d = 0.0;
    } else if (r.ec != std::errc()) {
        d = 0.0; // the point alone
    }
    // A double reaches further than a float: 1 followed by 39 zeros converts without error but
    // lies above FLT_MAX, about 3.4e38, and the cast below would be undefined for it.
    if (d > FLT_MAX) {
        return false;
    }
    out = static_cast<float>(d);
    return true;
}

} // namespace

// Goes over the kind twice: the first switch converts the text into locals and returns false on a
// bad one, the second stores the result. A failure therefore leaves the option as it was, and a
// text is checked even when its priority keeps it from being stored.
bool OptionParser::handle_option(Option& opt, const std::string& text, int priority)
{
    // A smaller number is the stronger priority. Over a value set at priority 1, a text at 2 is
    // checked but not stored, while one at 1 or 0 replaces it; among equals the last one wins.
    const bool apply = !opt.set || opt.priority >= priority;
    bool b = false;
    int i = 0;
    float f = 0.0f;
    switch (opt.kind) {
    case OPT_BOOL:
        if (text == "true") {
            b = true;
        } else if (text != "false") {
            return false;
        }
        break;
    case OPT_UINT:
        if (!read_unsigned(text, i)) {
            return false;
        }
        break;
    case OPT_INT:
        if (!read_signed(text, i)) {
            return false;
        }
        break;
    case OPT_FLOAT:
        if (!read_float(text, f)) {
            return false;
        }
        break;
    case OPT_STR:
        break;
    case OPT_FLAG:
        // Being set is all a flag has to say, so any text given with it is refused.
        if (!text.empty()) {
            return false;
        }
        break;
    case OPT_ENUM: {
        // The table is created by the first add_enum_value; until then no text is valid for the
        // option.
        if (!opt.enum_values) {
            return false;
        }
        auto it = opt.enum_values->find(text);
        if (it == opt.enum_values->end()) {
            return false;
        }
        // The pair holds the number and its help text. Only the number is kept, which is why
        // get_int_option also serves enum options.
        i = it->second.first;
        break;
    }
    default:
        return false;
    }
    // A valid text that is outranked still counts as success, so the parsing methods raise no
    // error for it.
    if (!apply) {
        return true;
    }
    switch (opt.kind) {
    case OPT_BOOL:
        opt.value.b = b;
        break;
    case OPT_UINT:
    case OPT_INT:
    case OPT_ENUM:
        opt.value.i = i;
        break;
    case OPT_FLOAT:
        opt.value.f = f;
        break;
    case OPT_STR:
        // A C string ends at its first NUL.
        opt.str_value.assign(text.c_str());
        break;
    default:
        break;
    }
    opt.set = true;
    opt.priority = priority;
    return true;
}

//-----------------------------------------------------------------------------
// Registration and queries
//-----------------------------------------------------------------------------

OptionParser::OptionParser(OptionBoolStyle style)
    : bool_style(style), counter(0), num_groups(0), cur_group(0)
{
}

OptionParser::~OptionParser() = default;

// Groups are numbered from 1 in the order their titles first appear, and naming an earlier title
// again returns to its group. Options added before the first call carry group 0, which has no
// title.
void OptionParser::set_cur_help_group(const std::string& title)
{
    auto it = group_index.find(title);
    if (it != group_index.end()) {
        cur_group = it->second;
        return;
    }
    ++num_groups;
    group_index[title] = num_groups;
    group_title[num_groups] = title;
    cur_group = num_groups;
}

// The key is what parse_option and the queries look up; the name is what parse_args matches and
// the help prints. Only the key must be unique: a second registration under it returns false and
// leaves the first in place.
bool OptionParser::add_option(const std::string& key, const std::string& name, OptionType kind,
                              const std::string& help)
{
    if (options.find(key) != options.end()) {
        return false;
    }
    // Counting after the duplicate check means a refused registration uses up no number.
    ++counter;
    options.insert(std::make_pair(key, Option(name, kind, help, cur_group, counter)));
    return true;
}

bool OptionParser::add_option(const std::string& name, OptionType kind, const std::string& help)
{
    return add_option(name, name, kind, help);
}

// Returns false for an unknown key, for an option of another kind, and for a value name that is
// already in the table.
bool OptionParser::add_enum_value(const std::string& key, const std::string& value_name, int value,
                                  const std::string& help)
{
    Option* opt = get_option(key);
    if (!opt || opt->kind != OPT_ENUM) {
        return false;
    }
    if (!opt->enum_values) {
        opt->enum_values.reset(new Option::EnumValues());
    }
    return opt->enum_values->insert(std::make_pair(value_name, std::make_pair(value, help))).second;
}

bool OptionParser::del_option(const std::string& key)
{
    return options.erase(key);
}

const Option* OptionParser::find(const std::string& key) const
{
    auto it = options.find(key);
    return it == options.end() ? nullptr : &it->second;
}

bool OptionParser::has_option(const std::string& key, OptionType* kind) const
{
    const Option* opt = find(key);
    if (opt && kind) {
        *kind = opt->kind;
    }
    return opt != nullptr;
}

Option* OptionParser::get_option(const std::string& key)
{
    // Dropping the const is valid because this method is not const, so the table it searches may
    // be changed.
    return const_cast<Option*>(find(key));
}

bool OptionParser::set_option_help(const std::string& key, const std::string& help)
{
    Option* opt = get_option(key);
    if (!opt) {
        return false;
    }
    opt->help = help;
    return true;
}

const std::string& OptionParser::get_option_help(const std::string& key) const
{
    // The result is a reference, so the fallback for an unknown key must outlive the call.
    static const std::string empty;
    const Option* opt = find(key);
    return opt ? opt->help : empty;
}

// Adds keys, not names, to out and leaves what it already holds.
void OptionParser::get_options_set(hsh::HashSet<std::string>& out) const
{
    for (auto it = options.begin(); it != options.end(); ++it) {
        if (it->second.set) {
            out.insert(it->first);
        }
    }
}

bool OptionParser::get_bool_option(const std::string& key, bool& out) const
{
    const Option* opt = find(key);
    // On any failure out is left untouched, so a caller can put its default there first and ignore
    // the result. The other typed getters work the same way.
    if (!opt || !opt->set || opt->kind != OPT_BOOL) {
        return false;
    }
    out = opt->value.b;
    return true;
}

bool OptionParser::get_int_option(const std::string& key, int& out) const
{
    const Option* opt = find(key);
    // These three kinds all store their number in value.i.
    if (!opt || !opt->set || (opt->kind != OPT_UINT && opt->kind != OPT_INT && opt->kind != OPT_ENUM)) {
        return false;
    }
    out = opt->value.i;
    return true;
}

bool OptionParser::get_float_option(const std::string& key, float& out) const
{
    const Option* opt = find(key);
    if (!opt || !opt->set || opt->kind != OPT_FLOAT) {
        return false;
    }
    out = opt->value.f;
    return true;
}

bool OptionParser::get_str_option(const std::string& key, std::string& out) const
{
    const Option* opt = find(key);
    if (!opt || !opt->set || opt->kind != OPT_STR) {
        return false;
    }
    out = opt->str_value;
    return true;
}

bool OptionParser::get_flag_option(const std::string& key) const
{
    const Option* opt = find(key);
    // The kind is not tested: any option that was set answers true, whatever its value.
    return opt && opt->set;
}

//-----------------------------------------------------------------------------
// Parsing
//-----------------------------------------------------------------------------

bool OptionParser::parse_option(const std::string& key, const std::string& value, int priority)
{
    // Looks up the key, whereas parse_args goes by the name. The method either returns true or
    // throws.
    Option* opt = get_option(key);
    if (!opt) {
        throw error("unknown option", key, value, "");
    }
    if (!handle_option(*opt, value, priority)) {
        throw error("bad value for option", key, value, "");
    }
    return true;
}

void OptionParser::split_option(const std::string& arg, std::string& name, std::string& value,
                                std::string& neg_prefix) const
{
    std::string rest;
    // The prefix counts only after the first character and only in this style: "-no_color" gives
    // the name "color" with neg_prefix "no_", while in the other styles it gives the name
    // "no_color".
    if (bool_style == BOOL_STYLE_DASH_NO && arg.size() >= 4 && arg.compare(1, 3, "no_") == 0) {
        neg_prefix = "no_";
        rest = arg.substr(4);
    } else {
        neg_prefix.clear();
        rest = arg.empty() ? std::string() : arg.substr(1);
    }
    // Only the first '=' separates, so "-define=a=b" gives the name "define" and the value "a=b".
    const size_t eq = rest.find('=');
    if (eq == std::string::npos) {
        name = rest;
        value.clear();
    } else {
        name = rest.substr(0, eq);
        value = rest.substr(eq + 1);
    }
}

// Options take effect as they are read. When a later argument throws, the earlier ones stay set
// and rest keeps what was collected so far. Index 0, by convention the program's name, is passed
// over.
void OptionParser::parse_args(int argc, const char* const* argv, std::vector<std::string>& rest, int priority)
{
    for (int k = 1; k < argc; ++k) {
        // A null entry becomes an empty text, which is no option and ends up in rest.
        const std::string arg = argv[k] ? argv[k] : "";
        const bool is_option =
            !arg.empty() && (arg[0] == '-' || (arg[0] == '+' && bool_style == BOOL_STYLE_PLUS_MINUS));
        if (!is_option) {
            rest.push_back(arg);
            continue;
        }
        std::string name, value, neg_prefix;
        split_option(arg, name, value, neg_prefix);
        Option* opt = nullptr;
        // The table is indexed by key, so finding a name takes a walk over it; if two options
        // share a name, the first one met gets the value.
        for (auto it = options.begin(); it != options.end(); ++it) {
            if (it->second.name == name) {
                opt = &it->second;
                break;
            }
        }
        if (!opt) {
            throw error("unknown option", name, value, arg);
        }
        bool negated = false;
        if (bool_style == BOOL_STYLE_DASH_NO) {
            negated = neg_prefix == "no_";
        } else if (bool_style == BOOL_STYLE_PLUS_MINUS) {
            // In this style the sign is the value: '+' turns a boolean on and '-' turns it off.
            negated = arg[0] == '-';
        }
        if (opt->kind == OPT_BOOL) {
            if (bool_style == BOOL_STYLE_VALUE) {
                if (value.empty()) {
                    throw error("bad option format", name, value, arg);
                }
                // handle_option knows only lower-case "true" and "false", so "-trace=TRUE" is
                // folded here. parse_option does no such folding.
                for (char& c : value) {
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                }
            } else {
                // The sign or prefix already gives the value, so one written out, as in
                // "-trace=true", is refused.
                if (!value.empty()) {
                    throw error("bad option format", name, value, arg);
                }
                value = negated ? "false" : "true";
            }
        } else if (negated) {
            throw error("bad option format", name, value, arg);
        }
        if (!handle_option(*opt, value, priority)) {
            throw error("bad option format", name, value, arg);
        }
    }
}

//-----------------------------------------------------------------------------
// Help listing
//-----------------------------------------------------------------------------

namespace {

// Compares the main field of the chosen order first and breaks ties by number or name. Each order
// must stay strict, with equal options comparing false both ways, because the sort relies on it.
// An unknown order makes all options equal.
struct OptionComparator {
    OptionPrintOrder order;

    bool operator()(const Option* a, const Option* b) const
    {
        switch (order) {
        case ORDER_REGISTRATION:
            return a->get_number() < b->get_number();
        case ORDER_NAME:
            return a->get_name() < b->get_name();
        case ORDER_KIND_REGISTRATION:
            if (a->get_kind() != b->get_kind()) {
                return a->get_kind() < b->get_kind();
            }
            return a->get_number() < b->get_number();
        case ORDER_KIND_NAME:
            if (a->get_kind() != b->get_kind()) {
                return a->get_kind() < b->get_kind();
            }
            return a->get_name() < b->get_name();
        case ORDER_GROUP_NAME:
            if (a->get_group() != b->get_group()) {
                return a->get_group() < b->get_group();
            }
            return a->get_name() < b->get_name();
        default:
            return false;
        }
    }
};

// Characters beyond the name that the widest column entry may need.
long suffix_allowance(OptionType kind, OptionBoolStyle style)
{
    // For the kinds that take a value this is the length of their suffix_text entry, such as 4 for
    // "=INT" and 6 for "=FLOAT", so the two switches must change together.
    switch (kind) {
    case OPT_BOOL:
        return style == BOOL_STYLE_VALUE ? 5 : 4;
    case OPT_UINT:
    case OPT_INT:
    case OPT_STR:
        return 4;
    case OPT_FLOAT:
        return 6;
    case OPT_ENUM:
        return 5;
    default:
        return 0;
    }
}

const char* suffix_text(OptionType kind, OptionBoolStyle style)
{
    switch (kind) {
    case OPT_BOOL:
        return style == BOOL_STYLE_VALUE ? "=BOOL" : "";
    case OPT_UINT:
    case OPT_INT:
        return "=INT";
    case OPT_FLOAT:
        return "=FLOAT";
    case OPT_STR:
        return "=STR";
    case OPT_ENUM:
        return "=ENUM";
    default:
        return "";
    }
}

// Cuts a help text into the lines of a column of the given width.
std::vector<std::string> help_lines(const std::string& text, long width)
{
    std::vector<std::string> lines;
    // Text that fits is passed on as it stands, keeping its inner spacing; an empty help text
    // still gives one line.
    if (static_cast<long>(text.size()) <= width && text.find('\n') == std::string::npos) {
        lines.push_back(text);
        return lines;
    }
    str::Tokenizer pieces = str::get_tokenizer(text, "\n", 0);
    for (auto p = pieces.begin(); p != pieces.end(); ++p) {
        const std::string& piece = *p;
        if (static_cast<long>(piece.size()) <= width) {
            lines.push_back(piece);
            continue;
        }
        std::string line;
        str::Tokenizer::TokenizerImpl<str::Tokenizer::IsSpace> words(piece);
        for (auto w = words.begin(); w != words.end(); ++w) {
            const std::string& word = *w;
            // The 1 counts the space added after each word. With width 20 and 12 characters in the
            // line, a word of 7 makes 20 and stays, while one of 8 makes 21 and starts a new line.
            // Words are never split, so one longer than the column overruns it.
            if (static_cast<long>(line.size() + 1 + word.size()) > width) {
                lines.push_back(line);
                line.clear();
            }
            line += word;
            line += ' ';
        }
        lines.push_back(line);
    }
    return lines;
}

} // namespace

void OptionParser::print_help(std::ostream& out, const std::string& title, OptionPrintOrder order,
                              OptionPrintStyle style) const
{
    if (!title.empty()) {
        out << title << "\n";
    }
    // Sorting pointers leaves the table alone and avoids copying options with their enum tables.
    std::vector<const Option*> sorted;
    for (auto it = options.begin(); it != options.end(); ++it) {
        sorted.push_back(&it->second);
    }
    sortimpl::sort(sorted.data(), sorted.size(), OptionComparator{order});

    long w = 0;
    if (style == PRINT_BELOW) {
        w = 7;
    } else if (style == PRINT_COLUMNS) {
        for (const Option* opt : sorted) {
            const long need = static_cast<long>(opt->name.size()) + suffix_allowance(opt->kind, bool_style);
            if (need > w) {
                w = need;
            }
        }
    }
    // Indent and help width always add up to 80 columns. If the widest entry is the integer option
    // "timeout", w is 7 + 4 = 11, so the help starts after 14 characters and has 66 left;
    // PRINT_BELOW gives 10 and 70.
    const std::string indent(static_cast<size_t>(w + 3), ' ');
    const long width = 77 - w;

    bool first_group = true;
    int prev_group = 0;
    for (const Option* opt : sorted) {
        // Options of one group are adjacent in this order, so a change of number marks a new
        // heading. first_group is needed because prev_group starts at 0, which is also the number
        // of the options without a group.
        if (order == ORDER_GROUP_NAME && (first_group || opt->group != prev_group)) {
            if (!first_group) {
                out << "\n";
            }
            auto t = group_title.find(opt->group);
            out << (t == group_title.end() ? std::string() : t->second) << "\n";
            first_group = false;
            prev_group = opt->group;
        }

        std::string head;
        if (opt->kind == OPT_BOOL && bool_style == BOOL_STYLE_DASH_NO) {
            head = " -[no_]";
        } else if (opt->kind == OPT_BOOL && bool_style == BOOL_STYLE_PLUS_MINUS) {
            head = " (+|-)";
        } else {
            head = " -";
        }
        head += opt->name;
        head += suffix_text(opt->kind, bool_style);
        out << head;

        std::string help = opt->help;
        if (opt->kind == OPT_ENUM && opt->enum_values) {
            // The line breaks make help_lines treat each value as a piece of its own.
            help += "\nPossible values:";
            for (const auto& v : *opt->enum_values) {
                help += "\n- " + v.first + " : " + v.second.second;
            }
        }

        // The remaining styles print the help unwrapped after a tab, with its line breaks as they
        // are.
        if (style != PRINT_COLUMNS && style != PRINT_BELOW) {
            out << "\t" << help << "\n";
            continue;
        }
        const std::vector<std::string> lines = help_lines(help, width);
        if (style == PRINT_BELOW) {
            out << "\n" << indent;
        } else {
            // Fills up to the help column: " -timeout=INT" has 13 characters, so with w = 11 one
            // space follows. The clamp below keeps a head that is too long from turning into a
            // huge unsigned count.
            const long pad = w + 3 - static_cast<long>(head.size());
            out << std::string(static_cast<size_t>(pad > 0 ? pad : 0), ' ');
        }
        out << lines[0] << "\n";
        for (size_t k = 1; k < lines.size(); ++k) {
            out << indent << lines[k] << "\n";
        }
    }
    out.flush();
}

} // namespace bron
