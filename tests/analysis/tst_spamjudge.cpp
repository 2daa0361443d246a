/*
 * Checks CSpamJudge's rules with Qt Test data-driven cases: three lists (blocked subject phrases,
 * a sender blacklist and a safe list) are paired with a subject and a sender, and the result of
 * IsSpam or Judge is compared with the expected outcome, including the text VerdictText makes. The
 * Rows fake implements ISpamRows so that JudgeSpam can be run over a small table, recording every
 * read, tick and verdict it causes. The last test cross-checks CPhraseMatcher against a plain
 * indexOf search on pseudo-random texts, both for whether any phrase occurs and for which phrase
 * FindIn names.
 */
#include "analysis/SpamJudge.h"

#include <QMap>
#include <QTest>

namespace {

// One mailbox row as the fake holds it; ticked models a tick the user set before judging.
struct Row
{
    QString subject;
    QString sender;
    bool ticked = false;
};

// Records instead of acting: TickRow appends to m_tickCalls, so repeated ticks show up, and
// SetRowVerdict overwrites m_verdicts, so only the last verdict per row is kept.
class Rows : public ISpamRows
{
public:
    explicit Rows(QList<Row> rows) : m_rows(std::move(rows)) {}
    int RowCount() const override { return int(m_rows.size()); }
    QString RowSubject(int row) const override
    {
        // Every subject and sender read is counted, so a test can prove no row was looked at; the
        // counter is mutable because the getters are const.
        ++m_reads;
        // QList::value returns a default Row for an index out of range, so a bad index yields
        // empty strings rather than a crash.
        return m_rows.value(row).subject;
    }
    QString RowSender(int row) const override
    {
        ++m_reads;
        return m_rows.value(row).sender;
    }
    void TickRow(int row) override { m_tickCalls << row; }
    void SetRowVerdict(int row, const CSpamVerdict& verdict) override { m_verdicts[row] = verdict; }

    QList<Row> m_rows;
    QList<int> m_tickCalls; // every TickRow, in order
    // QMap keeps its keys sorted, so keys() lists rows in ascending order whatever order the
    // verdicts arrived in.
    QMap<int, CSpamVerdict> m_verdicts;
    mutable int m_reads = 0;
};

} // namespace

class TestSpamJudge : public QObject
{
    Q_OBJECT

private slots:
    void judgement_data()
    {
        QTest::addColumn<QStringList>("blocked");
        QTest::addColumn<QStringList>("blacklist");
        QTest::addColumn<QStringList>("safe");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<bool>("spam");
        const QStringList none;
        auto row = [](const char* name, const QStringList& blocked, const QStringList& blacklist,
                      const QStringList& safe, const QString& subject, const QString& sender, bool spam) {
            QTest::newRow(name) << blocked << blacklist << safe << subject << sender << spam;
        };
        row("no lists", none, none, none, "Hi", "a@b", false);
        // The blacklisted domain is found inside the angle brackets of a sender that carries a
        // display name.
        row("blacklisted sender", none, {"spam.example"}, none, "Hi", "x <x@spam.example>", true);
        row("blacklist upper, sender lower", none, {"SPAM.EXAMPLE"}, none, "Hi", "x@spam.example", true);
        row("blacklist lower, sender upper", none, {"spam.example"}, none, "Hi", "X@SPAM.EXAMPLE", true);
        // Blacklist entries match as substrings of the sender: "spam.example" lies inside
        // "mail.spam.example.net", so that host counts too.
        row("domain matches a longer host", none, {"spam.example"}, none, "Hi", "x@mail.spam.example.net", true);
        row("blocked phrase", {"FREE"}, none, none, "Totally free stuff", "a@b", true);
        // The same sender is on both lists and the safe list wins.
        row("safe over blacklist", none, {"friend@x"}, {"friend@x"}, "Hi", "friend@x", false);
        row("safe over blocked subject", {"free"}, none, {"friend@x"}, "free lunch", "Friend <FRIEND@x>", false);
        // An empty entry is a substring of any text, so an empty safe entry protects every sender,
        // even one whose subject and sender both match the other lists.
        row("empty safe entry protects all", {"free"}, {"x"}, {""}, "free", "x", false);
        row("empty blacklist entry marks all", none, {""}, none, "Hi", "a@b", true);
        row("empty blocked entry marks all", {""}, none, none, "", "", true);
        row("empty entry beaten by safe list", {""}, none, {"a@b"}, "Hi", "a@b", false);
        row("Chinese phrase", {QStringLiteral("賺錢")}, none, none, QStringLiteral("在家賺錢的方法"), "a@b", true);
        // The phrase spans the end of one character and the start of the next, and is still found.
        row("adjacent characters", {QStringLiteral("文免")}, none, none, QStringLiteral("中文免費"), "a@b", true);
        // In Big5, 文中 is A4E5 A4A4; the middle bytes E5 A4 are 憭, which
        // must not be found inside it.
        row("no match across characters", {QStringLiteral("憭")}, none, none, QStringLiteral("文中"), "a@b", false);
        row("Chinese phrase absent", {QStringLiteral("賺錢")}, none, none, QStringLiteral("會議通知"), "a@b", false);
        // The Kelvin sign folds to "k" in Unicode, but only ASCII folds here.
        row("ASCII folding only", {"k"}, none, none, QStringLiteral("\u212A"), "a@b", false);
        // Several phrases that fail on partial prefixes of the text; only "abcab", listed last,
        // occurs in "xxabcabxx".
        row("many entries, last matches", {"aaa", "bbb", "ccc", "abcab"}, none, none, "xxabcabxx", "a@b", true);
        // In "zabcd" the partial match of "abcx" fails at "d", and the matcher must still report
        // "bcd", which ends at that same character.
        row("suffix of another phrase", {"bcd", "abcx"}, none, none, "zabcd", "a@b", true);
    }
    void judgement()
    {
        QFETCH(QStringList, blocked);
        QFETCH(QStringList, blacklist);
        QFETCH(QStringList, safe);
        QFETCH(QString, subject);
        QFETCH(QString, sender);
        QFETCH(bool, spam);
        // A fresh judge is built from each row's three lists, so no state carries from one row to
        // the next.
        const CSpamJudge judge(blocked, blacklist, safe);
        QCOMPARE(judge.IsSpam(subject, sender), spam);
    }

