#pragma once
// The launcher's two text functions.

// A decimal number, optionally with a leading '-'; defaultValue for an empty
// text or any other byte. Values wrap as 32-bit integers.
int ParseInt(const char* text, int defaultValue);
// Trims bytes 0x00..0x20 from both ends in place (CP949 lead and trail bytes
// 0x80..0xFF are text, never blanks) and returns text.
char* TrimText(char* text);
