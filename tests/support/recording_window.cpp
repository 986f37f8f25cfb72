/*
 * Stands in for the tool's window by storing each call instead of drawing anything. Statuses,
 * popups, button states and timer starts are appended in call order, while the progress range and
 * position keep only the latest value. All of it is guarded by one mutex, so a job thread may
 * report while the test reads.
 */
#include "support/recording_window.h"

void RecordingWindow::ShowStatus(const std::string& text, bool popup) {
    std::lock_guard lock(m_mutex);
    m_statuses.push_back({text, popup});
}

void RecordingWindow::EnableJobButtons(bool enable) {
    std::lock_guard lock(m_mutex);
    m_buttons.push_back(enable);
}

int RecordingWindow::PopupBox(const PopupBoxInfo& info) {
    std::lock_guard lock(m_mutex);
    m_popups.push_back(info);
    // Answers at once with the preset value, so a job that asks a question never waits for a user.
    return m_popupAnswer;
}

void RecordingWindow::SetProgressRange(int lower, int upper) {
    std::lock_guard lock(m_mutex);
    m_range = {lower, upper};
}

void RecordingWindow::SetProgressPos(int pos) {
    std::lock_guard lock(m_mutex);
    m_pos = pos;
}

void RecordingWindow::StartProgressTimer(int intervalMs) {
    std::lock_guard lock(m_mutex);
    m_timerStarts.push_back(intervalMs);
}

std::vector<RecordingWindow::Status> RecordingWindow::statuses() const {
    std::lock_guard lock(m_mutex);
    // The copy is made before the lock is released, so later calls cannot change what the test is
    // looking at.
    return m_statuses;
}

std::vector<PopupBoxInfo> RecordingWindow::popups() const {
    std::lock_guard lock(m_mutex);
    return m_popups;
}

std::vector<bool> RecordingWindow::buttonStates() const {
    std::lock_guard lock(m_mutex);
    return m_buttons;
}

std::pair<int, int> RecordingWindow::progressRange() const {
    std::lock_guard lock(m_mutex);
    return m_range;
}

int RecordingWindow::progressPos() const {
    std::lock_guard lock(m_mutex);
    return m_pos;
}

std::vector<int> RecordingWindow::timerStarts() const {
    std::lock_guard lock(m_mutex);
    return m_timerStarts;
}

void RecordingWindow::SetPopupAnswer(int answer) {
    std::lock_guard lock(m_mutex);
    m_popupAnswer = answer;
}
