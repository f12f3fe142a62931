// Every field of a file as JSON members, and the edits a JSON object asks for, so that what
// 'info --json --all' writes, 'set --from-json' and the Python module read back: a line read
// back unchanged changes nothing.
//
// Members written: "info" {KEY: text, or {"type": T, "value": V} for an entry that is no text
// string}, "xmp" {PATH: text (simple), [items] (Bag, Seq), {LANGUAGE: text} (Alt)}, "xmp_ns"
// {PREFIX: URI} for every prefix of a path that is no common schema's, "xmp_unreadable".
// Members read: "title", "subject", "author", "keywords", "creator", "producer", "info" (text sets, null removes; dates as ISO 8601 or PDF dates; a typed
// value is read back only as /Trapped's name), "remove_info" [KEY], "trapped", "xmp" (text,
// list, languages, null removes; a read-only property or a structure's field is skipped),
// "add_xmp" {NAME: [items]}, "remove_xmp" [NAME], "xmp_ns".
#pragma once

#include <string>

#include "facts/document_fields.h"
#include "facts/file_edits.h"
#include "facts/info_json.h"

namespace tallowin::facts {

void PutFieldsJson(TJson& json, const TDocumentFields& fields);

// The six strings a line names ("title" ... "producer"; null counts as not given); false with
// error when one holds something else.
bool StringEditsFromJson(const TJson& object, TStringEdits& strings, std::string& error);

// The edits the object's members ask for, appended to edits: the six strings first (as their
// information entries), then the fields. Each member that names a pair's value is listed in
// edits.members, so that the members of one pair read as one field. False with error when a
// member holds the wrong kind of value. found: whether the object has any member beyond the
// six strings.
bool FieldEditsFromJson(const TJson& object, TFieldEdits& edits, bool& found, std::string& error);

}  // namespace tallowin::facts
