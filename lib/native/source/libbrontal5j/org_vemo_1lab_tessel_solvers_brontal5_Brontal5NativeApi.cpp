// The native methods of the Java host class Brontal5NativeApi: each converts
// its Java arguments, calls one C API function and turns a failure into a
// pending Java exception. Handles travel as Java longs holding the pointer;
// the binding keeps no state between calls.
#include <jni.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <string>

#include "api/brontal.h"
#include "lib/native/source/libbrontal5j/java_text.h"

using namespace bron;

namespace {

// JVM class names in the slash form that FindClass takes. Failed C API calls, null handles and bad
// counts share IllegalArgumentException, so the message is what tells them apart.
const char* const illegal_argument = "java/lang/IllegalArgumentException";
const char* const null_pointer = "java/lang/NullPointerException";
const char* const out_of_memory = "java/lang/OutOfMemoryError";
const char* const index_out_of_bounds = "java/lang/ArrayIndexOutOfBoundsException";
const char* const null_passed = "Null passed to Brontal";
const char* const returned_null = "Brontal returned null";

} // namespace

// Raises the exception class with the message; a missing class leaves the
// JVM's lookup error pending instead.
extern "C" JNIEXPORT void throwException(JNIEnv* je, const char* name, const char* message)
{
    // ThrowNew merely marks the exception as pending and the native code runs on, so a caller of
    // this function has to return, doing no more than releasing what it still holds.
    jclass cls = je->FindClass(name);
    if (!cls) {
        return;
    }
    // Building the modified UTF-8 text allocates, and a C++ exception must not travel out into the
    // JVM. The fallback uses an empty literal, which needs no native copy here, so the right class
    // is still raised, though without its message.
    try {
        je->ThrowNew(cls, jni::modified_utf8(message).c_str());
    } catch (std::bad_alloc const&) {
        je->ThrowNew(cls, "");
    }
}

namespace {

// A Java long as whatever handle the C API function takes.
struct Handle {
    // The target type is deduced from the parameter the value is passed to, so one Handle serves
    // environments, terms, types and declarations alike. The price is that the compiler cannot
    // notice two handles passed in the wrong order or of the wrong kind.
    jlong value;
    template <typename H>
    operator H() const
    {
        // The intptr_t step fits the integer to the pointer width before the cast; to_java makes
        // the same trip backwards, so a pointer comes back from Java unchanged.
        return H{reinterpret_cast<void*>(static_cast<std::intptr_t>(value))};
    }
};

jlong to_java(void* ptr) { return static_cast<jlong>(reinterpret_cast<std::intptr_t>(ptr)); }

// A Java int where the C API takes a size_t: sign-extended, so negative
// values become huge and the C API refuses them.
std::size_t widen(jint v) { return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(v)); }

// Raises "Null passed to Brontal" when any handle is 0.
bool any_null(JNIEnv* je, std::initializer_list<jlong> handles)
{
    // Stops at the first 0, so one exception is raised however many handles are null. A true
    // result means it is pending, and the native method must return without calling the C API.
    for (jlong h : handles) {
        if (h == 0) {
            throwException(je, illegal_argument, null_passed);
            return true;
        }
    }
    return false;
}

// A failure of a function that takes e, with e's last error message (or the general text where it left none).
void raise_last_error(JNIEnv* je, jlong e)
{
    // The message stays the library's: it is copied into the exception and not passed to
    // bron_free, unlike the texts that owned_text handles. An empty message counts as none, and
    // the general text stands in for it.
    const char* message = bron_last_error_message(Handle{e});
    throwException(je, illegal_argument, message && *message ? message : returned_null);
}

// A handle result of a function that takes an environment.
template <typename H>
jlong env_checked(JNIEnv* je, jlong e, H result)
{
    // After a failure the 0 returned is of no consequence, as the JVM throws the pending exception
    // on return to Java.
    if (!result.ptr) {
        raise_last_error(je, e);
    }
    return to_java(result.ptr);
}

// A handle result of a function without an environment.
template <typename H>
jlong loose_checked(JNIEnv* je, H result)
{
    // Without an environment there is no last error to ask for, so every failure here carries the
    // same general message.
    if (!result.ptr) {
        throwException(je, illegal_argument, returned_null);
    }
    return to_java(result.ptr);
}

// A text as a Java string (null when the JVM cannot make one; its error is pending).
jstring java_string(JNIEnv* je, const char* text)
{
    // A null text becomes an empty Java string, because modified_utf8 returns an empty string for
    // null; callers for which null means failure, such as owned_text, test it first. The try
    // covers the native copy, whose exhaustion is reported as an OutOfMemoryError.
    try {
        return je->NewStringUTF(jni::modified_utf8(text).c_str());
    } catch (std::bad_alloc const&) {
        throwException(je, out_of_memory, "Cannot allocate native memory for passing return value from Brontal");
        return nullptr;
    }
}

// A text the C API handed out, as a Java string; the text is released.
jstring owned_text(JNIEnv* je, char* text)
{
    jstring result = nullptr;
    if (!text) {
        throwException(je, illegal_argument, returned_null);
    } else if (!je->ExceptionCheck()) {
        // A termination test polled during the C API call may have left a Java exception pending,
        // and NewStringUTF must not be called in that state. The text is then dropped and the
        // older exception is what Java sees.
        result = java_string(je, text);
    }
    bron_free(text);
    return result;
}

// The UTF-8 form of a Java string's characters (not the JVM's modified
// UTF-8), or a pending exception when the text has none. Raises the JVM's
// error, or ours, and leaves the text empty; nothing stays pinned.
bool utf8_chars(JNIEnv* je, jstring s, std::string& text)
{
    // A null here means that the JVM could not supply the characters and has its own error
    // pending, so nothing is raised on top of it.
    const char* chars = je->GetStringUTFChars(s, nullptr);
    if (!chars) {
        return false;
    }
    // The outcome is merely noted while the JVM's characters are held. Raising waits until
    // ReleaseStringUTFChars has run, which gives a single place of release for success, a refused
    // text and exhausted memory.
    const char* why = nullptr;
    bool no_memory = false;
    try {
        why = jni::standard_utf8(chars, text);
    } catch (std::bad_alloc const&) {
        no_memory = true;
    }
    je->ReleaseStringUTFChars(s, chars);
    if (no_memory) {
        throwException(je, out_of_memory, "Cannot allocate native memory for calling Brontal");
    } else if (why) {
        throwException(je, illegal_argument, why);
    }
    return !no_memory && !why;
}

// The characters of a Java string for the length of one call.
class JavaChars {
public:
    // Ends in one of two states: ok() with the text copied out of the JVM, or not ok() with a Java
    // exception pending. A null string raises the same message as a null handle, and the caller
    // then returns without raising anything more.
    JavaChars(JNIEnv* je, jstring s)
    {
        if (!s) {
            throwException(je, illegal_argument, null_passed);
        } else {
            ok_ = utf8_chars(je, s, text);
        }
    }

    bool ok() const { return ok_; }
    const char* get() const { return text.c_str(); }
    // Swapping with a fresh string gives the memory back, where clear() would be free to keep it.
    // Afterwards get() yields an empty text, so a call that needs the characters must come first.
    void release() { std::string().swap(text); }

private:
    std::string text;
    bool ok_ = false;
};

// A handle result of fn called with the characters of s, which are released before the test.
template <typename F>
jlong env_with_text(JNIEnv* je, jlong e, jstring s, F&& fn)
{
    // Shared path of the macros with a string argument: a text that cannot be converted returns 0
    // with its exception pending, and fn is not run. Otherwise fn gets a pointer valid for that
    // call alone, and its result, a handle held by value, outlives the release.
    JavaChars chars(je, s);
    if (!chars.ok()) {
        return 0;
    }
    auto result = fn(chars.get());
    chars.release();
    return env_checked(je, e, result);
}

// A Java long[] of handles copied into a native buffer, every entry tested for 0.
template <typename H>
class HandleList {
public:
    // A constructor cannot return a failure, so buffer doubles as the state: after construction it
    // is non-null exactly when the array was copied whole and all its entries were nonzero. On any
    // other outcome an exception is pending and ok() is false.
    HandleList(JNIEnv* je, jlongArray array) : je(je)
    {
        if (!array) {
            throwException(je, illegal_argument, null_passed);
            return;
        }
        length = je->GetArrayLength(array);
        // At least one element is requested because malloc(0) may return null, which would make an
        // empty Java array look like exhausted memory. An array of length 0 therefore yields ok()
        // with size 0.
        buffer = static_cast<H*>(std::malloc(sizeof(H) * (length > 0 ? length : 1)));
        if (!buffer) {
            throwException(je, out_of_memory, "Cannot allocate native memory for calling Brontal");
            return;
        }
        jlong* elements = je->GetLongArrayElements(array, nullptr);
        if (!elements) {
            drop();
            return;
        }
        for (jsize i = 0; i < length; ++i) {
            if (elements[i] == 0) {
                // JNI_ABORT frees the elements without writing them back, which suits data that
                // was merely read. The elements and the buffer are let go before the exception is
                // raised, so nothing is held once the error is pending.
                je->ReleaseLongArrayElements(array, elements, JNI_ABORT);
                drop();
                throwException(je, illegal_argument, null_passed);
                return;
            }
            // Copying entry by entry converts each jlong to the C API's handle type; the two need
            // not have the same size or layout, so the Java elements are not reinterpreted in
            // place.
            buffer[i] = Handle{elements[i]};
        }
        je->ReleaseLongArrayElements(array, elements, JNI_ABORT);
    }
    ~HandleList() { drop(); }
    HandleList(HandleList const&) = delete;
    HandleList& operator=(HandleList const&) = delete;

