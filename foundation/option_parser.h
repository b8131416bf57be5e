#ifndef BRON_FOUNDATION_OPTION_PARSER_H
#define BRON_FOUNDATION_OPTION_PARSER_H

#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "foundation/exception.h"
#include "foundation/hashtable.h"

namespace bron {

// The kind of an option: how its value text is checked and stored.
enum OptionType : int32_t {
    OPT_BOOL = 0,  // "true" or "false"
    OPT_UINT = 1,  // decimal digits
    OPT_INT = 2,   // decimal digits, the first may be "-"
    OPT_FLOAT = 3, // decimal digits with at most one "."
    OPT_STR = 4,   // any text
    OPT_FLAG = 5,  // only the empty text
    OPT_ENUM = 6   // one of the registered value names
};

// How a command line writes Boolean options.
enum OptionBoolStyle : int32_t {
    BOOL_STYLE_DASH_NO = 0,   // -name / -no_name
    BOOL_STYLE_PLUS_MINUS = 1, // +name / -name
    BOOL_STYLE_VALUE = 2      // -name=true / -name=false
};

// Order of a help listing.
enum OptionPrintOrder : int32_t {
    ORDER_REGISTRATION = 0,
    ORDER_NAME = 1,
    ORDER_KIND_REGISTRATION = 2,
    ORDER_KIND_NAME = 3,
    ORDER_GROUP_NAME = 4
};

// Layout of a help listing.
enum OptionPrintStyle : int32_t {
    PRINT_TAB = 0,     // one line per option, help behind a tab
    PRINT_COLUMNS = 1, // aligned columns, help wrapped
    PRINT_BELOW = 2    // help on the lines below the option, indented
};

// One registered option with its value and the priority of that value.
class Option {
public:
    // value name -> (value, help text)
    typedef std::map<std::string, std::pair<int, std::string>> EnumValues;

    Option(const std::string& name, OptionType kind, const std::string& help, int group, int number);
    Option(const Option& other);
    Option& operator=(const Option& other);
    ~Option();

    const std::string& get_name() const { return name; }
    OptionType get_kind() const { return kind; }
    const std::string& get_help() const { return help; }
    int get_group() const { return group; }
    bool is_set() const { return set; }
    int get_number() const { return number; }
    int get_priority() const { return priority; }
    const EnumValues* get_enum_values() const { return enum_values.get(); }

private:
    friend class OptionParser;

    std::string name;
    OptionType kind;
    std::string help;
    int group;
    bool set;
    int number;
    int priority;
    std::unique_ptr<EnumValues> enum_values;
    // The stored value; which member is meaningful follows from the kind.
    union {
        bool b;
        int i;
        float f;
    } value;
    std::string str_value;
};

// The registry of named, typed options.
class OptionParser {
public:
    class error : public Exception {
    public:
        error(const std::string& message, const std::string& name, const std::string& value,
              const std::string& command_line);
        ~error() override;

        std::string name;
        std::string value;
        std::string command_line;
    };

    explicit OptionParser(OptionBoolStyle style);
    ~OptionParser();

    OptionParser(const OptionParser&) = delete;
    OptionParser& operator=(const OptionParser&) = delete;

    void set_cur_help_group(const std::string& title);

    bool add_option(const std::string& key, const std::string& name, OptionType kind, const std::string& help);
    bool add_option(const std::string& name, OptionType kind, const std::string& help);
    bool add_enum_value(const std::string& key, const std::string& value_name, int value, const std::string& help);
    bool del_option(const std::string& key);

    bool has_option(const std::string& key, OptionType* kind) const;
    Option* get_option(const std::string& key);
    bool set_option_help(const std::string& key, const std::string& help);
    const std::string& get_option_help(const std::string& key) const;
    void get_options_set(hsh::HashSet<std::string>& out) const;

    // Each getter answers only for an option of its own kind that holds a
    // value; get_int_option serves the unsigned, signed and enumeration kinds.
    bool get_bool_option(const std::string& key, bool& out) const;
    bool get_int_option(const std::string& key, int& out) const;
    bool get_float_option(const std::string& key, float& out) const;
    bool get_str_option(const std::string& key, std::string& out) const;
    bool get_flag_option(const std::string& key) const;

    bool parse_option(const std::string& key, const std::string& value, int priority);
    void split_option(const std::string& arg, std::string& name, std::string& value, std::string& neg_prefix) const;
    void parse_args(int argc, const char* const* argv, std::vector<std::string>& rest, int priority);

    void print_help(std::ostream& out, const std::string& title, OptionPrintOrder order,
                    OptionPrintStyle style) const;

private:
    const Option* find(const std::string& key) const;
    // Checks the text against the option's kind and stores it when the
    // priority allows; false when the text does not fit the kind.
    static bool handle_option(Option& opt, const std::string& text, int priority);

    hsh::HashMap<std::string, Option> options;
    OptionBoolStyle bool_style;
    int counter;
    hsh::HashMap<std::string, int> group_index;
    hsh::HashMap<int, std::string> group_title;
    int num_groups;
    int cur_group;
};

} // namespace bron

#endif
