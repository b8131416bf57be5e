#ifndef BRON_FOUNDATION_CONFIGURATION_SETTER_H
#define BRON_FOUNDATION_CONFIGURATION_SETTER_H

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/configuration.h"
#include "foundation/exception.h"
#include "foundation/hashtable.h"
#include "foundation/option_parser.h"

namespace bron {

// The built-in configuration text: C strings, each with its own line
// break, ending with a null pointer.
extern const char* const bron_default_config[];

// The option registry of one configuration handle, the configuration text
// read for it by section, and the name of the active section.
class ConfigurationSetter {
public:
#if BRON_LINUX_BUILD
    // Every bad entry of the configuration text, reported at once.
    BRON_NESTED_ERROR(warning);
#endif

    // One entry of configuration text.
    struct OptEntry {
        std::string name;
        std::string value;
        int priority;
    };

    // Receives the entries that dump hands out.
    class ConfigEntryPrinter {
    public:
        virtual ~ConfigEntryPrinter();
        virtual void operator()(std::ostream& out, const std::string& name, bool value) const = 0;
        virtual void operator()(std::ostream& out, const std::string& name, int value) const = 0;
        virtual void operator()(std::ostream& out, const std::string& name, unsigned int value) const = 0;
        virtual void operator()(std::ostream& out, const std::string& name, double value) const = 0;
        virtual void operator()(std::ostream& out, const std::string& name, const std::string& value) const = 0;
    };

    ConfigurationSetter();
    virtual ~ConfigurationSetter();

    ConfigurationSetter(const ConfigurationSetter&) = delete;
    ConfigurationSetter& operator=(const ConfigurationSetter&) = delete;

    // Registers the option table; called once, before any value is given.
    void initialize_options();

    bool set_option(const std::string& key, const std::string& value, int priority);

    // Feeds the unnamed section and then the active one to the parser.
    void parse_active_config();

    // Applies the configuration text, then writes every option that holds a
    // value into the record, range-checked, with the settings that some
    // options imply for others.
    void update_config(Configuration* config);

    // Fills target with a copy of base and applies the options to it. An
    // environment is built from such a fresh copy, so that the settings one
    // option implies for another do not stay behind in the handle's record
    // once that option is changed back.
    void update_config_copy(const Configuration& base, Configuration* target);

    void load(std::istream& in, int priority);
    void load_default();
    void set_active_config(const std::string& name);

    void dump(const Configuration* config, std::ostream& out, const std::string& section) const;
    void dump(const Configuration* config, std::ostream& out, const ConfigEntryPrinter& printer) const;

    OptionParser parser;
    hsh::HashMap<std::string, std::vector<OptEntry>> sections;
    std::string active_config;
};

} // namespace bron

#endif
