/*
 * Declares a test double for IToolWindow: the system under test drives the overrides, and the test
 * reads back what arrived through getters that return copies.
 */
#pragma once

#include "settings/tool_window.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

// A window that records what the system asked of it. Safe to call from several threads.
class RecordingWindow : public IToolWindow {
public:
    struct Status {
        std::string text;
        bool popup;
        // Lets a test compare text and popup flag in a single EXPECT_EQ.
        bool operator==(const Status&) const = default;
    };

    void ShowStatus(const std::string& text, bool popup) override;
    void EnableJobButtons(bool enable) override;
    int PopupBox(const PopupBoxInfo& info) override;
    void SetProgressRange(int lower, int upper) override;
    void SetProgressPos(int pos) override;
    void StartProgressTimer(int intervalMs) override;

    std::vector<Status> statuses() const;
    std::vector<PopupBoxInfo> popups() const;
    std::vector<bool> buttonStates() const;
    std::pair<int, int> progressRange() const;
    int progressPos() const;
    std::vector<int> timerStarts() const;

    // Answer of the next popups (1 OK, 2 Cancel).
    void SetPopupAnswer(int answer);

private:
    // Mutable because the const getters have to lock it too.
    mutable std::mutex m_mutex;
    std::vector<Status> m_statuses;
    std::vector<PopupBoxInfo> m_popups;
    std::vector<bool> m_buttons;
    std::pair<int, int> m_range{0, 100};
    std::vector<int> m_timerStarts;
    // Starts as OK, so a test that sets no answer sees its popups confirmed.
    int m_popupAnswer = 1;
    int m_pos = 0;
};
