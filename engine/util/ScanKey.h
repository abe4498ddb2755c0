#pragma once
// Keyed parameter text: objects are created and notified with texts of
// star-prefixed keys followed by their values, separated by blanks, such as
// "*name car01 *id 3 *pos 1.500000 0.000000 -3.000000".
//
// ScanKey(&text, key, format, outputs...) finds the first occurrence of key
// anywhere in the text (a plain substring search, so "*id" is also found
// inside "*idle"), then reads one value per directive of the format:
//   %d %D %u %U  a 32-bit integer (atoi rules) into any integer output
//   %f %F %g %G  a 32-bit float (atof rules) into a float output
//   %s %S        the token into a char array, cut to the array
//   any other    the token is read and dropped; it takes no output
// A value ends at a blank, a tab, a control character, a star or the end of
// the text. Other characters of the format are ignored. False when the key is
// absent, and then no output is written: callers store a default first.
//
// The read position never passes the text's terminator: values asked for
// beyond the end of the text are empty (0, or ""). Text outputs must be char
// arrays, so every copy is bounded by its field; the text itself is never
// changed and *text is not moved.
#include "platform/Types.h"

#include <cstddef>
#include <type_traits>
#include <utility>

namespace scankey {

enum class Kind : u8 { Signed, Unsigned, Float, Text };

struct Out {
    Kind kind;
    void* target;
    std::size_t size;  // bytes of the integer, or of the char array
};

// Numbers are passed by pointer, texts as char arrays, whose size bounds the copy.
template <class A>
Out Make(A&& arg) {
    using T = std::remove_cvref_t<A>;
    if constexpr (std::is_array_v<T>) {
        static_assert(std::is_same_v<std::remove_extent_t<T>, char>, "text outputs are char arrays");
        return {Kind::Text, arg, std::extent_v<T>};
    } else {
        static_assert(std::is_pointer_v<T>, "number outputs are pointers");
        using P = std::remove_pointer_t<T>;
        static_assert(!std::is_same_v<std::remove_cv_t<P>, char>, "text outputs must be char arrays");
        static_assert(std::is_arithmetic_v<P> && !std::is_const_v<P>, "outputs are numbers or char arrays");
        if constexpr (std::is_floating_point_v<P>) {
            static_assert(std::is_same_v<P, float>, "floats are read as 32-bit floats");
            return {Kind::Float, arg, sizeof(P)};
        } else if constexpr (std::is_signed_v<P>) {
            return {Kind::Signed, arg, sizeof(P)};
        } else {
            return {Kind::Unsigned, arg, sizeof(P)};
        }
    }
}

bool Scan(const char* const* text, const char* key, const char* format, const Out* outs, std::size_t count);

}  // namespace scankey

template <class... Outs>
bool ScanKey(const char* const* text, const char* key, const char* format, Outs&&... outs) {
    const scankey::Out list[] = {scankey::Make(std::forward<Outs>(outs))..., {scankey::Kind::Text, nullptr, 0}};
    return scankey::Scan(text, key, format, list, sizeof...(Outs));
}