    bool ok() const { return buffer != nullptr; }
    H* data() const { return buffer; }
    jsize size() const { return length; }
    // A count the C API will read this many entries for: it must fit the array.
    bool holds(jint count)
    {
        // The count may be smaller than the array, in which case the C API sees a prefix: with
        // three entries, 2 passes, while 4 and -1 raise. Entries beyond the count were still
        // tested for 0.
        if (count < 0 || count > length) {
            throwException(je, illegal_argument, "Count out of range of the array passed to Brontal");
            return false;
        }
        return true;
    }
    // May be called early and again from the destructor, as the pointer is reset and free ignores
    // null. ok() turns false with it.
    void drop()
    {
        std::free(buffer);
        buffer = nullptr;
    }

private:
    JNIEnv* je;
    H* buffer = nullptr;
    jsize length = 0;
};

// An array of handles the C API handed out, as a new Java long[]; the array is released.
jlongArray owned_list(JNIEnv* je, bron_term* terms, std::size_t count)
{
    // Takes ownership of terms on every path. A null list returns null without raising anything,
    // since env_list has by then reported it, and with an exception pending no Java array is
    // built.
    jlongArray result = nullptr;
    if (terms && !je->ExceptionCheck()) {
        // A Java array holds at most INT32_MAX entries.
        jlong* buffer = count <= static_cast<std::size_t>(INT32_MAX)
                            ? static_cast<jlong*>(std::malloc(sizeof(jlong) * (count > 0 ? count : 1)))
                            : nullptr;
        // An oversized count and a failed malloc both end here. For a count of 0 one slot is still
        // requested, so an empty list becomes an empty long[] and not an error.
        if (!buffer) {
            throwException(je, out_of_memory, "Cannot allocate native memory for passing return value from Brontal");
        } else {
            for (std::size_t i = 0; i < count; ++i) {
                buffer[i] = to_java(terms[i].ptr);
            }
            result = je->NewLongArray(static_cast<jsize>(count));
            if (result) {
                je->SetLongArrayRegion(result, 0, static_cast<jsize>(count), buffer);
            }
            std::free(buffer);
        }
    }
    bron_free(terms);
    return result;
}

// Family G: a list result tested against the environment's last error.
jlongArray env_list(JNIEnv* je, jlong e, bron_term* (*get)(bron_env, std::size_t*))
{
    if (any_null(je, {e})) {
        return nullptr;
    }
    // The count is initialised because a failing call need not write it, yet it is passed on to
    // owned_list either way.
    std::size_t count = 0;
    bron_term* terms = get(Handle{e}, &count);
    // A null list is a failure even with count 0. If a Java exception is already pending, for
    // instance from the termination test, it is kept and the library's message is not raised over
    // it.
    if (!terms && !je->ExceptionCheck()) {
        raise_last_error(je, e);
    }
    return owned_list(je, terms, count);
}

} // namespace

// The exported symbol has to follow JNI's name mangling, where _1 stands for an underscore:
// bron_1make_1true is the Java method bron_make_true, and vemo_1lab the package part vemo_lab. A
// misspelt name still compiles and links, and fails when Java first calls the method.
#define NATIVE(ret, name) extern "C" JNIEXPORT ret JNICALL Java_org_vemo_1lab_tessel_solvers_brontal5_Brontal5NativeApi_##name

// Family A: handle results of functions that take an environment.
#define A_E(jn, fn)                                                                                                   \
    NATIVE(jlong, jn)(JNIEnv * je, jclass, jlong e)                                                                   \
    {                                                                                                                 \
        if (any_null(je, {e})) {                                                                                      \
            return 0;                                                                                                 \
        }                                                                                                             \
        return env_checked(je, e, fn(Handle{e}));                                                                     \
    }
// The int is widened to size_t, so on a 64-bit platform 32 stays 32 and -1 becomes 2^64 - 1; no
// range is checked on this side.
#define A_EI(jn, fn)                                                                                                  \
    NATIVE(jlong, jn)(JNIEnv * je, jclass, jlong e, jint i1)                                                          \
    {                                                                                                                 \
        if (any_null(je, {e})) {                                                                                      \
            return 0;                                                                                                 \
        }                                                                                                             \
        return env_checked(je, e, fn(Handle{e}, widen(i1)));                                                          \
    }
#define A_EII(jn, fn)                                                                                                 \
    NATIVE(jlong, jn)(JNIEnv * je, jclass, jlong e, jint i1, jint i2)                                                 \
    {                                                                                                                 \
        if (any_null(je, {e})) {                                                                                      \
            return 0;                                                                                                 \
        }                                                                                                             \
        return env_checked(je, e, fn(Handle{e}, widen(i1), widen(i2)));                                              \
    }
#define A_EL(jn, fn)                                                                                                  \
    NATIVE(jlong, jn)(JNIEnv * je, jclass, jlong e, jlong h1)                                                         \
    {                                                                                                                 \
        if (any_null(je, {e, h1})) {                                                                                  \
            return 0;                                                                                                 \
        }                                                                                                             \
        return env_checked(je, e, fn(Handle{e}, Handle{h1}));                                                         \
    }
#define A_ELL(jn, fn)                                                                                                 \
    NATIVE(jlong, jn)(JNIEnv * je, jclass, jlong e, jlong h1, jlong h2)                                               \
    {                                                                                                                 \
        if (any_null(je, {e, h1, h2})) {                                                                              \
            return 0;                                                                                                 \
        }                                                                                                             \
        return env_checked(je, e, fn(Handle{e}, Handle{h1}, Handle{h2}));                                             \
    }
#define A_ELLL(jn, fn)                                                                                                \
    NATIVE(jlong, jn)(JNIEnv * je, jclass, jlong e, jlong h1, jlong h2, jlong h3)                                     \
    {                                                                                                                 \
        if (any_null(je, {e, h1, h2, h3})) {                                                                          \
            return 0;                                                                                                 \
        }                                                                                                             \
        return env_checked(je, e, fn(Handle{e}, Handle{h1}, Handle{h2}, Handle{h3}));                                 \
    }
// The Java signature keeps the C API's order, here the int before the handle, so the letters of a
// macro's name list the parameters from left to right; the method's declaration in Java must agree
// with them.
#define A_EIL(jn, fn)                                                                                                 \
    NATIVE(jlong, jn)(JNIEnv * je, jclass, jlong e, jint i1, jlong h1)                                                \
    {                                                                                                                 \
        if (any_null(je, {e, h1})) {                                                                                  \
            return 0;                                                                                                 \
        }                                                                                                             \
        return env_checked(je, e, fn(Handle{e}, widen(i1), Handle{h1}));                                              \
    }
#define A_EIIL(jn, fn)                                                                                                \
    NATIVE(jlong, jn)(JNIEnv * je, jclass, jlong e, jint i1, jint i2, jlong h1)                                       \
    {                                                                                                                 \
        if (any_null(je, {e, h1})) {                                                                                  \
            return 0;                                                                                                 \
        }                                                                                                             \
        return env_checked(je, e, fn(Handle{e}, widen(i1), widen(i2), Handle{h1}));                                   \
    }
#define A_EILL(jn, fn)                                                                                                \
    NATIVE(jlong, jn)(JNIEnv * je, jclass, jlong e, jint i1, jlong h1, jlong h2)                                      \
    {                                                                                                                 \
        if (any_null(je, {e, h1, h2})) {                                                                              \
            return 0;                                                                                                 \
        }                                                                                                             \
        return env_checked(je, e, fn(Handle{e}, widen(i1), Handle{h1}, Handle{h2}));                                  \
    }
#define A_EIILL(jn, fn)                                                                                               \
    NATIVE(jlong, jn)(JNIEnv * je, jclass, jlong e, jint i1, jint i2, jlong h1, jlong h2)                             \
    {                                                                                                                 \
        if (any_null(je, {e, h1, h2})) {                                                                              \
            return 0;                                                                                                 \
        }                                                                                                             \
        return env_checked(je, e, fn(Handle{e}, widen(i1), widen(i2), Handle{h1}, Handle{h2}));                       \
    }
// The handle test comes first, so a null environment is the error reported even when the string is
// null too. The lambda captures by reference, which works because env_with_text calls it before
// returning.
#define A_ES(jn, fn)                                                                                                  \
    NATIVE(jlong, jn)(JNIEnv * je, jclass, jlong e, jstring s1)                                                       \
    {                                                                                                                 \
        if (any_null(je, {e})) {                                                                                      \
            return 0;                                                                                                 \
        }                                                                                                             \
        return env_with_text(je, e, s1, [&](const char* c1) { return fn(Handle{e}, c1); });                           \
    }
#define A_ESL(jn, fn)                                                                                                 \
    NATIVE(jlong, jn)(JNIEnv * je, jclass, jlong e, jstring s1, jlong h1)                                             \
    {                                                                                                                 \
        if (any_null(je, {e, h1})) {                                                                                  \
            return 0;                                                                                                 \
        }                                                                                                             \
        return env_with_text(je, e, s1, [&](const char* c1) { return fn(Handle{e}, c1, Handle{h1}); });               \
    }
