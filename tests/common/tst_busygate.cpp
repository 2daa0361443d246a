/*
 * Exercises CBusyGate, which lets one command run at a time. Begin hands out a run whose
 * destruction clears the busy state, and a refused Begin or RefuseWhenBusy shows the busy text
 * through the prompts. DeferClose holds back a close asked for during a run until the run ends and
 * the event loop turns again.
 */
#include "common/BusyGate.h"

#include "PreviewFakes.h"

#include <QTest>

class TestBusyGate : public QObject
{
    Q_OBJECT

private slots:
    void aSecondCommandIsRefusedWithTheBusyText()
    {
        CScriptedPrompts prompts;
        CBusyGate gate(prompts, QStringLiteral("busy"));
        {
            // While this run lives, a second Begin yields nothing and shows the busy text, as
            // RefuseWhenBusy does, so two prompts are recorded.
            const auto run = gate.Begin();
            QVERIFY(run);
            QVERIFY(gate.IsBusy());
            QVERIFY(!gate.Begin());
            QVERIFY(gate.RefuseWhenBusy());
            QCOMPARE(prompts.asked.size(), 2);
            QCOMPARE(prompts.asked[0].text, QStringLiteral("busy"));
        }
        QVERIFY(!gate.IsBusy());
        QVERIFY(!gate.RefuseWhenBusy());
        QVERIFY(gate.Begin());
        // Once idle, Begin shows no prompt, so the count stays at two.
        QCOMPARE(prompts.asked.size(), 2);
    }

    void aCloseWaitsForTheRunAndThenHappens()
    {
        CScriptedPrompts prompts;
        CBusyGate gate(prompts, QStringLiteral("busy"));
        int closes = 0;
        // With no run, DeferClose returns false so the caller closes at once, and the callback is
        // not kept.
        QVERIFY(!gate.DeferClose([&closes]() { ++closes; })); // nothing runs: close now
        QVERIFY(!gate.IsClosePending());
        {
            auto run = gate.Begin();
            QVERIFY(gate.DeferClose([&closes]() { ++closes; }));
            QVERIFY(gate.IsClosePending());
            // A run handed on (moved) ends only once.
            auto moved = std::move(*run);
            // Resetting the emptied source must not end the run; only the destruction of moved at
            // the closing brace ends it.
            run.reset();
            QVERIFY(gate.IsBusy());
            QCoreApplication::processEvents();
            QCOMPARE(closes, 0);
        }
        QVERIFY(!gate.IsBusy());
        // The deferred close is posted rather than called from the run's destructor, so it fires
        // only on a later event loop pass, which QTRY_COMPARE drives; the extra processEvents
        // proves it fires once.
        QCOMPARE(closes, 0); // not while the command unwinds
        QTRY_COMPARE(closes, 1);
        QVERIFY(!gate.IsClosePending());
        QCoreApplication::processEvents();
        QCOMPARE(closes, 1);
    }
};

QTEST_GUILESS_MAIN(TestBusyGate)
#include "tst_busygate.moc"