    // The reason a row is ticked or kept: the list and the entry as the user
    // wrote it, and the text the list and the header pane show.
    void verdict_data()
    {
        // The list column holds the SpamList as an int, converted in the row lambda and compared
        // as an int in verdict().
        QTest::addColumn<QStringList>("blocked");
        QTest::addColumn<QStringList>("blacklist");
        QTest::addColumn<QStringList>("safe");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<int>("list");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("text");
        const QStringList none;
        auto row = [](const char* name, const QStringList& blocked, const QStringList& blacklist,
                      const QStringList& safe, const QString& subject, const QString& sender, SpamList list,
                      const QString& entry, const QString& text) {
            QTest::newRow(name) << blocked << blacklist << safe << subject << sender << int(list) << entry << text;
        };
        // Nothing matches: the list is None and both the entry and the text are empty.
        row("nothing matched", {"free"}, {"spam.example"}, {"friend@x"}, "Hello", "a@b", SpamList::None, "", "");
        // Matching folds case, yet the verdict keeps the entry as the user wrote it, "FREE", not
        // the lowercase form found in the subject.
        row("blocked subject, entry as written", {"aaa", "FREE"}, none, none, "totally free", "a@b",
            SpamList::BlockedSubjects, "FREE", QStringLiteral("主旨含有封鎖字詞「FREE」"));
        row("blacklist", none, {"nobody@x", "Spam.Example"}, none, "Hi", "Deals <d@spam.example>",
            SpamList::Blacklist, "Spam.Example", QStringLiteral("寄件者符合黑名單「Spam.Example」"));
        // Both the blacklist and the blocked phrase match; the blacklist is the one reported.
        row("blacklist before blocked subject", {"free"}, {"spam.example"}, none, "free", "d@spam.example",
            SpamList::Blacklist, "spam.example", QStringLiteral("寄件者符合黑名單「spam.example」"));
        row("safe list saves", {"free"}, {"x"}, {"friend@x"}, "free", "friend@x", SpamList::SafeList, "friend@x",
            QStringLiteral("寄件者符合安全名單「friend@x」，不當作垃圾郵件"));
        row("Chinese entry", {QStringLiteral("賺錢")}, none, none, QStringLiteral("在家賺錢"), "a@b",
            SpamList::BlockedSubjects, QStringLiteral("賺錢"), QStringLiteral("主旨含有封鎖字詞「賺錢」"));
        // In "free money", "free" ends at position 4 and "money" at 10, so "free" is reported
        // although "money" comes first in the list.
        row("the entry that ends first", {"money", "free"}, none, none, "free money", "a@b",
            SpamList::BlockedSubjects, "free", QStringLiteral("主旨含有封鎖字詞「free」"));
    }
    void verdict()
    {
        QFETCH(QStringList, blocked);
        QFETCH(QStringList, blacklist);
        QFETCH(QStringList, safe);
        QFETCH(QString, subject);
        QFETCH(QString, sender);
        QFETCH(int, list);
        QFETCH(QString, entry);
        QFETCH(QString, text);
        const CSpamVerdict verdict = CSpamJudge(blocked, blacklist, safe).Judge(subject, sender);
        QCOMPARE(int(verdict.list), list);
        QCOMPARE(verdict.entry, entry);
        QCOMPARE(VerdictText(verdict), text);
        // Only the two spam lists count as spam; a SafeList or None verdict does not.
        QCOMPARE(verdict.IsSpam(), list == int(SpamList::BlockedSubjects) || list == int(SpamList::Blacklist));
    }