#define A_ESII(jn, fn)                                                                                                \
    NATIVE(jlong, jn)(JNIEnv * je, jclass, jlong e, jstring s1, jint i1, jint i2)                                     \
    {                                                                                                                 \
        if (any_null(je, {e})) {                                                                                      \
            return 0;                                                                                                 \
        }                                                                                                             \
        return env_with_text(je, e, s1, [&](const char* c1) { return fn(Handle{e}, c1, widen(i1), widen(i2)); });     \
    }
#define A_ESIIL(jn, fn)                                                                                               \
    NATIVE(jlong, jn)(JNIEnv * je, jclass, jlong e, jstring s1, jint i1, jint i2, jlong h1)                           \
    {                                                                                                                 \
        if (any_null(je, {e, h1})) {                                                                                  \
            return 0;                                                                                                 \
        }                                                                                                             \
        return env_with_text(je, e, s1, [&](const char* c1) { return fn(Handle{e}, c1, widen(i1), widen(i2), Handle{h1}); });\
    }

// Family B: handle results of functions without an environment.
#define B_N(jn, fn)                                                                                                   \
    NATIVE(jlong, jn)(JNIEnv * je, jclass) { return loose_checked(je, fn()); }
#define B_L(jn, fn)                                                                                                   \
    NATIVE(jlong, jn)(JNIEnv * je, jclass, jlong h1)                                                                  \
    {                                                                                                                 \
        if (any_null(je, {h1})) {                                                                                     \
            return 0;                                                                                                 \
        }                                                                                                             \
        return loose_checked(je, fn(Handle{h1}));                                                                     \
    }
#define B_LL(jn, fn)                                                                                                  \
    NATIVE(jlong, jn)(JNIEnv * je, jclass, jlong h1, jlong h2)                                                        \
    {                                                                                                                 \
        if (any_null(je, {h1, h2})) {                                                                                 \
            return 0;                                                                                                 \
        }                                                                                                             \
        return loose_checked(je, fn(Handle{h1}, Handle{h2}));                                                         \
    }
// The index is widened like a size, so -1 reaches fn as a huge index, and the range is left to fn
// to judge.
#define B_LI(jn, fn)                                                                                                  \
    NATIVE(jlong, jn)(JNIEnv * je, jclass, jlong h1, jint i1)                                                         \
    {                                                                                                                 \
        if (any_null(je, {h1})) {                                                                                     \
            return 0;                                                                                                 \
        }                                                                                                             \
        return loose_checked(je, fn(Handle{h1}, widen(i1)));                                                          \
    }

// Family C: int results passed on untested; out-parameters of predicates are not asked for.
#define C_L(jn, fn)                                                                                                   \
    NATIVE(jint, jn)(JNIEnv * je, jclass, jlong h1)                                                                   \
    {                                                                                                                 \
        if (any_null(je, {h1})) {                                                                                     \
            return 0;                                                                                                 \
        }                                                                                                             \
        return static_cast<jint>(fn(Handle{h1}));                                                                     \
    }
// predicate picks its overload from the type of fn, so one macro covers functions with no, one or
// two out-parameters. It is defined further down, which works because the name is looked up where
// the macro is expanded.
#define C_LL(jn, fn)                                                                                                  \
    NATIVE(jint, jn)(JNIEnv * je, jclass, jlong h1, jlong h2)                                                         \
    {                                                                                                                 \
        if (any_null(je, {h1, h2})) {                                                                                 \
            return 0;                                                                                                 \
        }                                                                                                             \
        return static_cast<jint>(predicate(fn, Handle{h1}, Handle{h2}));                                             \
    }
// Both texts stay alive until fn has returned, since c1 and c2 are destroyed at the end of the
// body. If the second one fails, the first is released by its destructor and the 0 returned goes
// with the pending exception.
#define C_LSS(jn, fn)                                                                                                 \
    NATIVE(jint, jn)(JNIEnv * je, jclass, jlong h1, jstring s1, jstring s2)                                           \
    {                                                                                                                 \
        if (any_null(je, {h1})) {                                                                                     \
            return 0;                                                                                                 \
        }                                                                                                             \
        JavaChars c1(je, s1);                                                                                         \
        if (!c1.ok()) {                                                                                               \
            return 0;                                                                                                 \
        }                                                                                                             \
        JavaChars c2(je, s2);                                                                                         \
        if (!c2.ok()) {                                                                                               \
            return 0;                                                                                                 \
        }                                                                                                             \
        return fn(Handle{h1}, c1.get(), c2.get());                                                                    \
    }

// Family E: void methods; with an environment, a non-zero status raises its last error.
#define E_E(jn, fn)                                                                                                   \
    NATIVE(void, jn)(JNIEnv * je, jclass, jlong e)                                                                    \
    {                                                                                                                 \
        if (!any_null(je, {e}) && fn(Handle{e}) != 0) {                                                               \
            raise_last_error(je, e);                                                                                  \
        }                                                                                                             \
    }
// any_null comes first in the condition, so with a null handle fn is not called and
// raise_last_error is not reached with a null environment.
#define E_EL(jn, fn)                                                                                                  \
    NATIVE(void, jn)(JNIEnv * je, jclass, jlong e, jlong h1)                                                          \
    {                                                                                                                 \
        if (!any_null(je, {e, h1}) && fn(Handle{e}, Handle{h1}) != 0) {                                               \
            raise_last_error(je, e);                                                                                  \
        }                                                                                                             \
    }
// i1 goes through as a plain int and is not widened: here it is a number such as an interpolation
// group, not a size.
#define E_EI(jn, fn)                                                                                                  \
    NATIVE(void, jn)(JNIEnv * je, jclass, jlong e, jint i1)                                                           \
    {                                                                                                                 \
        if (!any_null(je, {e}) && fn(Handle{e}, i1) != 0) {                                                           \
            raise_last_error(je, e);                                                                                  \
        }                                                                                                             \
    }
// The result is discarded. Used chiefly for the destroy functions, after which nothing is left
// behind h1 that could be asked for an error; the Java side must not use such a handle again.
#define E_L(jn, fn)                                                                                                   \
    NATIVE(void, jn)(JNIEnv * je, jclass, jlong h1)                                                                   \
    {                                                                                                                 \
        if (!any_null(je, {h1})) {                                                                                    \
            (void)fn(Handle{h1});                                                                                     \
        }                                                                                                             \
    }

// Family F: text results.
#define F_N(jn, fn)                                                                                                   \
    NATIVE(jstring, jn)(JNIEnv * je, jclass) { return owned_text(je, fn()); }
#define F_L(jn, fn)                                                                                                   \
    NATIVE(jstring, jn)(JNIEnv * je, jclass, jlong h1)                                                                \
    {                                                                                                                 \
        if (any_null(je, {h1})) {                                                                                     \
            return nullptr;                                                                                           \
        }                                                                                                             \
        return owned_text(je, fn(Handle{h1}));                                                                        \
    }
// The null test is made here, ahead of owned_text, because an environment is at hand and its last
// error says more than the general message owned_text would raise.
#define F_EL(jn, fn)                                                                                                  \
    NATIVE(jstring, jn)(JNIEnv * je, jclass, jlong e, jlong h1)                                                       \
    {                                                                                                                 \
        if (any_null(je, {e, h1})) {                                                                                  \
            return nullptr;                                                                                           \
        }                                                                                                             \
        char* text = fn(Handle{e}, Handle{h1});                                                                       \
        if (!text) {                                                                                                  \
            raise_last_error(je, e);                                                                                  \
            return nullptr;                                                                                           \
        }                                                                                                             \
        return owned_text(je, text);                                                                                  \
    }
// Uses java_string and not owned_text: the message is not handed over, just as raise_last_error
// does not free it. When fn returns null, Java gets an empty string and no exception.
#define F_E(jn, fn)                                                                                                   \
    NATIVE(jstring, jn)(JNIEnv * je, jclass, jlong e)                                                                 \
    {                                                                                                                 \
        if (any_null(je, {e})) {                                                                                      \
            return nullptr;                                                                                           \
        }                                                                                                             \
        return java_string(je, fn(Handle{e}));                                                                        \
    }

namespace {

// The predicates with out-parameters are asked without them.
template <typename R, typename A, typename B>
R predicate(R (*fn)(A, B), Handle a, Handle b)
{
    // The Handle arguments take the types A and B here, deduced from fn, which is why the macros
    // can pass them untyped.
    return fn(a, b);
}
template <typename A, typename B, typename O>
int predicate(int (*fn)(A, B, O*), Handle a, Handle b)
{
    return fn(a, b, nullptr);
}
template <typename A, typename B, typename O>
int predicate(int (*fn)(A, B, O*, O*), Handle a, Handle b)
{
    // Both out-parameters must share the type O for this overload to match, as the two types of an
    // array and the two widths of a floating-point type do.
    return fn(a, b, nullptr, nullptr);
}

} // namespace

// The methods that only forward, by family and Java signature (E an environment,
// L another handle, I an int, S a string, N nothing).
A_E(bron_1get_1bool_1type, bron_get_bool_type)
A_E(bron_1get_1rational_1type, bron_get_rational_type)
A_E(bron_1get_1integer_1type, bron_get_integer_type)
A_E(bron_1get_1fp_1roundingmode_1type, bron_get_fp_roundingmode_type)
A_E(bron_1make_1true, bron_make_true)
A_E(bron_1make_1false, bron_make_false)
A_E(bron_1make_1fp_1roundingmode_1nearest_1even, bron_make_fp_roundingmode_nearest_even)
A_E(bron_1make_1fp_1roundingmode_1zero, bron_make_fp_roundingmode_zero)
A_E(bron_1make_1fp_1roundingmode_1plus_1inf, bron_make_fp_roundingmode_plus_inf)
A_E(bron_1make_1fp_1roundingmode_1minus_1inf, bron_make_fp_roundingmode_minus_inf)
A_E(bron_1get_1model, ::bron_get_model)
A_E(bron_1create_1model_1iterator, ::bron_create_model_iterator)

