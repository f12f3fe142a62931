// Recording views of the Properties dialog and the several-files window: they keep what the
// logic shows and answer its questions from a script.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "app/frm_Files.h"
#include "app/frm_Properties.h"
#include "app/recording_message_host.h"
#include "facts/utf_text.h"

namespace tallowin::testing {

using namespace tallowin::app;

// What both views share: prompts, fields to add, busy and background work.
template <typename View>
class TScriptedView : public View {
  public:
    // The caption is stored as UTF-8 so tests can compare it with plain string literals.
    void SetCaption(const std::u16string& text) override { caption = ToUtf8(text); }
    // Hands out scripted fields in order. An empty queue gives nullopt, the same as an entry
    // scripted as nullopt.
    std::optional<TNewField> AskNewField() override {
        if (newFields.empty()) return std::nullopt;
        auto field = newFields.front();
        newFields.pop_front();
        return field;
    }
    std::optional<std::u16string> RunPasswordPrompt(const std::u16string& fileName,
                                                    bool rejected) override {
        // Every prompt is logged with its rejected flag before any answer is given. Tests
        // therefore see retries even after the script has run out; an empty queue returns nullopt.
        prompts.push_back({ToUtf8(fileName), rejected});
        if (passwords.empty()) return std::nullopt;
        auto typed = passwords.front();
        passwords.pop_front();
        return typed;
    }
    void SetBusy(bool value) override { busy = value; }
    // Counts the run and calls the work synchronously, so its effects are visible as soon as the
    // handler returns.
    void RunWhileRepainting(const std::function<void()>& work) override {
        ++backgroundRuns;
        work();
    }
    void ShowCancellableWait(const std::string& text, std::function<void()> cancel) override {
        waitMessages.push_back(text);
        // With cancelWaits set, cancel is called from inside the wait call, before it returns.
        if (cancelWaits) cancel();
    }

    struct TPrompt {
        std::string file;
        bool rejected;
        // Defaulted equality lets tests compare whole prompt lists with EXPECT_EQ.
        bool operator==(const TPrompt&) const = default;
    };
    TRecordingMessageHost messages;
    std::string caption;
    std::deque<std::optional<TNewField>> newFields;
    std::deque<std::optional<std::u16string>> passwords;
    std::vector<TPrompt> prompts;
    bool busy = false;
    int backgroundRuns = 0;
    std::vector<std::string> waitMessages;
    bool cancelWaits = false;
};

class TFakePropertiesView : public TScriptedView<TfrmPropertiesView> {
  public:
    void ShowRows(const std::vector<TPropertyRow>& shownRows) override { rows = shownRows; }
    void SelectRow(size_t row) override { selected = row; }
    void ShowHiddenPlaces(const std::u16string& heading,
                          const std::vector<THiddenPlace>& places) override {
        hiddenHeading = ToUtf8(heading);
        hidden = places;
    }
    void CloseDialog(bool settled) override { closes.push_back(settled); }

    // The rows as "name | stored in | value | error" lines.
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        for (const auto& row : rows) {
            // Each row becomes its name, where it is stored and its display text, joined by " | ".
            // The error is appended only when present, so rows without an error have three parts.
            std::string line = row.name + " | " + row.StoredIn() + " | " + ToUtf8(row.DisplayText());
            if (!row.error.empty()) line += " | " + row.error;
            lines.push_back(line);
        }
        return lines;
    }
    size_t RowNamed(const std::string& name) const {
        // Linear search by name. A missing name records a test failure but still returns 0, so the
        // caller goes on using the first row.
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].name == name) return i;
        }
        ADD_FAILURE() << "no row " << name;
        return 0;
    }

    std::vector<TPropertyRow> rows;
    std::string hiddenHeading;
    std::vector<THiddenPlace> hidden;
    std::optional<size_t> selected;
    std::vector<bool> closes;
};

class TFakeFilesView : public TScriptedView<TfrmFilesView> {
  public:
    void ShowTable(const std::vector<std::string>& shownColumns,
                   const std::vector<TFileRow>& shownRows) override {
        columns = shownColumns;
        rows = shownRows;
    }
    std::vector<std::u16string> RunOpenFilesDialog(const std::string& filter) override {
        // Each call logs its filter. Selections come from openSelections in order, and an empty
        // queue returns no files.
        filters.push_back(filter);
        if (openSelections.empty()) return {};
        auto chosen = openSelections.front();
        openSelections.pop_front();
        return chosen;
    }
    void AcceptDroppedFiles(bool accept) override { acceptsDrops = accept; }

    std::vector<std::string> columns;
    std::vector<TFileRow> rows;
    std::vector<std::string> filters;
    std::deque<std::vector<std::u16string>> openSelections;
    bool acceptsDrops = false;
};

}  // namespace tallowin::testing
