#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// What the learnt judgement knows: for each header feature (HeaderTokens),
// in how many learnt spam and wanted messages it appeared, and how many of
// each were learnt. Scores a message between 0 (wanted) and 1 (spam).
//
// The score is Gary Robinson's: each feature's spam probability is the
// Graham ratio of its spam and wanted frequencies, pulled towards 0.5 by
// how little it has been seen ("A Statistical Approach to the Spam Problem",
// Linux Journal 107, 2003, with s = 0.45 and x = 0.5); the strongest 50 of
// them (those at least 0.2 from 0.5) are combined with Fisher's method, the chi-squared test of the
// product of the probabilities, once for spam and once for wanted mail, and
// the score is (1 + S - H) / 2, as SpamBayes and bogofilter do. It stays
// near 0.5 when the evidence is weak or split, where a naive Bayes product
// would jump to 0 or 1.
//
// The learnt judgement scores with CLogisticModel once it has lessons: it
// weighs features that always come together as one. These counts say how
// much was learnt of each kind.
class CTokenModel
{
public:
    struct Counts
    {
        int spam = 0;
        int ham = 0;
    };

    // Features whose probability is within this of 0.5 say nothing.
    static constexpr double kMinStrength = 0.2;
    static constexpr int kMaxClues = 50;

    // Features are counted under a 64-bit hash of their text (FNV-1a):
    // looking up a number is cheaper than a text, and a message's keys can
    // be found once, when its header arrives. Two features sharing a key is
    // a chance of about one in 10^10 among a million features.
    static quint64 Key(QStringView token) { return KeyAppend(kKeySeed, token); }
    // The key of a text given in parts: Key(a + b) is
    // KeyAppend(KeyAppend(kKeySeed, a), b).
    static constexpr quint64 kKeySeed = 14695981039346656037ull;
    static quint64 KeyAppend(quint64 hash, QStringView text);
    static quint64 KeyAppend(quint64 hash, QLatin1StringView text);
    static QList<quint64> Keys(const QStringList& tokens);

    // Adds (or with `times` = -1 takes back) one message's features.
    void Learn(const QStringList& tokens, bool spam, int times = 1);
    double Score(const QStringList& tokens) const { return Score(Keys(tokens)); }
    double Score(const QList<quint64>& keys) const;
    // The feature's spam probability after Robinson's adjustment.
    double Probability(const Counts& counts) const;

    int SpamCount() const { return m_nSpam; }
    int HamCount() const { return m_nHam; }
    Counts Find(QStringView token) const { return m_counts.value(Key(token)); }
    const QHash<quint64, Counts>& All() const { return m_counts; }
    void Set(QStringView token, Counts counts);
    void SetTotals(int spam, int ham);
    void Clear();

private:
    QHash<quint64, Counts> m_counts;
    int m_nSpam = 0;
    int m_nHam = 0;
};
