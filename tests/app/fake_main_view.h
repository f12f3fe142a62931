// A recording main-window view: keeps what the window logic shows, answers dialogs from a
// script and raises the layout notifications the way the toolkit does (only while attached).
#pragma once

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/frm_Main.h"
#include "app/recording_message_host.h"
#include "facts/utf_text.h"

namespace tallowin::testing {

using namespace tallowin::app;

class TFakeMainView : public TfrmMainView {
  public:
    void SetCaption(const std::u16string& text) override { caption = text; }
    void SetText(TControl control, const std::u16string& text) override {
        texts[control] = text;
        if (control == TControl::Edit1) edit1History.push_back(ToUtf8(text));
    }
    std::u16string GetText(TControl control) const override {
        const auto found = texts.find(control);
        return found == texts.end() ? std::u16string() : found->second;
    }
    void SetChecked(TControl box, bool value) override {
        const bool changed = checked[box] != value;
        checked[box] = value;
        if (changed && attached[box] && form != nullptr) form->LayoutEdit(box);
    }
    void SetItemIndex(TControl list, int32_t index) override {
        const int32_t count = list == TControl::ComboBox1 ? 7 : 4;
        const int32_t value = index >= 0 && index < count ? index : -1;
        const bool changed = !itemIndex.contains(list) || itemIndex[list] != value;
        itemIndex[list] = value;
        if (changed && attached[list] && form != nullptr) form->LayoutEdit(list);
    }
    void SetHandlerAttached(TControl control, bool value) override { attached[control] = value; }
    std::optional<std::u16string> RunOpenDialog(const std::string& filter) override {
        filters.push_back(filter);
        return Next(openAnswers);
    }
    std::optional<std::u16string> RunSaveDialog(const std::string& filter) override {
        filters.push_back(filter);
        return Next(saveAnswers);
    }
    std::optional<std::u16string> RunPasswordPrompt(const std::u16string& fileName) override {
        promptedFiles.push_back(ToUtf8(fileName));
        return Next(passwordAnswers);
    }
    void ShowAboutBox() override { ++aboutBoxes; }
    void OpenWebAddress(const std::string& address) override { webAddresses.push_back(address); }
    void PopupHelpMenu(TPoint point) override { popups.push_back(point); }
    void AcceptDroppedFiles(bool accept) override { acceptsDrops = accept; }
    void FocusNextControl() override { ++focusMoves; }
    void CloseWindow() override { ++closeRequests; }

    std::string Text(TControl control) const { return ToUtf8(GetText(control)); }

    // The user typing into an edit.
    void Type(TControl control, const std::string& text) { texts[control] = ToUtf16(text); }

    TfrmMain* form = nullptr;
    TRecordingMessageHost messages;
    std::u16string caption;
    std::map<TControl, std::u16string> texts;
    std::map<TControl, bool> checked;
    std::map<TControl, int32_t> itemIndex;
    std::map<TControl, bool> attached;
    std::vector<std::string> edit1History;
    std::vector<std::string> filters;
    std::deque<std::optional<std::u16string>> openAnswers;
    std::deque<std::optional<std::u16string>> saveAnswers;
    std::deque<std::optional<std::u16string>> passwordAnswers;
    std::vector<std::string> promptedFiles;
    std::vector<std::string> webAddresses;
    std::vector<TPoint> popups;
    bool acceptsDrops = false;
    int aboutBoxes = 0;
    int focusMoves = 0;
    int closeRequests = 0;

  private:
    static std::optional<std::u16string> Next(std::deque<std::optional<std::u16string>>& queue) {
        if (queue.empty()) return std::nullopt;  // an unscripted dialog is cancelled
        auto answer = queue.front();
        queue.pop_front();
        return answer;
    }
};

}  // namespace tallowin::testing