A_EI(bron_1get_1bv_1type, bron_get_bv_type)

A_EII(bron_1get_1fp_1type, bron_get_fp_type)
A_EII(bron_1make_1fp_1plus_1inf, bron_make_fp_plus_inf)
A_EII(bron_1make_1fp_1minus_1inf, bron_make_fp_minus_inf)
A_EII(bron_1make_1fp_1nan, bron_make_fp_nan)

A_EL(bron_1make_1not, bron_make_not)
A_EL(bron_1make_1floor, bron_make_floor)
A_EL(bron_1make_1constant, bron_make_constant)
A_EL(bron_1make_1int_1from_1ubv, bron_make_int_from_ubv)
A_EL(bron_1make_1int_1from_1sbv, bron_make_int_from_sbv)
A_EL(bron_1make_1bv_1not, bron_make_bv_not)
A_EL(bron_1make_1bv_1neg, bron_make_bv_neg)
A_EL(bron_1make_1fp_1neg, bron_make_fp_neg)
A_EL(bron_1make_1fp_1abs, bron_make_fp_abs)
A_EL(bron_1make_1fp_1isnan, bron_make_fp_isnan)
A_EL(bron_1make_1fp_1isinf, bron_make_fp_isinf)
A_EL(bron_1make_1fp_1iszero, bron_make_fp_iszero)
A_EL(bron_1make_1fp_1issubnormal, bron_make_fp_issubnormal)
A_EL(bron_1make_1fp_1isnormal, bron_make_fp_isnormal)
A_EL(bron_1make_1fp_1isneg, bron_make_fp_isneg)
A_EL(bron_1make_1fp_1ispos, bron_make_fp_ispos)
A_EL(bron_1make_1fp_1as_1ieeebv, bron_make_fp_as_ieeebv)
A_EL(bron_1get_1model_1value, bron_get_model_value)

A_ELL(bron_1get_1array_1type, bron_get_array_type)
A_ELL(bron_1make_1iff, bron_make_iff)
A_ELL(bron_1make_1or, bron_make_or)
A_ELL(bron_1make_1and, bron_make_and)
A_ELL(bron_1make_1equal, bron_make_equal)
A_ELL(bron_1make_1eq, bron_make_eq)
A_ELL(bron_1make_1leq, bron_make_leq)
A_ELL(bron_1make_1plus, bron_make_plus)
A_ELL(bron_1make_1times, bron_make_times)
A_ELL(bron_1make_1array_1read, bron_make_array_read)
A_ELL(bron_1make_1array_1const, bron_make_array_const)
A_ELL(bron_1make_1bv_1concat, bron_make_bv_concat)
A_ELL(bron_1make_1bv_1or, bron_make_bv_or)
A_ELL(bron_1make_1bv_1xor, bron_make_bv_xor)
A_ELL(bron_1make_1bv_1and, bron_make_bv_and)
A_ELL(bron_1make_1bv_1lshl, bron_make_bv_lshl)
A_ELL(bron_1make_1bv_1lshr, bron_make_bv_lshr)
A_ELL(bron_1make_1bv_1ashr, bron_make_bv_ashr)
A_ELL(bron_1make_1bv_1plus, bron_make_bv_plus)
A_ELL(bron_1make_1bv_1minus, bron_make_bv_minus)
A_ELL(bron_1make_1bv_1times, bron_make_bv_times)
A_ELL(bron_1make_1bv_1udiv, bron_make_bv_udiv)
A_ELL(bron_1make_1bv_1urem, bron_make_bv_urem)
A_ELL(bron_1make_1bv_1sdiv, bron_make_bv_sdiv)
A_ELL(bron_1make_1bv_1srem, bron_make_bv_srem)
A_ELL(bron_1make_1bv_1ult, bron_make_bv_ult)
A_ELL(bron_1make_1bv_1uleq, bron_make_bv_uleq)
A_ELL(bron_1make_1bv_1slt, bron_make_bv_slt)
A_ELL(bron_1make_1bv_1sleq, bron_make_bv_sleq)
A_ELL(bron_1make_1bv_1comp, bron_make_bv_comp)
A_ELL(bron_1make_1fp_1sqrt, bron_make_fp_sqrt)
A_ELL(bron_1make_1fp_1equal, bron_make_fp_equal)
A_ELL(bron_1make_1fp_1lt, bron_make_fp_lt)
A_ELL(bron_1make_1fp_1leq, bron_make_fp_leq)
A_ELL(bron_1make_1fp_1max, bron_make_fp_max)
A_ELL(bron_1make_1fp_1min, bron_make_fp_min)
A_ELL(bron_1make_1fp_1round_1to_1int, bron_make_fp_round_to_int)
A_ELL(bron_1make_1copy_1from, bron_make_copy_from)

A_ELLL(bron_1make_1term_1ite, bron_make_term_ite)
A_ELLL(bron_1make_1array_1write, bron_make_array_write)
A_ELLL(bron_1make_1fp_1plus, bron_make_fp_plus)
A_ELLL(bron_1make_1fp_1minus, bron_make_fp_minus)
A_ELLL(bron_1make_1fp_1times, bron_make_fp_times)
A_ELLL(bron_1make_1fp_1div, bron_make_fp_div)

A_EIL(bron_1make_1int_1to_1bv, bron_make_int_to_bv)
A_EIL(bron_1make_1bv_1rol, bron_make_bv_rol)
A_EIL(bron_1make_1bv_1ror, bron_make_bv_ror)
A_EIL(bron_1make_1bv_1sext, bron_make_bv_sext)
A_EIL(bron_1make_1bv_1zext, bron_make_bv_zext)

A_EIIL(bron_1make_1bv_1extract, bron_make_bv_extract)
A_EIIL(bron_1make_1fp_1from_1ieeebv, bron_make_fp_from_ieeebv)

A_EILL(bron_1make_1fp_1to_1bv, bron_make_fp_to_bv)

A_EIILL(bron_1make_1fp_1cast, bron_make_fp_cast)
A_EIILL(bron_1make_1fp_1from_1sbv, bron_make_fp_from_sbv)
A_EIILL(bron_1make_1fp_1from_1ubv, bron_make_fp_from_ubv)

A_ES(bron_1get_1simple_1type, bron_get_simple_type)
A_ES(bron_1make_1number, bron_make_number)
A_ES(bron_1find_1decl, bron_find_decl)
A_ES(bron_1from_1string, bron_from_string)
A_ES(bron_1from_1smtlib1, ::bron_from_smtlib1)
A_ES(bron_1from_1smtlib2, bron_from_smtlib2)

A_ESL(bron_1declare_1function, bron_declare_function)

A_ESII(bron_1make_1bv_1number, bron_make_bv_number)
A_ESII(bron_1make_1fp_1bits_1number, bron_make_fp_bits_number)

A_ESIIL(bron_1make_1fp_1rat_1number, bron_make_fp_rat_number)

B_N(bron_1create_1config, bron_create_config)

B_L(bron_1create_1env, bron_create_env)
B_L(bron_1term_1get_1type, bron_term_get_type)
B_L(bron_1term_1get_1decl, bron_term_get_decl)
B_L(bron_1decl_1get_1return_1type, bron_decl_get_return_type)
B_L(bron_1model_1create_1iterator, ::bron_model_create_iterator)

B_LL(bron_1create_1shared_1env, bron_create_shared_env)
B_LL(bron_1model_1eval, ::bron_model_eval)

B_LI(bron_1term_1get_1arg, bron_term_get_arg)
B_LI(bron_1decl_1get_1arg_1type, bron_decl_get_arg_type)

