#ifndef BRON_FOUNDATION_SAFE_FILE_H
#define BRON_FOUNDATION_SAFE_FILE_H

// Output files whose names come from outside (options, callers): opened
// without following a link and emptied only when they are plain files of
// ours, so a name can never make the library write somewhere else.

#include <cstdio>
#include <ostream>

#include "foundation/streams.h"

namespace bron {

// A descriptor open for writing on the emptied file, or -1 when the name is a
// link, not a plain file, not the user's own, has other names, or cannot be
// opened.
int open_private_for_writing(const char* name);

// An output stream over a file opened as above; it owns the file and closes
// it when destroyed. is_open() is false (and the stream failed) when the
// file could not be opened.
class private_file_ostream : public std::ostream {
public:
    explicit private_file_ostream(const char* name);
    ~private_file_ostream() override;
    private_file_ostream(const private_file_ostream&) = delete;
    private_file_ostream& operator=(const private_file_ostream&) = delete;

    bool is_open() const { return file != nullptr; }

private:
    FILE* file;
    file_outbuf* buf;
};

} // namespace bron

#endif
