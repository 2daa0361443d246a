// Opens the deletion record window over a record of 100,000 entries (by
// default): from creating the window until it has painted its first rows,
// then a search and a filter by account. Goal: open in under 0.5 s. The best
// and the median of several rounds are shown.
//
//   bench_recordwindow [entries] [rounds]
#include "data/DeletionRecord.h"
#include "mainwnd/DeletionRecordDialog.h"
#include "mainwnd/DeletionRecordModel.h"

#include "PreviewFakes.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

int main(int argc, char* argv[])
{
    // The offscreen platform is set only when QT_QPA_PLATFORM is unset, so a caller can still
    // choose a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    const int rounds = argc > 2 ? QByteArray(argv[2]).toInt() : 7;
    // The temporary directory and the record file inside it are removed when dir is destroyed at
    // the end of main.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("record.sqlite"));

    QElapsedTimer fill;
    fill.start();
    {
        // This scope closes the record after writing, so every round below opens the file anew.
        CDeletionRecord record(path);
        // All the Add calls fall between one Begin and one Commit, so the fill is written as a
        // single batch.
        record.Begin();
        const QDateTime now = QDateTime::currentDateTime();
        for (int i = 0; i < count; ++i) {
            CDeletionEntry entry;
            // Spread over the 90 days the record keeps.
            entry.time = now.addSecs(-qint64(i) * 77 % (89 * 24 * 3600));
            entry.account = QStringLiteral("account%1").arg(i % 25);
            entry.server = QStringLiteral("pop.example.net");
            entry.uid = "uid" + QByteArray::number(i);
            entry.subject = QStringLiteral("免費贈品 限時搶購 第 %1 號").arg(i);
            entry.sender = QStringLiteral("Promo %1 <promo%1@deals%2.example>").arg(i).arg(i % 97);
            entry.date = QStringLiteral("26/12/01 10:00:00");
            entry.size = 2000 + i % 5000;
            entry.reason = QStringLiteral("寄件者符合黑名單「deals.example」");
            entry.state = CDeletionEntry::State::Confirmed;
            // Every tenth entry is stored with a 3,000-byte payload, and the others with an empty
            // one.
            record.Add(entry, i % 10 == 0 ? QByteArray(3000, 'x') : QByteArray());
        }
        record.Commit();
    }
    std::printf("%d entries written in %.2f s\n", count, double(fill.elapsed()) / 1000);

    QList<double> opens, searches, filters;
    for (int round = 0; round < rounds; ++round) {
        CDeletionRecord record(path);
        CScriptedPrompts prompts;
        QElapsedTimer clock;
        clock.start();
        // The open time covers building the dialog, show, one event pass and a forced repaint.
        CDeletionRecordDialog dialog(record, prompts, [](const QString&) { return true; });
        dialog.show();
        QApplication::processEvents();
        // repaint paints synchronously, so the clock stops only after the first rows are drawn.
        dialog.Table()->viewport()->repaint();
        opens << double(clock.nsecsElapsed()) / 1e6;

        clock.restart();
        dialog.findChild<QLineEdit*>(QStringLiteral("search"))->setText(QStringLiteral("promo777@"));
        dialog.Table()->viewport()->repaint();
        searches << double(clock.nsecsElapsed()) / 1e6;
        // The search is cleared outside the timing, so the account filter is measured without the
        // search text applied.
        dialog.findChild<QLineEdit*>(QStringLiteral("search"))->clear();

        clock.restart();
        auto* account = dialog.findChild<QComboBox*>(QStringLiteral("account"));
        // The last entry of the account box is chosen.
        account->setCurrentIndex(account->count() - 1);
        dialog.Table()->viewport()->repaint();
        filters << double(clock.nsecsElapsed()) / 1e6;
        if (round == 0)
            std::printf("rows at first: %d of %d\n", dialog.Model()->rowCount(), count);
    }
    // ms is taken by value, so sorting leaves the collected lists untouched. The median index is
    // size / 2; with 7 rounds that is index 3, the fourth of seven.
    auto show = [](const char* what, QList<double> ms) {
        std::sort(ms.begin(), ms.end());
        std::printf("%-28s best %7.1f ms, median %7.1f ms\n", what, ms.first(), ms[ms.size() / 2]);
    };
    show("open and first paint", opens);
    show("search a sender", searches);
    show("filter by account", filters);
    return 0;
}