C_LL(bron_1is_1bool_1type, bron_is_bool_type)
C_LL(bron_1is_1rational_1type, bron_is_rational_type)
C_LL(bron_1is_1integer_1type, bron_is_integer_type)
C_LL(bron_1is_1bv_1type, bron_is_bv_type)
C_LL(bron_1is_1array_1type, bron_is_array_type)
C_LL(bron_1is_1fp_1type, bron_is_fp_type)
C_LL(bron_1is_1fp_1roundingmode_1type, bron_is_fp_roundingmode_type)
C_LL(bron_1type_1equals, bron_type_equals)
C_LL(bron_1decl_1get_1tag, bron_decl_get_tag)
C_LL(bron_1term_1is_1true, bron_term_is_true)
C_LL(bron_1term_1is_1false, bron_term_is_false)
C_LL(bron_1term_1is_1boolean_1constant, bron_term_is_boolean_constant)
C_LL(bron_1term_1is_1atom, bron_term_is_atom)
C_LL(bron_1term_1is_1number, bron_term_is_number)
C_LL(bron_1term_1is_1and, bron_term_is_and)
C_LL(bron_1term_1is_1or, bron_term_is_or)
C_LL(bron_1term_1is_1not, bron_term_is_not)
C_LL(bron_1term_1is_1iff, bron_term_is_iff)
C_LL(bron_1term_1is_1term_1ite, bron_term_is_term_ite)
C_LL(bron_1term_1is_1constant, bron_term_is_constant)
C_LL(bron_1term_1is_1uf, bron_term_is_uf)
C_LL(bron_1term_1is_1equal, bron_term_is_equal)
C_LL(bron_1term_1is_1leq, bron_term_is_leq)
C_LL(bron_1term_1is_1plus, bron_term_is_plus)
C_LL(bron_1term_1is_1times, bron_term_is_times)
C_LL(bron_1term_1is_1floor, bron_term_is_floor)
C_LL(bron_1term_1is_1array_1read, bron_term_is_array_read)
C_LL(bron_1term_1is_1array_1write, bron_term_is_array_write)
C_LL(bron_1term_1is_1array_1const, bron_term_is_array_const)
C_LL(bron_1term_1is_1int_1to_1bv, bron_term_is_int_to_bv)
C_LL(bron_1term_1is_1int_1from_1ubv, bron_term_is_int_from_ubv)
C_LL(bron_1term_1is_1int_1from_1sbv, bron_term_is_int_from_sbv)
C_LL(bron_1term_1is_1bv_1concat, bron_term_is_bv_concat)
C_LL(bron_1term_1is_1bv_1extract, bron_term_is_bv_extract)
C_LL(bron_1term_1is_1bv_1or, bron_term_is_bv_or)
C_LL(bron_1term_1is_1bv_1xor, bron_term_is_bv_xor)
C_LL(bron_1term_1is_1bv_1and, bron_term_is_bv_and)
C_LL(bron_1term_1is_1bv_1not, bron_term_is_bv_not)
C_LL(bron_1term_1is_1bv_1plus, bron_term_is_bv_plus)
C_LL(bron_1term_1is_1bv_1minus, bron_term_is_bv_minus)
C_LL(bron_1term_1is_1bv_1times, bron_term_is_bv_times)
C_LL(bron_1term_1is_1bv_1neg, bron_term_is_bv_neg)
C_LL(bron_1term_1is_1bv_1udiv, bron_term_is_bv_udiv)
C_LL(bron_1term_1is_1bv_1urem, bron_term_is_bv_urem)
C_LL(bron_1term_1is_1bv_1sdiv, bron_term_is_bv_sdiv)
C_LL(bron_1term_1is_1bv_1srem, bron_term_is_bv_srem)
C_LL(bron_1term_1is_1bv_1ult, bron_term_is_bv_ult)
C_LL(bron_1term_1is_1bv_1uleq, bron_term_is_bv_uleq)
C_LL(bron_1term_1is_1bv_1slt, bron_term_is_bv_slt)
C_LL(bron_1term_1is_1bv_1sleq, bron_term_is_bv_sleq)
C_LL(bron_1term_1is_1bv_1lshl, bron_term_is_bv_lshl)
C_LL(bron_1term_1is_1bv_1lshr, bron_term_is_bv_lshr)
C_LL(bron_1term_1is_1bv_1ashr, bron_term_is_bv_ashr)
C_LL(bron_1term_1is_1bv_1zext, bron_term_is_bv_zext)
C_LL(bron_1term_1is_1bv_1sext, bron_term_is_bv_sext)
C_LL(bron_1term_1is_1bv_1rol, bron_term_is_bv_rol)
C_LL(bron_1term_1is_1bv_1ror, bron_term_is_bv_ror)
C_LL(bron_1term_1is_1bv_1comp, bron_term_is_bv_comp)
C_LL(bron_1term_1is_1fp_1equal, bron_term_is_fp_equal)
C_LL(bron_1term_1is_1fp_1lt, bron_term_is_fp_lt)
C_LL(bron_1term_1is_1fp_1leq, bron_term_is_fp_leq)
C_LL(bron_1term_1is_1fp_1neg, bron_term_is_fp_neg)
C_LL(bron_1term_1is_1fp_1plus, bron_term_is_fp_plus)
C_LL(bron_1term_1is_1fp_1minus, bron_term_is_fp_minus)
C_LL(bron_1term_1is_1fp_1times, bron_term_is_fp_times)
C_LL(bron_1term_1is_1fp_1div, bron_term_is_fp_div)
C_LL(bron_1term_1is_1fp_1cast, bron_term_is_fp_cast)
C_LL(bron_1term_1is_1fp_1to_1bv, bron_term_is_fp_to_bv)
C_LL(bron_1term_1is_1fp_1isnan, bron_term_is_fp_isnan)
C_LL(bron_1term_1is_1fp_1isinf, bron_term_is_fp_isinf)
C_LL(bron_1term_1is_1fp_1iszero, bron_term_is_fp_iszero)
C_LL(bron_1term_1is_1fp_1issubnormal, bron_term_is_fp_issubnormal)
C_LL(bron_1term_1is_1fp_1roundingmode_1nearest_1even, bron_term_is_fp_roundingmode_nearest_even)
C_LL(bron_1term_1is_1fp_1roundingmode_1zero, bron_term_is_fp_roundingmode_zero)
C_LL(bron_1term_1is_1fp_1roundingmode_1plus_1inf, bron_term_is_fp_roundingmode_plus_inf)
C_LL(bron_1term_1is_1fp_1roundingmode_1minus_1inf, bron_term_is_fp_roundingmode_minus_inf)
C_LL(bron_1term_1is_1fp_1from_1sbv, bron_term_is_fp_from_sbv)
C_LL(bron_1term_1is_1fp_1from_1ubv, bron_term_is_fp_from_ubv)
C_LL(bron_1term_1is_1fp_1as_1ieeebv, bron_term_is_fp_as_ieeebv)
C_LL(bron_1term_1is_1fp_1from_1ieeebv, bron_term_is_fp_from_ieeebv)

#if BRON_LINUX_BUILD
// The Linux build's division terms and integer numerals.
A_ELL(bron_1make_1divide, bron_make_divide)
C_LL(bron_1term_1is_1divide, bron_term_is_divide)

NATIVE(jlong, bron_1make_1int_1number)(JNIEnv* je, jclass, jlong e, jint value)
{
    if (any_null(je, {e})) {
        return 0;
    }
    return env_checked(je, e, bron_make_int_number(Handle{e}, value));
}

NATIVE(jlong, bron_1make_1bv_1int_1number)(JNIEnv* je, jclass, jlong e, jint value, jint width)
{
    if (any_null(je, {e})) {
        return 0;
    }
    // Refused here: widened, a negative width would ask for a vast type.
    if (width < 1) {
        // A width of 0 ends here too, with the message "invalid bit-vector width: 0". Whether
        // value fits into the width is not examined at this point.
        throwException(je, illegal_argument, ("invalid bit-vector width: " + std::to_string(width)).c_str());
        return 0;
    }
    return env_checked(je, e, bron_make_bv_int_number(Handle{e}, value, widen(width)));
}
#endif

C_L(bron_1term_1id, bron_term_id)
C_L(bron_1term_1arity, bron_term_arity)
C_L(bron_1decl_1id, bron_decl_id)
C_L(bron_1decl_1get_1arity, bron_decl_get_arity)
C_L(bron_1solve, bron_solve)
C_L(bron_1model_1iterator_1has_1next, ::bron_model_iterator_has_next)
C_L(bron_1create_1itp_1group, bron_create_itp_group)

C_LSS(bron_1set_1option, bron_set_option)


E_E(bron_1push_1backtrack_1point, bron_push_backtrack_point)
E_E(bron_1pop_1backtrack_1point, bron_pop_backtrack_point)

E_EL(bron_1assert_1formula, bron_assert_formula)

E_EI(bron_1set_1itp_1group, bron_set_itp_group)

E_L(bron_1destroy_1config, bron_destroy_config)
E_L(bron_1destroy_1env, bron_destroy_env)
E_L(bron_1destroy_1model, ::bron_destroy_model)
E_L(bron_1destroy_1model_1iterator, ::bron_destroy_model_iterator)
E_L(bron_1reset_1env, bron_reset_env)

F_L(bron_1type_1repr, bron_type_repr)
F_L(bron_1decl_1get_1name, bron_decl_get_name)
F_L(bron_1decl_1repr, bron_decl_repr)
F_L(bron_1term_1repr, bron_term_repr)

F_EL(bron_1to_1smtlib1, ::bron_to_smtlib1)
F_EL(bron_1to_1smtlib2, bron_to_smtlib2)
F_EL(bron_1to_1smtlib2_1term, bron_to_smtlib2_term)

F_N(bron_1get_1version, bron_get_version)

F_E(bron_1last_1error_1message, bron_last_error_message)

// The methods with lists, numbers and out-values.

NATIVE(jlong, bron_1make_1int_1modular_1congruence)(JNIEnv* je, jclass, jlong e, jstring modulus, jlong t1, jlong t2)
{
    if (any_null(je, {e, t1, t2})) {
        return 0;
    }
    // The modulus comes as decimal text, so its size is not bounded by a Java long; it is parsed
    // here into a GMP integer for the C API.
    JavaChars digits(je, modulus);
    if (!digits.ok()) {
        return 0;
    }
    mpz_t m;
    // A text GMP cannot read would leave the modulus undefined.
    if (mpz_init_set_str(m, digits.get(), 10) != 0) {
        // GMP initialises m even when the parse fails, so it has to be cleared on this path too.
        // With base 10, 12 is read as twelve while 0x1F is refused.
        mpz_clear(m);
        throwException(je, illegal_argument, "Modulus passed to Brontal is not a decimal integer");
        return 0;
    }
    digits.release();
    bron_term result = bron_make_int_modular_congruence(Handle{e}, m, Handle{t1}, Handle{t2});
    // Every path after the initialisation clears m exactly once; here it is done ahead of
    // env_checked, so the error path needs no cleanup of its own.
    mpz_clear(m);
    return env_checked(je, e, result);
}

