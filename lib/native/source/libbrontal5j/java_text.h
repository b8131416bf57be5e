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

} // namespace jni
} // namespace bron

#endif
