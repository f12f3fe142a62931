// A recording main-window view: keeps what the window logic shows, answers dialogs from a
// script and raises the layout notifications the way the toolkit does (only while attached).
#pragma once

#include <deque>
#include <functional>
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
        // Every text set on Edit1 is also logged in order, so a test can follow each value Edit1
        // showed, not just the last.
        texts[control] = text;
        if (control == TControl::Edit1) edit1History.push_back(ToUtf8(text));
    }
    std::u16string GetText(TControl control) const override {
        // A control never set reads as empty text, and the lookup adds no entry to texts.
        const auto found = texts.find(control);
        return found == texts.end() ? std::u16string() : found->second;
    }
    void SetChecked(TControl box, bool value) override {
        // The form's LayoutEdit is called back only when the value changes and the box's handler
        // is attached. Because checked[box] defaults to false, setting false on a new box raises
        // nothing.
        const bool changed = checked[box] != value;
        checked[box] = value;
        if (changed && attached[box] && form != nullptr) form->LayoutEdit(box);
    }
    void SetItemIndex(TControl list, int32_t index) override {
        // The lists have fixed item counts: 7 for ComboBox1 and 4 for any other. An index outside
        // the range is stored as -1; for example, 9 on ComboBox1 becomes -1.
        const int32_t count = list == TControl::ComboBox1 ? 7 : 4;
        const int32_t value = index >= 0 && index < count ? index : -1;
        // A list never set counts as changed, so the first SetItemIndex call notifies an attached
        // form even when the value is -1.
        const bool changed = !itemIndex.contains(list) || itemIndex[list] != value;
        itemIndex[list] = value;
        if (changed && attached[list] && form != nullptr) form->LayoutEdit(list);
    }
    void SetHandlerAttached(TControl control, bool value) override { attached[control] = value; }
    void SetVisible(TControl control, bool value) override { visible[control] = value; }
    void FocusControl(TControl control) override { focused = control; }
    std::vector<std::u16string> RunOpenDialog(const std::string& filter,
                                              const std::u16string& folder) override {
        filters.push_back(filter);
        dialogStarts.push_back(ToUtf8(folder));
        // openSelections is drained before openAnswers, and a single answer becomes a one-file
        // list. With both queues empty the dialog returns no files.
        if (!openSelections.empty()) {
            auto chosen = openSelections.front();
            openSelections.pop_front();
            return chosen;
        }
        const auto answer = Next(openAnswers);
        if (!answer) return {};
        return {*answer};
    }
    std::optional<std::u16string> RunSaveDialog(const std::string& filter,
                                                const std::u16string& suggestion) override {
        filters.push_back(filter);
        dialogStarts.push_back(ToUtf8(suggestion));
        return Next(saveAnswers);
    }
    std::optional<std::u16string> RunPasswordPrompt(const std::u16string& fileName,
                                                    bool rejected) override {
        promptedFiles.push_back(ToUtf8(fileName));
        promptRejected.push_back(rejected);
        // Latches true if any prompt came while busy was set, so a test can check the busy state
        // across all prompts at once.
        busyDuringPrompt = busyDuringPrompt || busy;
        return Next(passwordAnswers);
    }
    void ShowAboutBox() override { ++aboutBoxes; }
    std::optional<std::u16string> ShowPropertiesDialog(const std::u16string& path,
                                                       const std::u16string& password,
                                                       int32_t certification) override {
        propertiesDialogs.push_back({ToUtf8(path), ToUtf8(password), certification});
        return Next(propertiesAnswers);
    }
    bool ShowRevisionsDialog(const std::u16string& path, const std::u16string& password) override {
        revisionsDialogs.push_back({ToUtf8(path), ToUtf8(password)});
        // revertAnswer is one fixed value for every revisions dialog, not a queue.
        return revertAnswer;
    }
    void ShowFilesWindow(const std::vector<std::u16string>& paths) override {
        std::vector<std::string> names;
        for (const auto& path : paths) names.push_back(ToUtf8(path));
        filesWindows.push_back(names);
    }
    void OpenWebAddress(const std::string& address) override { webAddresses.push_back(address); }
    void PopupHelpMenu(TPoint point) override { popups.push_back(point); }
    void AcceptDroppedFiles(bool accept) override { acceptsDrops = accept; }
    void FocusNextControl() override { ++focusMoves; }
    void CloseWindow() override { ++closeRequests; }
    void SetBusy(bool value) override {
        busy = value;
        busyHistory.push_back(value);
    }
    void RunWhileRepainting(const std::function<void()>& work) override {
        ++backgroundRuns;
        // Records whether busy was on when the work started. It then runs duringWork before the
        // work itself, so a test can act in the middle of a save.
        busyDuringWork = busyDuringWork || busy;
        if (duringWork) duringWork();
        work();
    }
    // Called on the saving thread, as the toolkit's view is; the user answers Cancel at once
    // when cancelWaits says so.
    void ShowCancellableWait(const std::string& text, std::function<void()> cancel) override {
        waitMessages.push_back(text);
        if (cancelWaits) cancel();
    }
    void ShowPageThumbnail(const std::u16string& path, const std::u16string& password) override {
        // The facts are on screen by then: the title field holds the file's title.
        thumbnails.push_back({ToUtf8(path), ToUtf8(password), Text(TControl::Edit2)});
    }
    // A default-constructed thumbnail, with an empty path, marks a clear in the same list as the
    // shown thumbnails.
    void ClearPageThumbnail() override { thumbnails.push_back({}); }

    std::string Text(TControl control) const { return ToUtf8(GetText(control)); }

    // The user typing into an edit.
    void Type(TControl control, const std::string& text) {
        // Writes the text directly, bypassing SetText and edit1History. It then raises
        // InfoEditChange as a keystroke would, but only once form is set.
        texts[control] = ToUtf16(text);
        if (form != nullptr) form->InfoEditChange(control);
    }

    struct TThumbnail {
        std::string path, password, titleShown;
        bool operator==(const TThumbnail&) const = default;
    };

    // Set by the test after the form exists. Until then SetChecked, SetItemIndex and Type change
    // state without calling back.
    TfrmMain* form = nullptr;
    TRecordingMessageHost messages;
    std::u16string caption;
    std::map<TControl, std::u16string> texts;
    std::map<TControl, bool> checked;
    std::map<TControl, int32_t> itemIndex;
    // Read through map operator[], so a missing entry reads false and controls stay silent until
    // the form attaches their handlers.
    std::map<TControl, bool> attached;
    std::map<TControl, bool> visible;
    TControl focused = TControl::None;
    std::vector<std::string> dialogStarts;
    std::vector<bool> promptRejected;
    bool busy = false;
    std::vector<bool> busyHistory;
    bool busyDuringPrompt = false;
    bool busyDuringWork = false;
    int backgroundRuns = 0;
    // Runs inside RunWhileRepainting before the work: what happens while a save runs.
    std::function<void()> duringWork;
    std::vector<std::string> waitMessages;
    bool cancelWaits = false;
    std::vector<TThumbnail> thumbnails;
    std::vector<std::string> edit1History;
    std::vector<std::string> filters;
    std::deque<std::optional<std::u16string>> openAnswers;
    // Several files chosen at once in the open dialog; answered before openAnswers.
    std::deque<std::vector<std::u16string>> openSelections;
    struct TPropertiesDialog {
        std::string path, password;
        int32_t certification;
        bool operator==(const TPropertiesDialog&) const = default;
    };
    std::vector<TPropertiesDialog> propertiesDialogs;
    // (path, password) of each revisions dialog, and whether the dialogs revert the file.
    std::vector<std::pair<std::string, std::string>> revisionsDialogs;
    bool revertAnswer = false;
    // The password a Properties dialog saved with; nothing: it was closed without a save.
    std::deque<std::optional<std::u16string>> propertiesAnswers;
    std::vector<std::vector<std::string>> filesWindows;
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
    // Pops the front answer. A scripted nullopt and an empty queue both give nullopt.
    static std::optional<std::u16string> Next(std::deque<std::optional<std::u16string>>& queue) {
        if (queue.empty()) return std::nullopt;  // an unscripted dialog is cancelled
        auto answer = queue.front();
        queue.pop_front();
        return answer;
    }
};

}  // namespace tallowin::testing