NATIVE(jlong, bron_1get_1function_1type)(JNIEnv* je, jclass, jlong e, jlongArray params, jint count, jlong ret)
{
    if (any_null(je, {e, ret})) {
        return 0;
    }
    HandleList<bron_type> list(je, params);
    // ok() has to be asked before holds(): for a null array the length is 0, and holds() with a
    // count of 2 would raise a second exception over the first.
    if (!list.ok() || !list.holds(count)) {
        return 0;
    }
    bron_type result = bron_get_function_type(Handle{e}, list.data(), widen(count), Handle{ret});
    list.drop();
    return env_checked(je, e, result);
}

namespace {

// An application of d to the arguments, which must be exactly as many as its arity.
jlong application(JNIEnv* je, jlong e, jlong d, jlongArray args, bron_term (*make)(bron_env, bron_decl, const bron_term*))
{
    if (any_null(je, {e, d})) {
        return 0;
    }
    HandleList<bron_term> list(je, args);
    if (!list.ok()) {
        return 0;
    }
    // make takes no count and can only go by the arity of d when it reads the buffer, so a shorter
    // array would be read past its end. An arity of 2 with three arguments is refused as well.
    if (bron_decl_get_arity(Handle{d}) != static_cast<std::size_t>(list.size())) {
        throwException(je, illegal_argument, "Argument count passed to Brontal differs from the arity");
        return 0;
    }
    bron_term result = make(Handle{e}, Handle{d}, list.data());
    list.drop();
    return env_checked(je, e, result);
}

} // namespace

NATIVE(jlong, bron_1make_1uf)(JNIEnv* je, jclass, jlong e, jlong d, jlongArray args)
{
    return application(je, e, d, args, bron_make_uf);
}

NATIVE(jlong, bron_1make_1term)(JNIEnv* je, jclass, jlong e, jlong d, jlongArray args)
{
    return application(je, e, d, args, bron_make_term);
}

NATIVE(jlong, bron_1apply_1substitution)
(JNIEnv* je, jclass, jlong e, jlong t, jint count, jlongArray to_subst, jlongArray values)
{
    if (any_null(je, {e, t})) {
        return 0;
    }
    // Both lists are checked against the same count, not against each other, so the arrays may
    // differ in length as long as each holds count entries. If the second fails, the destructor of
    // from frees the first.
    HandleList<bron_term> from(je, to_subst);
    if (!from.ok() || !from.holds(count)) {
        return 0;
    }
    HandleList<bron_term> to(je, values);
    if (!to.ok() || !to.holds(count)) {
        return 0;
    }
    bron_term result = bron_apply_substitution(Handle{e}, Handle{t}, widen(count), from.data(), to.data());
    to.drop();
    from.drop();
    return env_checked(je, e, result);
}

NATIVE(jlong, bron_1get_1interpolant)(JNIEnv* je, jclass, jlong e, jintArray groups, jint count)
{
    if (any_null(je, {e})) {
        return 0;
    }
    if (!groups) {
        throwException(je, illegal_argument, null_passed);
        return 0;
    }
    // Group numbers are plain ints and 0 is not refused, so HandleList, which rejects zero
    // entries, does not serve here and its null and count checks are repeated by hand.
    if (count < 0 || count > je->GetArrayLength(groups)) {
        throwException(je, illegal_argument, "Count out of range of the array passed to Brontal");
        return 0;
    }
    jint* elements = je->GetIntArrayElements(groups, nullptr);
    if (!elements) {
        return 0;
    }
    bron_term result = bron_get_interpolant(Handle{e}, reinterpret_cast<int*>(elements), widen(count));
    // Mode 0 copies the elements back as well as freeing them, unlike JNI_ABORT in HandleList, so
    // anything the call wrote to the groups would show in the Java array. It runs before
    // env_checked may raise.
    je->ReleaseIntArrayElements(groups, elements, 0);
    return env_checked(je, e, result);
}

NATIVE(jint, bron_1solve_1with_1assumptions)(JNIEnv* je, jclass, jlong e, jlongArray assumptions, jint count)
{
    if (any_null(je, {e})) {
        return 0;
    }
    HandleList<bron_term> list(je, assumptions);
    if (!list.ok() || !list.holds(count)) {
        return 0;
    }
    // The status goes to Java untested: this method raises no exception of its own when the solver
    // reports a failure, so the caller has to look at the value. The buffer lives until the return
    // and is freed by the list's destructor.
    return bron_solve_with_assumptions(Handle{e}, list.data(), widen(count));
}

// Family D: type accessors that only the Java side has.

NATIVE(jint, bron_1get_1bv_1type_1size)(JNIEnv* je, jclass, jlong e, jlong t)
{
    if (any_null(je, {e, t})) {
        return 0;
    }
    std::size_t width = 0;
    // Answers other than 1 count as not a bit-vector, an error code included. The -1 that follows
    // is not seen in Java, since the exception is pending; for a 32-bit type the result is 32.
    if (bron_is_bv_type(Handle{e}, Handle{t}, &width) != 1) {
        throwException(je, illegal_argument, "Cannot get size of non-bv term");
        return -1;
    }
    return static_cast<jint>(width);
}

NATIVE(jlong, bron_1get_1array_1index_1type)(JNIEnv* je, jclass, jlong e, jlong t)
{
    if (any_null(je, {e, t})) {
        return 0;
    }
    bron_type index{nullptr};
    // The element type is not asked for, so its slot is null; the sibling below leaves the first
    // slot null instead. index is read after the answer has been found to be 1.
    if (bron_is_array_type(Handle{e}, Handle{t}, &index, nullptr) != 1) {
        throwException(je, illegal_argument, "Cannot get index type of non-array type");
        return -1;
    }
    return to_java(index.ptr);
}

NATIVE(jlong, bron_1get_1array_1element_1type)(JNIEnv* je, jclass, jlong e, jlong t)
{
    if (any_null(je, {e, t})) {
        return 0;
    }
    bron_type element{nullptr};
    // Here the first slot is null and the second is read. Swapping the two would silently return
    // the index type, since both slots have the same type.
    if (bron_is_array_type(Handle{e}, Handle{t}, nullptr, &element) != 1) {
        throwException(je, illegal_argument, "Cannot get element type of non-array type");
        return -1;
    }
    return to_java(element.ptr);
}

NATIVE(jint, bron_1get_1fp_1type_1exp_1width)(JNIEnv* je, jclass, jlong e, jlong t)
{
    if (any_null(je, {e, t})) {
        return 0;
    }
    std::size_t width = 0;
    // The exponent width comes through the first size_t slot, the mantissa width through the
    // second in the method after this one. The compiler cannot tell them apart, so the position is
    // what counts.
    if (bron_is_fp_type(Handle{e}, Handle{t}, &width, nullptr) != 1) {
        throwException(je, illegal_argument, "Cannot get exponent width of non-fp term");
        return -1;
    }
    return static_cast<jint>(width);
}

NATIVE(jint, bron_1get_1fp_1type_1mant_1width)(JNIEnv* je, jclass, jlong e, jlong t)
{
    if (any_null(je, {e, t})) {
        return 0;
    }
    std::size_t width = 0;
    // Returns the width as the library counts it; no bit is added or taken off here.
    if (bron_is_fp_type(Handle{e}, Handle{t}, nullptr, &width) != 1) {
        throwException(je, illegal_argument, "Cannot get mantissa width of non-fp term");
        return -1;
    }
    return static_cast<jint>(width);
}

// Family G: lists of terms.

NATIVE(jlongArray, bron_1get_1theory_1lemmas)(JNIEnv* je, jclass, jlong e)
{
    // The four list methods differ in nothing but the function they pass: env_list tests the
    // environment, raises a null list as an error and has the native array freed after the copy.
    return env_list(je, e, bron_get_theory_lemmas);
}

NATIVE(jlongArray, bron_1get_1unsat_1assumptions)(JNIEnv* je, jclass, jlong e)
{
    return env_list(je, e, bron_get_unsat_assumptions);
}

NATIVE(jlongArray, bron_1get_1unsat_1core)(JNIEnv* je, jclass, jlong e) { return env_list(je, e, bron_get_unsat_core); }

// Tested like its siblings: the count is unset when the call fails.
NATIVE(jlongArray, bron_1get_1asserted_1formulas)(JNIEnv* je, jclass, jlong e)
{
    return env_list(je, e, bron_get_asserted_formulas);
}

// Callbacks into Java and Java objects.

