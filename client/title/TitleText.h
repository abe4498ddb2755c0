#pragma once
// Texts of the text table used as printf formats are the data's, not the
// code's: a format with more conversions than arguments, or a conversion of
// the wrong kind, must not read what was never passed. FormatChecked takes
// the arguments as a typed list and applies them one by one: %s takes a text,
// %d, %i and %u a number (flags and a width are kept), %% is a percent sign;
// a conversion that does not fit its argument, or that has none, is copied as
// it stands.
#include <initializer_list>
#include <string>

struct FormatArg {
    FormatArg(const char* t) : text(t ? t : ""), isText(true) {}  // NOLINT: lists of values
    FormatArg(int n) : number(n) {}                                // NOLINT
    const char* text = "";
    long long number = 0;
    bool isText = false;
};

std::string FormatChecked(const char* format, std::initializer_list<FormatArg> args);
