/*
 * Writes a file name's bytes into a JSON object and reads them back. A name that decodes as UTF-8
 * goes out as "file" alone. Any other name also gets "file_bytes", two lowercase hex digits per
 * byte, so the exact bytes survive the trip. On reading, "file_bytes" is preferred over "file",
 * and an empty name or one holding a NUL byte is refused.
 */
#include "facts/file_name_json.h"

#include "engine/api/text_codec.h"

namespace tallowin::facts {

namespace {

constexpr const char* kHexDigits = "0123456789abcdef";

bool IsUtf8(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size();) {
        char32_t cp = 0;
        // DecodeUtf8 returns 0 for an invalid sequence; an empty string counts as UTF-8.
        const size_t length = DecodeUtf8(bytes, i, cp);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

void PutFileName(nlohmann::ordered_json& object, const std::string& nameBytes) {
    if (IsUtf8(nameBytes)) {
        object["file"] = nameBytes;
        return;
    }
    std::string shown;
    std::string hex;
    for (size_t i = 0; i < nameBytes.size();) {
        char32_t cp = 0;
        const size_t length = DecodeUtf8(nameBytes, i, cp);
        // Each byte that does not decode becomes U+FFFD, and the scan moves on by exactly one
        // byte.
        shown += length == 0 ? std::string("\xEF\xBF\xBD") : nameBytes.substr(i, length);
        i += length == 0 ? 1 : length;
    }
    for (const char c : nameBytes) {
        const auto byte = static_cast<unsigned char>(c);
        // High nibble first: byte 0xC3 becomes "c3".
        hex += kHexDigits[byte >> 4];
        hex += kHexDigits[byte & 15];
    }
    object["file"] = std::move(shown);
    object["file_bytes"] = std::move(hex);
}

bool FileNameOf(const nlohmann::ordered_json& object, std::string& nameBytes,
                std::string& error) {
    nameBytes.clear();
    if (const auto bytes = object.find("file_bytes"); bytes != object.end()) {
        const std::string* hex = bytes->get_ptr<const std::string*>();
        // An odd length is refused before the loop, so reading index i + 1 never runs past the
        // end.
        if (hex == nullptr || hex->size() % 2 != 0) {
            error = "file_bytes is not a string of hexadecimal digit pairs";
            return false;
        }
        for (size_t i = 0; i < hex->size(); i += 2) {
            const int high = HexValue((*hex)[i]);
            const int low = HexValue((*hex)[i + 1]);
            if (high < 0 || low < 0) {
                error = "file_bytes is not a string of hexadecimal digit pairs";
                return false;
            }
            // "c3" gives 12 * 16 + 3 = 195.
            nameBytes += static_cast<char>(high * 16 + low);
        }
    } else if (const auto file = object.find("file"); file != object.end()) {
        const std::string* name = file->get_ptr<const std::string*>();
        if (name == nullptr) {
            error = "file is not a string";
            return false;
        }
        nameBytes = *name;
    }
    // Reached with an empty name when neither member is present, or when "file_bytes" is "".
    if (nameBytes.empty()) {
        error = "the line names no file";
        return false;
    }
    // Hex "00" can put a NUL byte in the name, which "file" alone could not do.
    if (nameBytes.find('\0') != std::string::npos) {
        error = "the file name holds a NUL byte";
        return false;
    }
    return true;
}

}  // namespace tallowin::facts
