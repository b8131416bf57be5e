/*
 * Keeps the set of enabled section names and handles the markers that end or cut a message. A
 * message runs until an end marker, which resets level and mute even when nothing was printed, so
 * the next one starts afresh. Section names are owned copies, freed on disabling or destruction.
 */
#include "foundation/logger.h"

#include <iostream>

#include "foundation/streams.h"

namespace bron {

Logger::Logger() : out(&std::cout) {}

Logger::~Logger()
{
    for (const char* name : sections) {
        delete[] name;
    }
}

void Logger::enable_section(const char* name)
{
    if (name == nullptr || sections.find(name) != sections.end()) {
        return;
    }
    const std::size_t len = std::strlen(name);
    char* copy = new char[len + 1];
    std::memcpy(copy, name, len + 1);
    try {
        sections.insert(copy);
    } catch (...) {
        delete[] copy;
        throw;
    }
}

void Logger::disable_section(const char* name)
{
    if (name == nullptr) {
        return;
    }
    auto it = sections.find(name);
    if (it == sections.end()) {
        return;
    }
    const char* copy = *it;
    // The erase must come before the delete, because its lookup reads the stored characters.
    sections.erase(name);
    delete[] copy;
}

bool Logger::section_enabled(const char* name) const
{
    return all_sections || name == nullptr || name[0] == '\0' || sections.find(name) != sections.end();
}

void Logger::start_item()
{
    // After a line end with progress enabled, a spinner may stand on the line; returning to column
    // 0 lets the message overwrite it.
    if (pending_cr) {
        if (is_terminal(*out)) {
            *out << '\r';
        }
        pending_cr = false;
    }
}

Logger& Logger::operator<<(const EndLog&)
{
    if (is_active()) {
        out->put(out->widen('\n'));
        out->flush();
        if (interactive_progress) {
            pending_cr = true;
        }
    }
    level = 0;
    muted = false;
    return *this;
}

Logger& Logger::operator<<(const FlushLog&)
{
    if (is_active()) {
        out->flush();
    }
    level = 0;
    muted = false;
    return *this;
}

Logger& Logger::operator<<(const TTYLog&)
{
    if (!is_terminal(*out)) {
        // A negative level silences the message, and a later loglevel can't raise it before an end
        // marker does.
        level = -1;
    }
    return *this;
}

void Logger::show_interactive_progress()
{
    if (interactive_progress && is_terminal(*out)) {
        *out << '\r' << spinner[spinner_index];
        ++spinner_index;
        out->flush();
        if (spinner_index > 3) {
            spinner_index = 0;
        }
    }
}

} // namespace bron
