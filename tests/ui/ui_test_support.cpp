/*
 * Answers modal message boxes from within the event loop and runs the main window on scripted
 * hooks. A box holds up the code that opened it, so the popup helpers are armed before the action
 * that opens one: a 5 ms timer looks for the active modal box, shows it to the test and answers
 * it. TestWindow points the context's hooks at its own members, read at each call, so a test may
 * replace them after construction.
 */
#include "ui_test_support.h"

#include "ui/popup_box.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The deadline is looked at only after `done` has failed, so a condition that already holds
    // returns true without serving an event.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        QTest::qSleep(1);
    }
    return true;
}

void AnswerNextPopup(int answer, std::function<void(PopupBox&)> inspect) {
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer, inspect] {
        auto* box = dynamic_cast<PopupBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // Stopped before `inspect` runs: if that serves events, a live timer would answer the same
        // box twice. The running lambda belongs to the timer, hence deleteLater.
        poll->stop();
        poll->deleteLater();
        if (inspect)
            inspect(*box);
        if (answer == 0)
            QTest::keyClick(box, Qt::Key_Escape);
        else
            box->findChild<QAbstractButton*>(answer == 1 ? "ok" : "cancel")->click();
    });
    poll->start();
}

void PressKey(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QWidget* focused = QApplication::focusWidget();
    // The assertion leaves only this function; a caller with more keys goes on to the next one.
    ASSERT_NE(focused, nullptr) << "no widget has the keyboard focus";
    QTest::keyClick(focused, key, modifiers);
}

void PressKeysInNextPopup(std::vector<QKeyCombination> keys, std::function<void(PopupBox&)> inspect) {
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, keys, inspect] {
        auto* box = dynamic_cast<PopupBox*>(QApplication::activeModalWidget());
        // Keys go to the focus widget, so the box must also be the active window, or they could
        // land elsewhere.
        if (!box || !box->isVisible() || QApplication::activeWindow() != box)
            return;
        poll->stop();
        poll->deleteLater();
        if (inspect)
            inspect(*box);
        for (QKeyCombination key : keys)
            PressKey(key.key(), key.keyboardModifiers());
        // Keys are delivered at once: a box still shown was not answered by them, and is closed so that the
        // test goes on.
        if (box->isVisible()) {
            ADD_FAILURE() << "the keys did not answer the message box";
            box->reject();
        }
    });
    poll->start();
}

AnswerEveryPopup::AnswerEveryPopup(std::function<void(PopupBox&)> seen) : m_pTimer(new QTimer) {
    m_pTimer->setInterval(5);
    QObject::connect(m_pTimer, &QTimer::timeout, m_pTimer, [seen] {
        auto* box = dynamic_cast<PopupBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // The timer keeps running for later boxes, so `seen` must not serve events, or it is
        // entered again for the same box.
        if (seen)
            seen(*box);
        box->findChild<QAbstractButton*>("ok")->click();
    });
    m_pTimer->start();
}

AnswerEveryPopup::~AnswerEveryPopup() {
    delete m_pTimer;
}

QString SaveScreenshot(const QImage& image, const QString& name) {
    QDir().mkpath(QStringLiteral(FWTOOL_SCREENSHOT_DIR));
    const QString path = QStringLiteral(FWTOOL_SCREENSHOT_DIR "/") + name + QStringLiteral(".png");
    image.save(path);
    return path;
}

QImage GrabWithPopup(QWidget& window, QWidget* popup) {
    QImage image = window.grab().toImage();
    if (popup) {
        QPainter p(&image);
        // The window's grab leaves out other top-level windows. With the window at (100, 50) and
        // the box at (300, 200), the box is drawn at (200, 150).
        p.drawPixmap(popup->pos() - window.pos(), popup->grab());
    }
    return image;
}

TestWindow::TestWindow(std::string language) : m_language(std::move(language)) {
    CSystemContext::SystemHooks& hooks = context.m_hooks;
    hooks.programFolder = [] { return std::string(FWTOOL_PROGRAM_DIR); };
    hooks.systemLanguage = [this] { return m_language; };
    hooks.discoverDevice = [this](CSystemContext& c) {
        ++discoveries;
        return discover(c);
    };
    hooks.installDriver = [this](CSystemContext&) {
        ++installs;
        return 0;
    };
    hooks.createCommLog = [this](CSystemContext&) { return logCreated; };
    hooks.programmingJob = [this](CSystemContext& c) { job(c); };
    hooks.updateJob = [this](CSystemContext& c) {
        if (updateJob)
            updateJob(c);
        else
            UpdateThreadProc(&c);
    };
}
