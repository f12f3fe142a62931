/*
 * Parses the --revision option and turns the chosen revision into the byte offset where reading of
 * the file stops. RevisionOption's callback stores the parsed number in the caller's optional, and
 * RevisionReadEnd later looks that number up through facts::RevisionEnd. A read failure, a wrong
 * password or a revision the file lacks is reported through the outcome's status and message.
 */
#include "cli/revision_option.h"

#include <cctype>

#include "cli/exit_status.h"
#include "cli/text_conversion.h"
#include "facts/revisions.h"

namespace tallowin::cli {

std::string RevisionOptionHelp() {
    return "  --revision N          the file as it was at revision N (1 is the original file;\n"
           "                        'tallowin-cli revisions' lists them): read as if it ended\n"
           "                        where that revision ends\n";
}

std::optional<int32_t> ParseRevisionNumber(const std::string& text) {
    // Nine digits at most (999999999) always fits in int32_t, so the std::stoi call below cannot
    // overflow or throw.
    if (text.empty() || text.size() > 9) return std::nullopt;
    for (const char c : text) {
        if (std::isdigit(static_cast<unsigned char>(c)) == 0) return std::nullopt;
    }
    const int32_t number = std::stoi(text);
    // "0" and "000" pass the digit check but are refused here.
    if (number < 1) return std::nullopt;
    return number;
}

TOption RevisionOption(std::optional<int32_t>& revision) {
    return {"revision", 0, true,
            [&revision](const std::string&, const std::string& value, std::string& error) {
                // A later --revision overwrites an earlier one; a bad value leaves revision empty
                // and sets the error.
                revision = ParseRevisionNumber(value);
                if (!revision)
                    error = "--revision takes a revision number from 1 on, not '" + value + "'";
            }};
}

bool RevisionReadEnd(const std::string& file, const std::u16string& password, bool passwordGiven,
                     std::optional<int32_t> revision, int64_t& end, TFileOutcome& outcome) {
    // Set before any return so that every path leaves end defined; -1 means the whole file.
    end = -1;
    if (!revision) return true;
    facts::TFactsFailure failure = facts::TFactsFailure::None;
    std::string reason;
    int32_t count = 0;
    const auto found =
        facts::RevisionEnd(PathArgumentToUtf16(file), password, *revision, failure, reason, count);
    if (failure != facts::TFactsFailure::None) {
        outcome.status = DescribeFactsFailure(file, failure, reason, passwordGiven, outcome.err);
        return false;
    }
    if (!found) {
        outcome.status = kExitUsage;
        // For example, asking for revision 5 of a file with 2 revisions gives "f.pdf: no revision
        // 5 (it has 2 revisions)"; a count of 1 uses the singular.
        outcome.err = ErrorLine(file + ": no revision " + std::to_string(*revision) + " (it has " +
                                std::to_string(count) + (count == 1 ? " revision)" : " revisions)"));
        return false;
    }
    end = *found;
    return true;
}

}  // namespace tallowin::cli
