#include "engine/structure/header_version.h"

#include <algorithm>

#include "engine/structure/byte_scan.h"

namespace tallowin {

namespace {

constexpr size_t kHeaderArea = 1024;

// The leading run of digits and dots.
std::string CollectVersion(std::string_view bytes) {
    std::string text;
    for (char c : bytes) {
        if (!IsDigit(static_cast<unsigned char>(c)) && c != '.') break;
        text.push_back(c);
    }
    return text;
}

// A plain number: at most one dot (the collected text holds only digits and dots, so the
// sign rule of the general test never applies). An empty text passes.
bool IsPlainNumber(const std::string& text) {
    return std::count(text.begin(), text.end(), '.') <= 1;
}

}  // namespace

TPDFHeaderVersion ReadHeaderVersion(std::string_view firstBytes) {
    TPDFHeaderVersion result;
    const std::string_view area = firstBytes.substr(0, std::min(firstBytes.size(), kHeaderArea));

    const size_t pdf = area.find("%PDF-");
    if (pdf != std::string_view::npos) {
        result.Offset = static_cast<int32_t>(pdf);
        std::string text = CollectVersion(area.substr(pdf + 5, 10));
        // "1.4.1" style versions keep their first three bytes.
        if (text.size() >= 4 && text[1] == '.' && text[3] == '.') text.resize(3);
        if (IsPlainNumber(text)) {
            result.Version = text;
            result.Recognised = true;
        }
    }

    const size_t ps = area.find("%!PS-Adobe-");
    if (ps != std::string_view::npos) {
        const std::string_view after = area.substr(ps + 11, 20);
        const size_t tag = after.find("PDF-");
        if (tag != std::string_view::npos) {
            const size_t start = ps + 11 + tag + 4;
            const std::string text = CollectVersion(area.substr(std::min(start, area.size()), 10));
            if (IsPlainNumber(text)) {
                result.Version = text;
                result.Recognised = true;
            }
        }
    }
    return result;
}

}  // namespace tallowin
