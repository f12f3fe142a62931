/*
 * Expands RunLength data: literal runs are copied, repeat runs duplicate one byte, and output
 * stops at the cap.
 */
#include "engine/filters/run_length.h"

#include <algorithm>

namespace tallowin {

std::string DecodeRunLength(const std::string& bytes, std::size_t limit) {
    std::string out;
    const std::size_t n = bytes.size();
    std::size_t pos = 0;
    while (pos < n && out.size() < limit) {
        const auto length = static_cast<unsigned char>(bytes[pos++]);
        const std::size_t room = limit - out.size();
        if (length < 128) {
            // A literal run is cut by both the remaining input and the room left under the cap.
            const std::size_t count = std::min<std::size_t>({length + 1u, n - pos, room});
            out.append(bytes, pos, count);
            pos += length + 1u;  // past the run even when it was cut by the cap
        } else if (length == 128) {
            break;
        } else if (pos < n) {
            // E.g. length 255 gives 2 copies; a repeat whose byte is missing at the end adds
            // nothing.
            out.append(std::min<std::size_t>(257u - length, room), bytes[pos++]);
        }
    }
    return out;
}

}  // namespace tallowin
