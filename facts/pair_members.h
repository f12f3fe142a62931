// The members of one line (a line of 'info --json --all' as a person edited it, or the
// keywords of one Python call) that name the value of one pair: the top-level string
// ("title"), the information entry ("info.Title"), the XMP property ("xmp.dc:title", its
// x-default value for an alternative) and the removals ("remove_info", "remove_xmp"). Each of
// them writes both sides of the pair, so applied one after another the stale ones would set
// back what the edited one set. They are read as one field instead:
// - when they agree (dates compared as instants, /Trapped in any case), that is its value;
// - when one differs from the value all the others share, that one is the edit;
// - otherwise a member that still holds what the file holds on its side is stale, and the
//   others are the edit when they agree; when they do not, the line is refused with a reason
//   that names two of them.
#pragma once

#include <string>
#include <vector>

#include "facts/document_fields.h"

namespace tallowin {
class TPDFLibrary;
}

namespace tallowin::facts {

struct TPairMemberChoice {
    // One flag per edit of the list: the edit is a stale member and is left out.
    std::vector<bool> stale;
    // Not empty: no member is the edit; this says which two differ.
    std::string refusal;
};

// Reads the values the loaded file holds for every pair the edits' members name, before any
// edit is applied.
TPairMemberChoice ChoosePairMembers(TPDFLibrary& library, const TFieldEdits& edits);

}  // namespace tallowin::facts
