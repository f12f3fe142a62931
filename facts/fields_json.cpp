/*
 * Turns a file's fields into JSON members and a JSON object back into field edits. PutFieldsJson
 * writes "info", "xmp", "xmp_ns" and "xmp_unreadable" from a TDocumentFields. FieldEditsFromJson
 * appends edits in a fixed order: the six strings, then xmp_ns, info, trapped, remove_info, xmp,
 * add_xmp and remove_xmp. Because a later edit of a field wins, that order decides which member
 * prevails. Each edit that names a pair's value is listed through ListMember right after it is
 * appended, so its index is the last one.
 */
#include "facts/fields_json.h"

#include "facts/utf_text.h"

namespace tallowin::facts {

namespace {

// True only when the prefix is a common schema's and is bound to that schema's own URI. A common
// prefix bound to another URI gives false, so PutFieldsJson writes it to xmp_ns.
bool IsCommonPrefix(const std::string& prefix, const std::string& uri) {
    for (const TXmpSchema& schema : kXmpSchemas)
        if (prefix == schema.prefix) return uri == schema.uri;
    return false;
}

// Callers check is_string first, so get<std::string> here always meets a string.
std::u16string Text(const TJson& value) {
    return ToUtf16(value.get<std::string>());
}

// Items taken before a non-string item stay in items, but every caller returns false on failure
// and drops the list.
bool TakeStringList(const TJson& value, std::vector<std::u16string>& items) {
    for (const TJson& item : value) {
        if (!item.is_string()) return false;
        items.push_back(Text(item));
    }
    return true;
}

// Both a non-array and a non-string item give the same message, naming only the member.
bool TakeNameList(const TJson& value, const char* member, std::vector<std::string>& names,
                  std::string& error) {
    if (!value.is_array()) {
        error = std::string(member) + " is not a list of names";
        return false;
    }
    for (const TJson& item : value) {
        if (!item.is_string()) {
            error = std::string(member) + " is not a list of names";
            return false;
        }
        names.push_back(item.get<std::string>());
    }
    return true;
}

// Lists the last edit as the line's member of that name when it names a pair's value.
void ListMember(TFieldEdits& edits, std::string name) {
    // The index is size()-1, so this must follow the edit's append with no other append in
    // between.
    edits.members.push_back({edits.edits.size() - 1, std::move(name)});
}

bool IsPairXmpPath(const std::string& path) {
    return PairOfXmpPath(path) != nullptr;
}

// The value of an XMP path in a line: text, list, languages or null.
bool TakeXmp(const std::string& name, const TJson& value, TFieldEdits& edits, std::string& error) {
    const std::string member = "xmp." + name;
    // Only pair paths are listed, because only they need reading with their information entry as
    // one field.
    const bool paired = IsPairXmpPath(name);
    if (value.is_null()) {
        edits.RemoveXmp(name);
        if (paired) ListMember(edits, member);
    } else if (value.is_string()) {
        edits.SetXmp(name, {Text(value)});
        if (paired) ListMember(edits, member);
    } else if (value.is_array()) {
        std::vector<std::u16string> items;
        if (!TakeStringList(value, items)) {
            error = "xmp." + name + " is not a list of texts";
            return false;
        }
        edits.SetXmp(name, std::move(items));
        // A list read here becomes a Bag only for a new, uncommon property; an existing Seq keeps
        // its form, since form is then ignored.
        edits.edits.back().form = TXmpForm::Bag;
        if (paired) ListMember(edits, member);
    } else if (value.is_object()) {
        // Each language gives its own edit. For example, dc:title {"x-default":"A","de":"B"} gives
        // two SetXmp edits, and only the x-default one is listed as "xmp.dc:title", because only
        // that value writes /Title.
        for (const auto& [language, text] : value.items()) {
            if (text.is_null()) {
                edits.RemoveXmp(name, language);
            } else if (text.is_string()) {
                edits.SetXmp(name, {Text(text)}, language);
                edits.edits.back().form = TXmpForm::Alt;
            } else {
                error = "xmp." + name + "." + language + " is not a text";
                return false;
            }
            if (paired && language == "x-default") ListMember(edits, member);
        }
    } else {
        error = "xmp." + name + " is not a text, a list or an object of languages";
        return false;
    }
    return true;
}

}  // namespace

void PutFieldsJson(TJson& json, const TDocumentFields& fields) {
    TJson info = TJson::object();
    for (const TInfoField& entry : fields.info) {
        // An entry with a type is written as an object, so a name such as Trapped True reads back
        // as a typed value rather than text.
        if (entry.type.empty()) {
            info[entry.key] = ToUtf8(entry.text);
        } else {
            info[entry.key] = {{"type", entry.type}, {"value", ToUtf8(entry.text)}};
        }
    }
    json["info"] = std::move(info);
    TJson xmp = TJson::object();
    TJson namespaces = TJson::object();
    for (const TXmpField& field : fields.xmp) {
        for (const TXmpNamespace& ns : field.pathNamespaces) {
            // When two paths bind one uncommon prefix, the first URI seen is kept.
            if (!IsCommonPrefix(ns.prefix, ns.uri) && !namespaces.contains(ns.prefix))
                namespaces[ns.prefix] = ns.uri;
        }
        if (field.form == TXmpForm::Simple) {
            // A simple property with no value is written as an empty text.
            xmp[field.path] = field.values.empty() ? std::string() : ToUtf8(field.values[0]);
        } else if (field.form == TXmpForm::Alt) {
            TJson languages = TJson::object();
            // Bounded by both vectors, so a language without a value, or a value without a
            // language, is dropped.
            for (size_t i = 0; i < field.values.size() && i < field.languages.size(); ++i)
                languages[field.languages[i]] = ToUtf8(field.values[i]);
            xmp[field.path] = std::move(languages);
        } else {
            // Bag and Seq both become plain arrays, so the form is not written. Reading the line
            // back sets Bag, which an existing property ignores.
            TJson items = TJson::array();
            for (const std::u16string& value : field.values) items.push_back(ToUtf8(value));
            xmp[field.path] = std::move(items);
        }
    }
    json["xmp"] = std::move(xmp);
    json["xmp_ns"] = std::move(namespaces);
    json["xmp_unreadable"] = fields.xmpUnreadable;
}

bool StringEditsFromJson(const TJson& object, TStringEdits& strings, std::string& error) {
    for (size_t k = 0; k < kStringFieldCount; ++k) {
        const auto value = object.find(kStringFields[k].name);
        // An absent or null member leaves values[k] unset, so that string is not edited.
        if (value == object.end() || value->is_null()) continue;
        if (!value->is_string()) {
            error = std::string(kStringFields[k].name) + " is not a string";
            return false;
        }
        strings.values[k] = Text(*value);
    }
    return true;
}

bool FieldEditsFromJson(const TJson& object, TFieldEdits& edits, bool& found, std::string& error) {
    // Reset on entry; the six strings never set it, only the members after them.
    found = false;
    TStringEdits strings;
    if (!StringEditsFromJson(object, strings, error)) return false;
    for (size_t k = 0; k < kStringFieldCount; ++k) {
        // Each given string becomes a SetInfo of its information key, listed under the member's
        // own name ("title" and the like).
        if (!strings.values[k]) continue;
        edits.SetInfo(kStringFields[k].infoKey, *strings.values[k]);
        ListMember(edits, kStringFields[k].name);
    }
    if (const auto ns = object.find("xmp_ns"); ns != object.end() && !ns->is_null()) {
        found = true;
        if (!ns->is_object()) {
            error = "xmp_ns is not an object of PREFIX: URI";
            return false;
        }
        for (const auto& [prefix, uri] : ns->items()) {
            if (!uri.is_string()) {
                error = "xmp_ns." + prefix + " is not a URI";
                return false;
            }
            edits.namespaces.push_back({prefix, uri.get<std::string>()});
        }
    }
    if (const auto info = object.find("info"); info != object.end() && !info->is_null()) {
        found = true;
        if (!info->is_object()) {
            error = "info is not an object of KEY: text";
            return false;
        }
        for (const auto& [key, value] : info->items()) {
            // The count before this entry tells whether an edit was appended, since a skipped
            // typed value appends none.
            const size_t before = edits.edits.size();
            if (value.is_null()) {
                edits.RemoveInfo(key);
            } else if (value.is_string()) {
                edits.SetInfo(key, Text(value));
            } else if (value.is_object() && value.contains("type")) {
                // Typed values are facts of the file, written back only as /Trapped's name.
                const auto text = value.find("value");
                // A typed Trapped must be a name with a string value; any other typed value adds
                // no edit and leaves the entry as the file holds it.
                if (key == "Trapped" && value["type"] == "name" && text != value.end() &&
                    text->is_string())
                    edits.SetInfo(key, Text(*text));
            } else {
                error = "info." + key + " is not a text";
                return false;
            }
            // Only paired keys are listed, under "info.KEY", so that "info.Title" and
            // "xmp.dc:title" of one line read as one field.
            if (edits.edits.size() > before && PairOfInfoKey(key) != nullptr)
                ListMember(edits, "info." + key);
        }
    }
    if (const auto trapped = object.find("trapped");
        trapped != object.end() && !trapped->is_null()) {
        found = true;
        if (!trapped->is_string()) {
            error = "trapped is not a text";
            return false;
        }
        // Trapped is taken as text here; CheckFieldEdits refuses anything other than True, False
        // or Unknown.
        edits.SetInfo("Trapped", Text(*trapped));
        ListMember(edits, "trapped");
    }
    if (const auto remove = object.find("remove_info");
        remove != object.end() && !remove->is_null()) {
        found = true;
        std::vector<std::string> keys;
        if (!TakeNameList(*remove, "remove_info", keys, error)) return false;
        for (std::string& key : keys) {
            const bool paired = PairOfInfoKey(key) != nullptr;
            edits.RemoveInfo(std::move(key));
            // Every paired key shares the member name "remove_info"; each listing still points at
            // its own edit.
            if (paired) ListMember(edits, "remove_info");
        }
    }
    if (const auto xmp = object.find("xmp"); xmp != object.end() && !xmp->is_null()) {
        found = true;
        if (!xmp->is_object()) {
            error = "xmp is not an object of NAME: value";
            return false;
        }
        for (const auto& [path, value] : xmp->items()) {
            if (!TakeXmp(path, value, edits, error)) return false;
        }
    }
    if (const auto add = object.find("add_xmp"); add != object.end() && !add->is_null()) {
        found = true;
        if (!add->is_object()) {
            error = "add_xmp is not an object of NAME: [items]";
            return false;
        }
        for (const auto& [name, value] : add->items()) {
            std::vector<std::u16string> items;
            // A single string counts as a one-item list.
            if (value.is_string()) {
                items.push_back(Text(value));
            } else if (!value.is_array() || !TakeStringList(value, items)) {
                error = "add_xmp." + name + " is not a list of texts";
                return false;
            }
            // add_xmp edits are never listed as members, so each applies as it stands.
            edits.AddXmp(name, std::move(items));
        }
    }
    if (const auto remove = object.find("remove_xmp");
        remove != object.end() && !remove->is_null()) {
        found = true;
        std::vector<std::string> names;
        if (!TakeNameList(*remove, "remove_xmp", names, error)) return false;
        for (std::string& name : names) {
            const bool paired = IsPairXmpPath(name);
            edits.RemoveXmp(std::move(name));
            // Only removal of a pair's path is listed, as "remove_xmp", matching the information
            // removal it also causes.
            if (paired) ListMember(edits, "remove_xmp");
        }
    }
    return true;
}

}  // namespace tallowin::facts
