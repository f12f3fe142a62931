// A message-box host that records every box and answers from a script, installed for the
// lifetime of the object.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "app/untCommon.h"

namespace tallowin::testing {

using namespace tallowin::app;

// One record per MessageBox call, holding its three arguments exactly as the code under test
// passed them.
struct TShownBox {
    std::string text;
    std::string caption;
    uint32_t flags;
};

// Installs itself as the message-box host on construction and puts back the host it replaced on
// destruction, so hosts nest in stack order; copying is deleted so that restore happens only once.
class TRecordingMessageHost : public TMessageBoxHost {
  public:
    TRecordingMessageHost() { previous_ = SetMessageBoxHost(this); }
    ~TRecordingMessageHost() override { SetMessageBoxHost(previous_); }
    TRecordingMessageHost(const TRecordingMessageHost&) = delete;
    TRecordingMessageHost& operator=(const TRecordingMessageHost&) = delete;

    int32_t MessageBox(const std::string& text, const std::string& caption,
                       uint32_t flags) override {
        boxes.push_back({text, caption, flags});
        // Scripted answers are used front first, one per box; once they run out, every further box
        // is answered IDOK.
        if (answers.empty()) return IDOK;
        const int32_t answer = answers.front();
        answers.pop_front();
        return answer;
    }

    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const auto& box : boxes) texts.push_back(box.text);
        return texts;
    }

    std::vector<TShownBox> boxes;
    std::deque<int32_t> answers;

  private:
    TMessageBoxHost* previous_ = nullptr;
};

}  // namespace tallowin::testing