    void judgeTicksOnlyAndNeverClears()
    {
        // Row 0 has a blocked phrase, row 1 a safe sender already ticked, row 2 a blacklisted
        // sender, and row 3 a blocked phrase from a safe sender.
        Rows rows({{"free money", "a@b", false},
                   {"hello", "friend@x", true}, // ticked by the user already
                   {"hello", "bad@spam.example", false},
                   {"free", "friend@x", false}});
        // The judge is a temporary; JudgeSpam walks the rows through the ISpamRows calls alone.
        CSpamJudge({"free"}, {"spam.example"}, {"friend@x"}).JudgeSpam(rows);
        // Each spam row ticked once, in row order; the safe rows are left
        // alone, whatever their tick already was.
        QCOMPARE(rows.m_tickCalls, (QList<int>{0, 2}));
        // Ticked rows carry their reason, the saved ones the safe entry.
        QCOMPARE(rows.m_verdicts.keys(), (QList<int>{0, 1, 2, 3}));
        QCOMPARE(rows.m_verdicts[0], (CSpamVerdict{SpamList::BlockedSubjects, "free"}));
        QCOMPARE(rows.m_verdicts[1], (CSpamVerdict{SpamList::SafeList, "friend@x"}));
        QCOMPARE(rows.m_verdicts[2], (CSpamVerdict{SpamList::Blacklist, "spam.example"}));
        QCOMPARE(rows.m_verdicts[3], (CSpamVerdict{SpamList::SafeList, "friend@x"}));
    }

    void emptyMailboxJudgesNothing()
    {
        // Lists that would mark every row, and no row: nothing is read or ticked.
        Rows rows({});
        // Each empty entry in the blocked and blacklist lists would mark any row, so only the
        // empty table keeps reads and ticks at zero.
        CSpamJudge({""}, {""}, {}).JudgeSpam(rows);
        QCOMPARE(rows.m_reads, 0);
        QVERIFY(rows.m_tickCalls.isEmpty());
    }

    void matcherAgreesWithPlainSearch()
    {
        // A brute-force cross-check of the phrase index on random short texts.
        QStringList phrases;
        // A fixed seed makes every run draw the same texts; next() steps a 32-bit linear
        // congruential state, wrapping on unsigned overflow.
        quint32 seed = 12345;
        auto next = [&seed]() { return seed = seed * 1103515245u + 12345u; };
        auto randomText = [&](int maxLength) {
            QString text;
            // The high half of the state picks a length from 0 to maxLength - 1.
            const int length = int(next() >> 16) % maxLength;
            for (int i = 0; i < length; ++i)
                text += QChar(u'a' + char16_t((next() >> 16) % 3));
            return text;
        };
        for (int i = 0; i < 30; ++i) {
            const QString phrase = randomText(5);
            // Empty phrases are dropped, since one would match every text and make the check
            // meaningless.
            if (!phrase.isEmpty())
                phrases << phrase;
        }
        const CPhraseMatcher matcher(phrases);
        for (int i = 0; i < 2000; ++i) {
            const QString text = randomText(12);
            bool expected = false;
            // One past the text length stands for "no phrase found". Only each phrase's first
            // occurrence is used, because all its occurrences have the same length and the first
            // one ends earliest.
            qsizetype firstEnd = text.size() + 1;
            for (const QString& phrase : phrases) {
                const qsizetype at = text.indexOf(phrase);
                expected = expected || at >= 0;
                if (at >= 0)
                    firstEnd = qMin(firstEnd, at + phrase.size());
            }
            QCOMPARE(matcher.OccursIn(text), expected);
            // The phrase it names occurs, and no other one ends earlier.
            const qsizetype found = matcher.FindIn(text);
            QCOMPARE(found >= 0, expected);
            if (found >= 0)
                QCOMPARE(text.indexOf(phrases[found]) + phrases[found].size(), firstEnd);
        }
    }
};

QTEST_APPLESS_MAIN(TestSpamJudge)
#include "tst_spamjudge.moc"
