#pragma once

// Widget tests only: this header needs Qt Widgets.
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

// Acts on the next modal widget that comes up (one not open when the guard
// was made) as soon as it is up, and makes sure no test can hang on one: when
// limitMs have passed, every modal still open is closed and the test fails.
// That covers a dialog whose act failed before closing it and a dialog that
// came late. Keep the guard alive across the call that opens the dialog; a
// guard given an act that never ran fails the test when it goes.
class CModalGuard
{
public:
    explicit CModalGuard(std::function<void(QWidget*)> act, int limitMs = 5000)
        : m_state(std::make_shared<State>())
    {
        m_state->act = std::move(act);
        m_state->before = QApplication::activeModalWidget();
        std::weak_ptr<State> weak = m_state;
        QObject::connect(&m_state->poll, &QTimer::timeout, [weak]() {
            auto state = weak.lock();
            if (!state || state->acted)
                return;
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal == state->before)
                return;
            state->acted = true;
            state->poll.stop();
            state->act(modal);
        });
        QObject::connect(&m_state->deadline, &QTimer::timeout, [weak, limitMs]() {
            auto state = weak.lock();
            if (!state)
                return;
            state->poll.stop();
            bool closedAny = false;
            for (int i = 0; i < 20; ++i) {
                QWidget* modal = QApplication::activeModalWidget();
                if (!modal || modal == state->before)
                    break;
                closedAny = true;
                if (auto* dialog = qobject_cast<QDialog*>(modal))
                    dialog->reject();
                else
                    modal->close();
            }
            if (closedAny) {
                QTest::qFail(qPrintable(QStringLiteral("a modal dialog was still open after %1 ms").arg(limitMs)),
                             __FILE__, __LINE__);
            }
        });
        m_state->poll.start(5);
        m_state->deadline.setSingleShot(true);
        m_state->deadline.start(limitMs);
    }
    CModalGuard(const CModalGuard&) = delete;
    CModalGuard& operator=(const CModalGuard&) = delete;
    ~CModalGuard()
    {
        m_state->poll.stop();
        m_state->deadline.stop();
        if (!m_state->acted && m_state->act && !m_bMayNotCome)
            QTest::qFail("the expected modal dialog never came", __FILE__, __LINE__);
    }

    bool Acted() const { return m_state->acted; }
    // For a dialog that a test expects may not open at all.
    void MayNotCome() { m_bMayNotCome = true; }

private:
    struct State
    {
        std::function<void(QWidget*)> act;
        QPointer<QWidget> before;
        QTimer poll;
        QTimer deadline;
        bool acted = false;
    };
    std::shared_ptr<State> m_state;
    bool m_bMayNotCome = false;
};
