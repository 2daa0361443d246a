// Judges 5,000 rows against three lists of 5,000 entries each, and compares
// with the naive search that folds every entry again for every row.
#include "analysis/SpamJudge.h"
#include "common/TextCodec.h"

#include <QElapsedTimer>

#include <cstdio>

namespace {

// The judge ticks rows held in two parallel lists. Ticks are only counted, and verdicts are
// dropped.
class Rows : public ISpamRows
{
public:
    QStringList subjects;
    QStringList senders;
    int ticked = 0;
    int RowCount() const override { return int(subjects.size()); }
    QString RowSubject(int row) const override { return subjects[row]; }
    QString RowSender(int row) const override { return senders[row]; }
    void TickRow(int) override { ++ticked; }
    void SetRowVerdict(int, const CSpamVerdict&) override {}
};

// Advances the seed once per character, so starting from 1 every run builds the same lists. The
// letters mix ASCII and Chinese characters, so folding meets non-ASCII text.
QString Word(quint32& seed, int length)
{
    static const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyz中文免費贈品會議通知");
    QString word;
    for (int i = 0; i < length; ++i) {
        seed = seed * 1103515245u + 12345u;
        word += letters[int((seed >> 16) % quint32(letters.size()))];
    }
    return word;
}

// Folds the text once, but folds every entry again on each call: 5,000 folds per list for each
// row.
bool NaiveOccurs(const QString& text, const QStringList& entries)
{
    const QString folded = mb::AsciiLower(text);
    for (const QString& entry : entries) {
        if (folded.contains(mb::AsciiLower(entry)))
            return true;
    }
    return false;
}

} // namespace

int main()
{
    constexpr int kRows = 5000;
    constexpr int kEntries = 5000;
    quint32 seed = 1;
    QStringList blocked;
    QStringList blacklist;
    QStringList safe;
    for (int i = 0; i < kEntries; ++i) {
        blocked << Word(seed, 6);
        blacklist << Word(seed, 8) + QStringLiteral(".example");
        safe << Word(seed, 8) + QStringLiteral("@friends.example");
    }
    Rows rows;
    for (int i = 0; i < kRows; ++i) {
        rows.subjects << Word(seed, 40);
        rows.senders << Word(seed, 10) + QStringLiteral(" <") + Word(seed, 8) + QStringLiteral("@host.example>");
    }

    QElapsedTimer timer;
    timer.start();
    // The timing includes building the judge from the three lists, not only judging.
    const CSpamJudge judge(blocked, blacklist, safe);
    judge.JudgeSpam(rows);
    const double indexed = double(timer.nsecsElapsed()) / 1e6;

    // The naive search on a tenth of the rows, scaled up.
    constexpr int kNaiveRows = kRows / 10;
    int naiveTicked = 0;
    timer.restart();
    for (int i = 0; i < kNaiveRows; ++i) {
        // The same rule the judge is compared on: a sender on the safe list is never ticked;
        // otherwise a blacklisted sender or a blocked subject ticks the row.
        if (!NaiveOccurs(rows.senders[i], safe)
            && (NaiveOccurs(rows.senders[i], blacklist) || NaiveOccurs(rows.subjects[i], blocked))) {
            ++naiveTicked;
        }
    }
    // Scaled by kRows / kNaiveRows = 5000 / 500 = 10, which divides exactly here.
    const double naive = double(timer.nsecsElapsed()) / 1e6 * (kRows / kNaiveRows);

    std::printf("rows %d, entries per list %d, ticked %d\n", kRows, kEntries, rows.ticked);
    std::printf("indexed judgement: %10.1f ms\n", indexed);
    std::printf("naive search:      %10.1f ms (measured on %d rows, scaled)\n", naive, kNaiveRows);
    return 0;
}