namespace {

// These names go to FindClass, so underscores stay as they are, unlike the _1 in the exported
// function names, and $ introduces the nested class. Renaming the Java package or the host class
// means changing both places.
const char* const callback_class = "org/vemo_lab/tessel/solvers/brontal5/Brontal5NativeApi$AllSatModelCallback";
const char* const termination_class = "org/vemo_lab/tessel/solvers/brontal5/Brontal5NativeApi$TerminationTest";
const char* const wrapper_class = "org/vemo_lab/tessel/solvers/brontal5/Brontal5NativeApi$NamedTermsWrapper";

// The user data of a callback into Java. The all-SAT record lives in the
// native call's frame and uses that call's env; the termination test may be
// polled from any later native call, so it keeps the JavaVM and asks it for
// the polling thread's env each time.
struct JavaCallbackRecord {
    // Each user fills just the part it needs: the all-SAT call sets env and leaves vm null, the
    // termination test does the reverse. object is likewise the native call's local reference in
    // the first case and a global reference in the second.
    JNIEnv* env;
    JavaVM* vm;
    jmethodID method;
    jobject object;
};

// One all-SAT model handed to the Java callback; 0 (stop) once Java has an exception pending.
int call_java_callback(bron_term* model, int size, void* user_data)
{
    JavaCallbackRecord* record = static_cast<JavaCallbackRecord*>(user_data);
    JNIEnv* je = record->env;
    // Calling into Java with an exception pending is not allowed, so a throw left by an earlier
    // callback or by the termination test ends the enumeration before any array is made.
    if (je->ExceptionCheck() || size < 0) {
        return 0;
    }
    jlongArray array = je->NewLongArray(size);
    if (!array) {
        return 0;
    }
    jlong* buffer = static_cast<jlong*>(std::malloc(sizeof(jlong) * (size > 0 ? size : 1)));
    if (!buffer) {
        throwException(je, out_of_memory, "Cannot allocate memory for allsat result");
        // DeleteLocalRef is among the JNI calls that may be made with an exception pending. All
        // the models arrive inside one native call, so references left behind would pile up until
        // it returns.
        je->DeleteLocalRef(array);
        return 0;
    }
    for (int i = 0; i < size; ++i) {
        buffer[i] = to_java(model[i].ptr);
    }
    je->SetLongArrayRegion(array, 0, size, buffer);
    // The Java method receives the raw handles in the order of the model's terms; a model of three
    // gives a long[3]. It returns nothing, so throwing is its way to stop the enumeration.
    je->CallVoidMethod(record->object, record->method, array);
    int answer = je->ExceptionCheck() ? 0 : 1;
    std::free(buffer);
    je->DeleteLocalRef(array);
    return answer;
}

// Asks the Java test whether to stop; a Java exception, or a thread the JVM
// does not know, counts as a request to stop.
int call_java_termination_test(void* user_data)
{
    JavaCallbackRecord* record = static_cast<JavaCallbackRecord*>(user_data);
    JNIEnv* je = nullptr;
    // GetEnv does not attach a thread: one that the JVM does not know gets JNI_EDETACHED and a
    // null env, and the Java test is not consulted.
    if (record->vm->GetEnv(reinterpret_cast<void**>(&je), JNI_VERSION_1_6) != JNI_OK || !je) {
        return 1;
    }
    // An exception from an earlier poll stays pending until the native call returns to Java, so
    // further polls keep asking to stop and do not enter Java again.
    if (je->ExceptionCheck()) {
        return 1;
    }
    // NewGlobalRef returns null when memory runs out, and the record is then stored with that
    // null; it surfaces here, when the solver polls, as an exception.
    if (!record->object) {
        throwException(je, illegal_argument, "Illegal termination test object");
        return 1;
    }
    jboolean stop = je->CallBooleanMethod(record->object, record->method);
    // The value of a call that threw means nothing, so the exception is tested before stop is
    // used. It is left pending, which is why owned_text, owned_list and env_list look for one
    // after the C API returns.
    if (je->ExceptionCheck()) {
        return 1;
    }
    return stop ? 1 : 0;
}

} // namespace

NATIVE(jint, bron_1all_1sat)(JNIEnv* je, jclass, jlong e, jlongArray important, jint count, jobject callback)
{
    if (any_null(je, {e})) {
        return 0;
    }
    HandleList<bron_term> list(je, important);
    if (!list.ok() || !list.holds(count)) {
        return 0;
    }
    // A null callback is refused before any class lookup and before the solver starts, as the
    // method could not be called on it.
    if (!callback) {
        throwException(je, illegal_argument, null_passed);
        return 0;
    }
    jclass cls = je->FindClass(callback_class);
    if (!cls) {
        return 0;
    }
    // ([J)V is a method taking a long[] and returning nothing; call_java_callback builds its
    // argument to fit. If the name or signature in Java changes, the lookup fails at run time with
    // NoSuchMethodError pending.
    jmethodID method = je->GetMethodID(cls, "callback", "([J)V");
    if (!method) {
        return 0;
    }
    // The record sits on this frame and borrows callback, the native call's local reference. That
    // is enough as long as the callbacks run before bron_all_sat returns and on the thread je
    // belongs to; nothing may use its address afterwards.
    JavaCallbackRecord record{je, nullptr, method, callback};
    // The return value is the library's own and is passed on as it is. An exception thrown by the
    // callback is already pending and surfaces in Java whatever the value says.
    return bron_all_sat(Handle{e}, list.data(), widen(count), call_java_callback, &record);
}

NATIVE(jlong, bron_1set_1termination_1test)(JNIEnv* je, jclass, jlong e, jobject test)
{
    if (any_null(je, {e})) {
        return 0;
    }
    jclass cls = je->FindClass(termination_class);
    if (!cls) {
        return 0;
    }
    // ()Z means no parameters and a boolean result, which call_java_termination_test reads with
    // CallBooleanMethod; the two must change together.
    jmethodID method = je->GetMethodID(cls, "shouldTerminate", "()Z");
    if (!method) {
        return 0;
    }
    // Tested after the lookups, so a class or method that cannot be found is reported ahead of a
    // null test. This raises NullPointerException, where a null handle raises
    // IllegalArgumentException.
    if (!test) {
        throwException(je, null_pointer, "TerminationTest may not be null");
        return 0;
    }
    JavaVM* vm = nullptr;
    if (je->GetJavaVM(&vm) != JNI_OK) {
        return 0;
    }
    // On the heap, because polls may come from later native calls, when this frame is gone. For
    // the same reason test is held through a global reference: the local one ends with this call.
    // vm replaces env, as an env belongs to one thread.
    JavaCallbackRecord* record = static_cast<JavaCallbackRecord*>(std::malloc(sizeof(JavaCallbackRecord)));
    if (!record) {
        throwException(je, out_of_memory, "Cannot allocate native memory for calling Brontal");
        return 0;
    }
    *record = JavaCallbackRecord{nullptr, vm, method, je->NewGlobalRef(test)};
    // The library gets the record's address as user data. If it refuses, the record is undone in
    // full and 0 is returned, so Java has nothing to free.
    if (bron_set_termination_test(Handle{e}, call_java_termination_test, record) != 0) {
        raise_last_error(je, e);
        if (record->object) {
            je->DeleteGlobalRef(record->object);
        }
        std::free(record);
        return 0;
    }
    // Java now owns the record and has to give this value to bron_free_termination_test once. The
    // environment was given the same address, so the record must stay alive as long as the solver
    // may poll it.
    return to_java(record);
}

NATIVE(void, bron_1free_1termination_1test)(JNIEnv* je, jclass, jlong handle)
{
    if (handle == 0) {
        throwException(je, null_pointer, "TerminationTest may not be null");
        return;
    }
    // The value has to be the one that bron_set_termination_test returned, and nothing here can
    // check that. It is used up by this call: a second one with the same value would free the
    // record twice.
    JavaCallbackRecord* record = reinterpret_cast<JavaCallbackRecord*>(static_cast<std::intptr_t>(handle));
    if (record->object) {
        je->DeleteGlobalRef(record->object);
        record->object = nullptr;
    }
    std::free(record);
}

// Writes the entry only when there is one: the C API leaves term and value unset at the end.
NATIVE(jint, bron_1model_1iterator_1next)(JNIEnv* je, jclass, jlong it, jlongArray term, jlongArray value)
{
    if (any_null(je, {it})) {
        return 0;
    }
    // The two arrays serve as out-parameters, each receiving one handle in element 0; further
    // elements are left as they were.
    if (!term || !value) {
        throwException(je, illegal_argument, null_passed);
        return 0;
    }
    // Tested before the step: a failed write after it would lose the entry.
    if (je->GetArrayLength(term) < 1 || je->GetArrayLength(value) < 1) {
        throwException(je, index_out_of_bounds, "Empty array passed to Brontal for a model entry");
        return 0;
    }
    bron_term t{nullptr};
    bron_term v{nullptr};
    int status = ::bron_model_iterator_next(Handle{it}, &t, &v);
    // A status other than 0 leaves both Java arrays untouched, so Java must look at the status
    // before it takes element 0 for a new entry.
    if (status == 0 && !je->ExceptionCheck()) {
        // One jlong serves both writes, as SetLongArrayRegion copies it at once. The check in
        // between avoids a second JNI call with an exception pending.
        jlong out = to_java(v.ptr);
        je->SetLongArrayRegion(value, 0, 1, &out);
        if (!je->ExceptionCheck()) {
            out = to_java(t.ptr);
            je->SetLongArrayRegion(term, 0, 1, &out);
        }
    }
    return status;
}

namespace {

// The C API's named list, released entry by entry as it is copied to Java.
struct NamedList {
    std::size_t count = 0;
    char** names = nullptr;
    bron_term* terms = nullptr;
    // Index of the first name not yet released; those below it have been freed by the copying
    // loop.
    std::size_t next = 0;
    ~NamedList()
    {
        // With three names and a failure at the second, next is 1 and the names at 1 and 2 are
        // freed here. The array of names goes after them, since they are reached through it.
        for (std::size_t i = next; names && i < count; ++i) {
            bron_free(names[i]);
        }
        bron_free(names);
        bron_free(terms);
    }
};

} // namespace

