// drome.ini and the command line are outside input: any bytes must parse
// without reading or writing out of bounds.
#include "client/settings/CLaunchParams.h"
#include "client/settings/CSettingsFile.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    CSettingsFile file;
    file.SetText(text);
    ClientSettings values;
    file.ReadInto(values);
    int n = 0;
    float f = 0;
    char word[16];
    unsigned hex = 0;
    file.GetValue("BGM", "%d %f %s %x %q", &n, &f, word, &hex);
    char value[CSettingsFile::kValueBytes];
    file.FindValue("SFX", value);

    CLaunchParams params;
    std::string line(text.c_str());  // the command line ends at its first zero byte
    params.Split(line.c_str());
    return 0;
}
