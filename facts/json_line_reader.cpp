#include "facts/json_line_reader.h"

#include <set>
#include <vector>

namespace tallowin::facts {

namespace {

struct TLineRefused {
    std::string reason;
};

// The parser's own words without its prefix and without the bytes it last read (which may be
// anything, control characters included), followed by the position.
std::string ParseErrorText(const nlohmann::json::parse_error& error) {
    std::string text = error.what();
    if (const size_t colon = text.find(": "); colon != std::string::npos) text.erase(0, colon + 2);
    if (const size_t lastRead = text.find("; last read"); lastRead != std::string::npos)
        text.erase(lastRead);
    return "not valid JSON (" + text + ") at byte " + std::to_string(error.byte);
}

}  // namespace

bool ReadJsonObjectLine(const std::string& line, TJson& object, std::string& error) {
    if (line.size() > kMaxJsonLineBytes) {
        error = "the line is longer than " + std::to_string(kMaxJsonLineBytes) + " bytes";
        return false;
    }
    // The member names seen so far in each object that is open.
    std::vector<std::set<std::string>> names;
    int depth = 0;
    const auto check = [&](int, nlohmann::json::parse_event_t event, TJson& parsed) {
        using Event = nlohmann::json::parse_event_t;
        switch (event) {
            case Event::object_start:
            case Event::array_start:
                if (++depth > kMaxJsonDepth)
                    throw TLineRefused{"nested deeper than " + std::to_string(kMaxJsonDepth)};
                if (event == Event::object_start) names.emplace_back();
                break;
            case Event::object_end:
                names.pop_back();
                --depth;
                break;
            case Event::array_end:
                --depth;
                break;
            case Event::key:
                if (!names.back().insert(parsed.get<std::string>()).second)
                    throw TLineRefused{"the member " + parsed.dump() + " is given twice"};
                break;
            case Event::value:
                break;
        }
        return true;
    };
    try {
        object = TJson::parse(line, check);
    } catch (const TLineRefused& refused) {
        error = refused.reason;
        return false;
    } catch (const nlohmann::json::parse_error& parseError) {
        error = ParseErrorText(parseError);
        return false;
    } catch (const nlohmann::json::out_of_range&) {
        // A number whose exponent leaves the range of a double: the parser throws this
        // instead of a parse error.
        error = "not valid JSON (a number is out of range)";
        return false;
    }
    if (!object.is_object()) {
        error = "the line is not a JSON object";
        return false;
    }
    return true;
}

bool TJsonLineSource::Next(std::string& line, size_t& number, bool& tooLong) {
    line.clear();
    tooLong = false;
    if (in_.peek() == std::char_traits<char>::eof()) return false;
    number = ++number_;
    char c = 0;
    while (in_.get(c) && c != '\n') {
        if (line.size() < kMaxJsonLineBytes) {
            line += c;
        } else {
            tooLong = true;
        }
    }
    return true;
}

}  // namespace tallowin::facts