NATIVE(jobject, bron_1named_1list_1from_1smtlib2)(JNIEnv* je, jclass, jlong e, jstring text)
{
    if (any_null(je, {e})) {
        return nullptr;
    }
    JavaChars chars(je, text);
    if (!chars.ok()) {
        return nullptr;
    }
    // Declared ahead of the call so that each later return, after an error or a success, releases
    // what is left of it.
    NamedList list;
    int status = ::bron_named_list_from_smtlib2(Handle{e}, chars.get(), &list.count, &list.names, &list.terms);
    chars.release();
    if (status != 0) {
        // On failure the entries are not relied on: a count of 0 keeps the destructor from walking
        // names, and it then frees just the two array pointers.
        list.count = 0;
        raise_last_error(je, e);
        return nullptr;
    }
    // Java arrays are indexed by a 32-bit int, so a longer list cannot be represented; the test
    // also makes the casts to jsize below exact.
    if (list.count > static_cast<std::size_t>(INT32_MAX)) {
        throwException(je, out_of_memory, "Cannot allocate native memory for passing return value from Brontal");
        return nullptr;
    }
    jclass cls = je->FindClass(wrapper_class);
    if (!cls) {
        // The lookup's own error has to be cleared before throwException may call FindClass again.
        // Java then sees an IllegalArgumentException with this message in its place.
        je->ExceptionClear();
        throwException(je, illegal_argument, "Could not find class NamedTermsWrapper.");
        return nullptr;
    }
    // The constructor takes a long[] and a String[], terms before names. NewObject below passes
    // its arguments in that order, and the compiler does not compare them with this signature.
    jmethodID init = je->GetMethodID(cls, "<init>", "([J[Ljava/lang/String;)V");
    if (!init) {
        je->ExceptionClear();
        throwException(je, illegal_argument, "Could not find constructor of class NamedTermsWrapper!");
        return nullptr;
    }
    jclass string_class = je->FindClass("java/lang/String");
    if (!string_class) {
        return nullptr;
    }
    jsize n = static_cast<jsize>(list.count);
    // Filled with null at first; each element is set in the loop. If this or the next allocation
    // fails, the JVM's error is pending and list cleans up the native side.
    jobjectArray names = je->NewObjectArray(n, string_class, nullptr);
    if (!names) {
        return nullptr;
    }
    jlongArray terms = je->NewLongArray(n);
    if (!terms) {
        return nullptr;
    }
    // next moves forward once an entry is fully stored, so a return from inside the loop leaves
    // the destructor an exact account of what is still owned.
    for (; list.next < list.count; ++list.next) {
        jstring name = java_string(je, list.names[list.next]);
        if (!name) {
            return nullptr;
        }
        bron_free(list.names[list.next]);
        // A return below happens before next is advanced, so the destructor meets this slot again;
        // null keeps the name from being freed twice.
        list.names[list.next] = nullptr;
        jlong term = to_java(list.terms[list.next].ptr);
        jsize i = static_cast<jsize>(list.next);
        je->SetLongArrayRegion(terms, i, 1, &term);
        je->SetObjectArrayElement(names, i, name);
        // Without this each name would hold a local reference until the method returns, and a long
        // list could overflow the JVM's reference table. The array keeps the string alive.
        je->DeleteLocalRef(name);
        // Checked for each entry, so that a failed store ends the loop before java_string is
        // called with an exception pending.
        if (je->ExceptionCheck()) {
            return nullptr;
        }
    }
    jobject wrapper = je->NewObject(cls, init, terms, names);
    // The constructor is Java code and may throw; its exception then reaches the caller as it is.
    if (je->ExceptionCheck()) {
        return nullptr;
    }
    if (!wrapper) {
        throwException(je, illegal_argument, "Could not instantiate NamedTermsWrapper.");
    }
    return wrapper;
}

namespace {

// The names of a Java String[] in UTF-8, copied for one call; each Java
// string is let go as soon as it is copied, so the frame never holds more
// than one of them.
class NameList {
public:
    NameList(JNIEnv* je, jobjectArray array, jsize count)
    {
        // One slot at the least, so an empty list still has a non-null chars and counts as ok();
        // calloc makes the slots null until they are filled.
        std::size_t slots = count > 0 ? static_cast<std::size_t>(count) : 1;
        chars = static_cast<char**>(std::calloc(slots, sizeof(char*)));
        if (!chars) {
            throwException(je, illegal_argument, "Not enough memory for allocation of temporary array.");
            return;
        }
        // One string serves all the names; standard_utf8 clears it at the start of each
        // conversion, so no name carries over into the next.
        std::string text;
        for (; fetched < count; ++fetched) {
            // Each break in this loop leaves an exception pending and fetched at the index that
            // was not completed, which is how the test after the loop tells an early end from a
            // full copy.
            jstring name = static_cast<jstring>(je->GetObjectArrayElement(array, fetched));
            if (je->ExceptionCheck()) {
                break;
            }
            if (!name) {
                throwException(je, illegal_argument, null_passed);
                break;
            }
            bool ok = utf8_chars(je, name, text);
            je->DeleteLocalRef(name);
            if (!ok) {
                break;
            }
            // One byte more than the text for the terminator: ab takes three. The text has no NUL
            // inside, since standard_utf8 refuses an encoded one, so C code reading up to the
            // terminator sees all of it.
            chars[fetched] = static_cast<char*>(std::malloc(text.size() + 1));
            if (!chars[fetched]) {
                throwException(je, out_of_memory, "Cannot allocate native memory for calling Brontal");
                break;
            }
            std::memcpy(chars[fetched], text.c_str(), text.size() + 1);
        }
        // A partial list is of no use to the caller, so it is freed at once and chars becomes
        // null, which turns ok() false. For count 0 the test is 0 < 0 and the empty list stays.
        if (fetched < count) {
            release();
        }
    }
    ~NameList() { release(); }
    NameList(NameList const&) = delete;
    NameList& operator=(NameList const&) = delete;

    bool ok() const { return chars != nullptr; }
    const char** get() const { return const_cast<const char**>(chars); }
    // Frees the first fetched names, then the array, and resets both fields, so the destructor may
    // run after an explicit release without effect.
    void release()
    {
        for (jsize i = 0; chars && i < fetched; ++i) {
            std::free(chars[i]);
        }
        std::free(chars);
        chars = nullptr;
        fetched = 0;
    }

private:
    char** chars = nullptr;
    jsize fetched = 0;
};

// Field f of the wrapper as an array; raises the wrapper's messages when it is missing.
jarray wrapper_field(JNIEnv* je, jobject wrapper, const char* name, const char* signature)
{
    // signature must name the field's exact type; it is also what justifies the cast to jarray
    // below, as both signatures in use are array types.
    jfieldID field = je->GetFieldID(je->GetObjectClass(wrapper), name, signature);
    if (!field) {
        // The lookup leaves NoSuchFieldError pending, and it must be cleared before another
        // exception can be raised in its place.
        je->ExceptionClear();
        // Building the message allocates and may throw std::bad_alloc; the caller's try block is
        // there to catch it.
        throwException(je, illegal_argument, (std::string("Could not find the field '") + name + "'!").c_str());
        return nullptr;
    }
    jarray value = static_cast<jarray>(je->GetObjectField(wrapper, field));
    // A field that exists but holds null gets a message of its own, so "Could not find" and "Could
    // not get" tell the two cases apart.
    if (!value) {
        throwException(je, illegal_argument, (std::string("Could not get the field '") + name + "'!").c_str());
    }
    return value;
}

} // namespace

NATIVE(jstring, bron_1named_1list_1to_1smtlib2)(JNIEnv* je, jclass, jlong e, jobject wrapper)
{
    if (any_null(je, {e})) {
        return nullptr;
    }
    if (!wrapper) {
        throwException(je, illegal_argument, null_passed);
        return nullptr;
    }
    jarray terms_field;
    jarray names_field;
    try {
        terms_field = wrapper_field(je, wrapper, "terms", "[J");
        if (!terms_field) {
            return nullptr;
        }
        names_field = wrapper_field(je, wrapper, "names", "[Ljava/lang/String;");
        if (!names_field) {
            return nullptr;
        }
    } catch (std::bad_alloc const&) {
        throwException(je, out_of_memory, "Cannot allocate native memory for calling Brontal");
        return nullptr;
    }
    // The length of names fixes the count for both; the C API gets a single count, so arrays of
    // unequal length cannot be passed on.
    jsize count = je->GetArrayLength(names_field);
    if (je->GetArrayLength(terms_field) != count) {
        throwException(je, illegal_argument,
                       "Invalid NamedTermsWrapper instance - should have same length in both arrays!");
        return nullptr;
    }
    // Copied rather than pinned, so that no entry reaches the C API unchecked.
    HandleList<bron_term> terms(je, static_cast<jlongArray>(terms_field));
    if (!terms.ok()) {
        return nullptr;
    }
    // Built after the terms, so when a name cannot be converted the destructor of terms frees the
    // handles that were copied already.
    NameList names(je, static_cast<jobjectArray>(names_field), count);
    if (!names.ok()) {
        return nullptr;
    }
    char* text = ::bron_named_list_to_smtlib2(Handle{e}, static_cast<std::size_t>(count), names.get(),
                                                     terms.data());
    // Both inputs are released before the result is tested, so neither path below has them to look
    // after.
    names.release();
    terms.drop();
    // Null is handled here to raise the environment's last error; owned_text would give the
    // general message.
    if (!text) {
        raise_last_error(je, e);
        return nullptr;
    }
    return owned_text(je, text);
}
