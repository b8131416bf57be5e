// Texts handed to the JVM: the JNI string functions read modified UTF-8 and
// misbehave on anything else, while the library's texts (names, messages)
// hold whatever bytes a caller gave.
#ifndef BRON_JNI_JAVA_TEXT_H
#define BRON_JNI_JAVA_TEXT_H

#include <string>

namespace bron {
namespace jni {

// The text as valid modified UTF-8: well-formed sequences (and the encoded
// surrogates and NUL that the JVM itself writes) are kept, four-byte
// characters become surrogate pairs, every other byte becomes U+FFFD.
std::string modified_utf8(const char* text);

// The JVM's modified UTF-8 (as GetStringUTFChars gives it) as standard UTF-8
// in out, surrogate pairs joined into four-byte characters. Null when done;
// otherwise why the text has no C form: an encoded NUL, which would cut it
// short, or a surrogate half without its partner, which UTF-8 cannot hold.
const char* standard_utf8(const char* text, std::string& out);

} // namespace jni
} // namespace bron

#endif
