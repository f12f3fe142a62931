/*
 * Keeps texts with non-owned value pointers in insertion order, growing capacity in its own steps.
 * The list can be sorted, joined into CR LF lines or rebuilt from such lines. Index accessors give
 * an empty text or nullptr, or do nothing, when the index is out of range.
 */
#include "engine/objects/string_list.h"

#include <algorithm>

namespace tallowin {
namespace {

// Only A to Z are folded; every other byte, including those above 127, keeps its own value, so no
// locale is involved.
unsigned char FoldAscii(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 'A' && b <= 'Z' ? static_cast<unsigned char>(b + 32) : b;
}

bool LessFolded(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return FoldAscii(x) < FoldAscii(y); });
}

// Bytes compare as unsigned, so bytes above 127 sort after ASCII whatever the signedness of char.
bool LessBytes(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
}

}  // namespace

int32_t TPDFStringList::AddObject(const std::string& text, TPDFObject* object) {
    if (Count() >= ItemCapacity) {
        // Grow by a quarter for long lists, in small steps for short ones.
        const int32_t delta = ItemCapacity > 64 ? ItemCapacity / 4 : ItemCapacity > 8 ? 16 : 4;
        ItemCapacity += delta;
        Items.reserve(static_cast<size_t>(ItemCapacity));
    }
    Items.push_back({text, object});
    return Count() - 1;
}

const std::string& TPDFStringList::Strings(int32_t i) const {
    static const std::string empty;
    return i >= 0 && i < Count() ? Items[static_cast<size_t>(i)].Text : empty;
}

TPDFObject* TPDFStringList::Objects(int32_t i) const {
    return i >= 0 && i < Count() ? Items[static_cast<size_t>(i)].Object : nullptr;
}

void TPDFStringList::SetObject(int32_t i, TPDFObject* object) {
    if (i >= 0 && i < Count()) Items[static_cast<size_t>(i)].Object = object;
}

void TPDFStringList::Clear() {
    Items.clear();
    Items.shrink_to_fit();
    ItemCapacity = 0;
}

void TPDFStringList::Sort() {
    const bool caseSensitive = IsCaseSensitive;
    // The stable sort keeps texts that compare equal, such as "A" and "a" in the folded list, in
    // insertion order.
    std::stable_sort(Items.begin(), Items.end(), [caseSensitive](const TItem& a, const TItem& b) {
        return caseSensitive ? LessBytes(a.Text, b.Text) : LessFolded(a.Text, b.Text);
    });
}

std::string TPDFStringList::Text() const {
    std::string out;
    for (const TItem& item : Items) {
        out += item.Text;
        out += "\r\n";
    }
    return out;
}

void TPDFStringList::SetText(const std::string& text) {
    Clear();
    if (text.empty()) {
        Add(std::string());
        return;
    }
    auto isBreak = [](char c) { return c == '\r' || c == '\n' || c == '\0'; };
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isBreak(text[i])) ++i;
        const size_t start = i;
        while (i < text.size() && !isBreak(text[i])) ++i;
        // For example, "a\r\n\r\nb\n" gives the items "a" and "b"; leading and trailing breaks add
        // nothing.
        if (i > start) Add(text.substr(start, i - start));
    }
}

}  // namespace tallowin
