#ifndef BRON_FOUNDATION_LOGGER_H
#define BRON_FOUNDATION_LOGGER_H

#include <cstring>
#include <ostream>

#include "foundation/hashtable.h"

namespace bron {

// Sets the level of the message being written.
class loglevel {
public:
    explicit loglevel(int level) : level(level) {}
    int level;
};

// Ends a message with a line end.
struct EndLog {};
// Ends a message without a line end.
struct FlushLog {};
// Drops the rest of the message unless the output is a terminal.
struct TTYLog {};

static constexpr EndLog endlog{};
static constexpr FlushLog flushlog{};

// Sectioned diagnostic log. A message names its section through operator(),
// sets its level with a loglevel and ends with endlog; it is printed when its
// section is enabled and 0 <= level <= verbosity.
class Logger {
public:
    struct StrEq {
        bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) == 0; }
    };

    Logger();
    ~Logger();
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    void enable_section(const char* name);
    void disable_section(const char* name);
    bool section_enabled(const char* name) const;
    void enable_all_sections(bool on) { all_sections = on; }

    // Starts a message under a section.
    Logger& operator()(const char* section)
    {
        muted = !section_enabled(section);
        return *this;
    }

    Logger& operator<<(const loglevel& l)
    {
        if (level >= 0) {
            level = l.level;
        }
        return *this;
    }

    template <typename T>
    Logger& operator<<(const T& value)
    {
        if (is_active()) {
            start_item();
            *out << value;
        }
        return *this;
    }

    // Stream manipulators such as std::hex.
    Logger& operator<<(std::ostream& (*manip)(std::ostream&))
    {
        if (is_active()) {
            start_item();
            manip(*out);
        }
        return *this;
    }

    Logger& operator<<(const EndLog&);
    Logger& operator<<(const FlushLog&);
    Logger& operator<<(const TTYLog&);

    void enable_interactive_progress(bool on) { interactive_progress = on; }
    bool interactive_progress_enabled() const { return interactive_progress; }
    void show_interactive_progress();

    // For insertion operators of other types: test activity, then call
    // start_item() before writing to *out.
    bool is_active() const { return !muted && level >= 0 && level <= verbosity; }
    void start_item();

    int verbosity = 0;

private:
    int level = 0;

public:
    std::ostream* out;

private:
    hsh::HashSet<const char*, hsh::hash<const char*>, StrEq> sections;
    bool muted = false;
    bool all_sections = false;
    bool interactive_progress = false;
    bool pending_cr = false;
    char spinner[4] = {'-', '\\', '|', '/'};
    int spinner_index = 0;
};

} // namespace bron

#endif
