// The version text of a PDF header, read from the first 1024 bytes of a file by both the
// quick reader and the document loader.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tallowin {

struct TPDFHeaderVersion {
    // A "%PDF-" header or a PostScript-style "%!PS-Adobe-... PDF-" header gave a version.
    bool Recognised = false;
    // The version text, e.g. "1.7" (may be empty when the header has no digits).
    std::string Version;
    // 0-based position of "%PDF-"; -1 when only the PostScript-style header was found
    // (or no header at all).
    int32_t Offset = -1;
};

// Pass the first 1024 bytes of the file (fewer for a shorter file); later bytes are ignored.
TPDFHeaderVersion ReadHeaderVersion(std::string_view firstBytes);

}  // namespace tallowin
