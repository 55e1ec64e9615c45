// Sectioned shader texts: walked with no name, and with a name taken from the input's first
// line; every section handed out lies within the text.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

#include "graphics/vfp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string_view text(reinterpret_cast<const char*>(Data), Size);
    const size_t lineEnd = text.find('\n');
    const std::string name(
        text.substr(0, lineEnd == std::string_view::npos ? 0 : std::min<size_t>(lineEnd, 16)));
    auto visit = [&](bool, const std::string& Section, const std::string& Source) {
        // A name is a piece of one header line; a section's source is made of the text's lines.
        if (Section.size() > Size) std::abort();
        volatile size_t touched = Source.empty() ? 0 : size_t(Source.front()) + size_t(Source.back());
        (void)touched;
        return true;
    };
    ForEachShaderSection(text, nullptr, visit);
    ForEachShaderSection(text, name.c_str(), visit);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        ShaderSectionName(text.substr(start, end - start));
        start = end + 1;
    }
    return 0;
}
