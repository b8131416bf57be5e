// Texts handed to the JVM: the JNI string functions read modified UTF-8 and
// misbehave on anything else, while the library's texts (names, messages)
// hold whatever bytes a caller gave.
#ifndef BRON_JNI_JAVA_TEXT_H
#define BRON_JNI_JAVA_TEXT_H

#include <string>

namespace bron {
namespace jni {

// The text as valid modified UTF-8: well-formed UTF-8 characters are kept,
// four-byte ones become surrogate pairs, and every other byte b (from 0x80
// up) becomes the unpaired surrogate U+DC00 + b, so that standard_utf8 gives
// the same bytes back and no byte is lost or read as another character.
std::string modified_utf8(const char* text);

// The JVM's modified UTF-8 (as GetStringUTFChars gives it) as standard UTF-8
// in out: surrogate pairs joined into four-byte characters, U+DC80 to U+DCFF
// back into the bytes modified_utf8 made them of. Null when done; otherwise
// why the text has no C form: an encoded NUL, which would cut it short, or a
// surrogate half that is neither paired nor such a byte.
const char* standard_utf8(const char* text, std::string& out);

} // namespace jni
} // namespace bron

#endif
