// A list of byte-string texts, each carrying a non-owned value pointer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tallowin {

class TPDFObject;

class TPDFStringList {
  public:
    TPDFStringList() = default;
    virtual ~TPDFStringList() = default;

    int32_t Add(const std::string& text) { return AddObject(text, nullptr); }
    int32_t AddObject(const std::string& text, TPDFObject* object);
    int32_t Count() const { return static_cast<int32_t>(Items.size()); }
    int32_t Capacity() const { return ItemCapacity; }
    // The text at i; an empty text when i is out of range.
    const std::string& Strings(int32_t i) const;
    // The value at i, or nullptr when i is out of range.
    TPDFObject* Objects(int32_t i) const;
    // Ignored when i is out of range.
    void SetObject(int32_t i, TPDFObject* object);
    // Empties the list; the values are not freed (the list never owns them).
    void Clear();
    // Orders by text: the plain list compares bytes with ASCII letters folded to lower
    // case, the case-sensitive list compares plain byte values. Equal texts keep their order.
    void Sort();
    // Every text followed by CR LF.
    std::string Text() const;
    // Replaces the items by the lines of text split at CR, LF and NUL; runs of these are one
    // break, so no empty line is added, except that an empty text gives one empty item.
    void SetText(const std::string& text);
    bool CaseSensitive() const { return IsCaseSensitive; }

  protected:
    explicit TPDFStringList(bool caseSensitive) : IsCaseSensitive(caseSensitive) {}

  private:
    struct TItem {
        std::string Text;
        TPDFObject* Object = nullptr;
    };
    std::vector<TItem> Items;
    int32_t ItemCapacity = 0;
    bool IsCaseSensitive = false;
};

class TPDFCaseSensitiveStringList : public TPDFStringList {
  public:
    TPDFCaseSensitiveStringList() : TPDFStringList(true) {}
};

}  // namespace tallowin
