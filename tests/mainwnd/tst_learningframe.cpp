// The learnt judgement in the window, against Dovecot: it learns from what
// the user does with the rows, and a new message like the deleted ones
// arrives ticked, with its reason.
#include "analysis/LearntJudge.h"
#include "data/AppSettings.h"
#include "dialogs/InputDialog.h"
#include "mainwnd/ColorEdit.h"
#include "mainwnd/MainFrame.h"
#include "preview/SkimmerView.h"
#include "uikit/CommandIds.h"
#include "uikit/Resources.h"

#include "DovecotServer.h"
#include "LearningSamples.h"
#include "ModalGuard.h"
#include "PreviewFakes.h"
#include "SampleMailbox.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class TestLearningFrame : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    CDovecotServer m_server;
    CScriptedPrompts m_prompts;
    std::unique_ptr<CMainFrame> m_frame;
    int m_nFrames = 0;

    QString LearningPath() const { return m_dir.filePath(QStringLiteral("learning%1.sqlite").arg(m_nFrames)); }

    void Open(bool freshStore = true)
    {
        if (freshStore)
            ++m_nFrames;
        const QString dbPath = m_dir.filePath(QStringLiteral("learning%1.db").arg(m_nFrames));
        QVERIFY(SampleDatabase({{QStringLiteral("127.0.0.1"), QStringLiteral("bob"), QStringLiteral("b")}}).Save(dbPath));
        qputenv("MAILBRAKE_DB", QFile::encodeName(dbPath));
        m_frame = std::make_unique<CMainFrame>(CFrameSeams{&m_prompts, {}, 0, nullptr,
                                                           m_dir.filePath(QStringLiteral("record%1.sqlite").arg(m_nFrames)),
                                                           {}, LearningPath()});
        m_frame->SetPop3Port(m_server.Port());
        m_frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
        QApplication::processEvents();
    }

    void Receive()
    {
        m_frame->Command(ID_RECEIVE_MAIL)->trigger();
        QVERIFY2(!m_frame->IsBusy(), "the preview should be over");
    }

    int RowOf(const QString& subjectPart) const
    {
        for (int row = 0; row < m_frame->View()->RowCount(); ++row) {
            if (m_frame->View()->RowSubject(row).contains(subjectPart))
                return row;
        }
        return -1;
    }

    // A click on a row's check box, as the user makes it.
    void ClickTick(int row, bool ticked)
    {
        m_frame->View()->topLevelItem(row)->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
    }

    std::optional<bool> LessonOfRow(int row) const
    {
        return m_frame->Learnt().LessonOf(m_frame->View()->Flows().RowsAccount(), m_frame->View()->RowItem(row).m_strUid);
    }

    // A judgement ready to tick: 20 of each kind learnt from another mailbox.
    void MakeReady()
    {
        QList<CLearntJudge::Decision> decisions;
        for (int i = 0; i < 20; ++i) {
            decisions.append({QStringLiteral("elsewhere"), "s" + QByteArray::number(i), HeaderBlockOf(SpamLikeMessage(i)), true});
            decisions.append({QStringLiteral("elsewhere"), "w" + QByteArray::number(i), HeaderBlockOf(WantedLikeMessage(i)), false});
        }
        QVERIFY(m_frame->Learnt().Teach(decisions));
        QVERIFY(m_frame->Learnt().IsReady());
    }

