#pragma once
// printf-style formatting into one of 32 rotating static buffers of 1024
// bytes: a result stays valid for the next 31 calls, so callers use it at
// once (paths such as "%s\\bg_lobby.bmp", labels, parameter texts). Output
// longer than 1023 bytes is cut; every result is terminated. Main thread only.
#if defined(__GNUC__)
#define PD_PRINTF_LIKE(f, a) __attribute__((format(printf, f, a)))
#else
#define PD_PRINTF_LIKE(f, a)
#endif

char* FormatTemp(const char* format, ...) PD_PRINTF_LIKE(1, 2);