private slots:
    void initTestCase()
    {
        InitMailbrakeResources();
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
        QString error;
        QVERIFY2(m_server.Start({{QStringLiteral("bob"), QStringLiteral("b")}}, &error), qPrintable(error));
    }
    void init()
    {
        settings::WriteInt(settings::kAutoPurge, 0);
        settings::WriteInt(settings::kKeepCopies, 0);
        settings::WriteInt(settings::kUseLearning, 1);
        m_prompts.asked.clear();
        m_prompts.answers.clear();
        QVERIFY(m_server.SetMailbox(QStringLiteral("bob"), {}));
    }
    void cleanup() { m_frame.reset(); }

    // Over three previews the user ticks the offers by hand and deletes
    // them, keeping the rest; then a new offer arrives ticked by learning,
    // its reason on the row and above its header.
    void learnsFromTheUsersDeletionsOverSeveralPreviews()
    {
        Open();
        QVERIFY(m_frame->View()->ScoresShown());
        int next = 0;
        for (int round = 0; round < 3; ++round) {
            for (int i = 0; i < 7; ++i, ++next) {
                QVERIFY(m_server.Deliver(QStringLiteral("bob"), SpamLikeMessage(next)));
                QVERIFY(m_server.Deliver(QStringLiteral("bob"), WantedLikeMessage(next)));
            }
            Receive();
            QCOMPARE(m_frame->View()->RowCount(), 7 + 7 * (round + 1));
            for (int row = 0; row < m_frame->View()->RowCount(); ++row) {
                // Nothing is ticked while the judgement is still learning.
                QVERIFY(!m_frame->View()->IsRowTicked(row));
                if (m_frame->View()->RowSubject(row).startsWith(QStringLiteral("Cheap")))
                    ClickTick(row, true);
            }
            m_prompts.answers = {true};
            m_frame->Command(ID_DELETE_MAIL)->trigger();
            QCOMPARE(m_frame->StatusText(), QStringLiteral("共刪除 7 封郵件 。"));
        }
        QCOMPARE(m_frame->Learnt().LearntSpam(), 21);
        QCOMPARE(m_frame->Learnt().LearntWanted(), 21);
        QVERIFY(m_frame->Learnt().IsReady());

        QVERIFY(m_server.Deliver(QStringLiteral("bob"), SpamLikeMessage(1000)));
        Receive();
        const int row = RowOf(QStringLiteral("discount today 1000"));
        QVERIFY(row >= 0);
        QVERIFY(m_frame->View()->IsRowTicked(row));
        const CSpamVerdict verdict = m_frame->View()->RowItem(row).m_verdict;
        QCOMPARE(verdict.list, SpamList::Learnt);
        const QString reason = VerdictText(verdict);
        QVERIFY(reason.startsWith(QStringLiteral("學習判斷為垃圾郵件（分數 ")));
        QTreeWidgetItem* item = m_frame->View()->topLevelItem(row);
        QCOMPARE(item->toolTip(0), reason);
        QCOMPARE(item->text(4), ScoreText(verdict));
        m_frame->View()->setCurrentItem(item);
        QVERIFY(m_frame->HeaderEdit()->toPlainText().startsWith(QStringLiteral("【判斷】") + reason));
        // The wanted mail kept all along stays unticked, with a low score.
        for (int r = 0; r < m_frame->View()->RowCount(); ++r) {
            if (r != row) {
                QVERIFY(!m_frame->View()->IsRowTicked(r));
                QVERIFY(m_frame->View()->RowItem(r).m_verdict.score < 0.5);
            }
        }
    }

    // What the user's hand teaches: an untick (taken back by ticking again),
    // the two mark commands, and a sender added to a list from a row.
    void unticksMarksAndListsTeach()
    {
        Open();
        MakeReady();
        QVERIFY(m_server.SetMailbox(QStringLiteral("bob"), {SpamLikeMessage(500), WantedLikeMessage(501)}));
        Receive();
        const int spam = RowOf(QStringLiteral("Cheap"));
        const int wanted = RowOf(QStringLiteral("Minutes"));
        QVERIFY(m_frame->View()->IsRowTicked(spam));
        QCOMPARE(LessonOfRow(spam), std::nullopt); // ticking by itself teaches nothing

        ClickTick(spam, false);
        QCOMPARE(LessonOfRow(spam), std::optional<bool>(false));
        ClickTick(spam, true);
        QCOMPARE(LessonOfRow(spam), std::nullopt);

        m_frame->View()->setCurrentItem(m_frame->View()->topLevelItem(wanted));
        m_frame->Command(ID_MARK_SPAM)->trigger();
        QVERIFY(m_frame->View()->IsRowTicked(wanted));
        QCOMPARE(LessonOfRow(wanted), std::optional<bool>(true));
        m_frame->Command(ID_MARK_WANTED)->trigger();
        QVERIFY(!m_frame->View()->IsRowTicked(wanted));
        QCOMPARE(LessonOfRow(wanted), std::optional<bool>(false));

        // Adding the offer's sender to the blacklist says it is spam.
        m_frame->View()->setCurrentItem(m_frame->View()->topLevelItem(spam));
        {
            const auto guard = std::make_unique<CModalGuard>([](QWidget* modal) {
                auto* dialog = qobject_cast<CInputDialog*>(modal);
                QVERIFY(dialog);
                dialog->accept();
            });
            m_frame->Command(ID_ADD_BLACKLIST)->trigger();
        }
        QCOMPARE(m_frame->Data().m_arrBlacklist.last(), QStringLiteral("offer500@blaster.example"));
        QCOMPARE(LessonOfRow(spam), std::optional<bool>(true));
    }

    // Switched off in the options, the list shows no scores, ticks nothing
    // by learning, and the user's hand teaches nothing.
    void switchedOffLearnsNothing()
    {
        Open();
        MakeReady();
        settings::WriteInt(settings::kUseLearning, 0);
        m_frame->ApplyLearningSettings();
        QVERIFY(!m_frame->View()->ScoresShown());
        QVERIFY(m_server.SetMailbox(QStringLiteral("bob"), {SpamLikeMessage(600), WantedLikeMessage(601)}));
        Receive();
        QVERIFY(!m_frame->View()->IsRowTicked(0));
        QVERIFY(!m_frame->View()->IsRowTicked(1));
        ClickTick(0, true);
        ClickTick(0, false);
        QCOMPARE(LessonOfRow(0), std::nullopt);
        m_prompts.answers = {true};
        ClickTick(0, true);
        m_frame->Command(ID_DELETE_MAIL)->trigger();
        QCOMPARE(m_frame->Learnt().LearntSpam(), 20);
        QCOMPARE(m_frame->Learnt().LearntWanted(), 20);
    }

    // A damaged store is set aside and said once the window is up; the
    // program works and learns afresh.
    void damagedStoreIsReportedAndTheProgramStarts()
    {
        ++m_nFrames;
        {
            QFile file(LearningPath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray("SQLite format 3").append('\0').append(QByteArray(8192, '\x7f')));
        }
        Open(false);
        QTRY_VERIFY(!m_prompts.asked.isEmpty());
        QVERIFY2(m_prompts.asked.last().text.contains(QStringLiteral("學習資料已損壞")),
                 qPrintable(m_prompts.asked.last().text));
        const QStringList aside = QDir(m_dir.path()).entryList({QFileInfo(LearningPath()).fileName() + QStringLiteral(".damaged-*")});
        QCOMPARE(aside.size(), 1);
        QVERIFY(m_server.SetMailbox(QStringLiteral("bob"), {WantedLikeMessage(700)}));
        Receive();
        QCOMPARE(m_frame->View()->RowCount(), 1);
        ClickTick(0, true);
        ClickTick(0, false);
        QCOMPARE(LessonOfRow(0), std::optional<bool>(false));
    }
};

QTEST_MAIN(TestLearningFrame)
#include "tst_learningframe.moc"
