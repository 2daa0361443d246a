/*
 * Keeps spam and wanted counts per feature key along with the message totals, and scores key
 * lists. Learn hashes each token and adds or takes back counts, never below zero, dropping entries
 * that reach zero. Probability smooths a feature's count ratio using the totals. Score keeps only
 * known features far enough from 0.5, takes at most kMaxClues of the strongest, and combines them
 * with chi-squared tails into a value from 0 to 1. Entries are stored under the hash alone, so
 * keys computed elsewhere must come from Key or KeyAppend.
 */
#include "analysis/TokenModel.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double kStrength = 0.45; // Robinson's s
constexpr double kNeutral = 0.5;   // Robinson's x

// The probability that a chi-squared variable with 2n degrees of freedom
// is at least x2 (the series of SpamBayes' chi2Q, exact for even degrees).
double ChiSquaredTail(double x2, int freedom)
{
    // The sum of e^-m·m^i/i! for i below freedom/2; with x2 = 2 and freedom 2 it is e^-1 ≈ 0.368.
    const double m = x2 / 2.0;
    double term = std::exp(-m);
    double sum = term;
    for (int i = 1; i < freedom / 2; ++i) {
        term *= m / i;
        sum += term;
    }
    // Caps rounding that could push the sum past 1.
    return std::min(sum, 1.0);
}

} // namespace

namespace {
constexpr quint64 kFnvPrime = 1099511628211ull;
} // namespace

quint64 CTokenModel::KeyAppend(quint64 hash, QStringView text)
{
    // FNV-1a over the UTF-16 code units, low byte first.
    for (QChar c : text) {
        // Each code unit is hashed as two bytes, low then high, so keys match the Latin-1
        // overload.
        hash = (hash ^ (c.unicode() & 0xFF)) * kFnvPrime;
        hash = (hash ^ (c.unicode() >> 8)) * kFnvPrime;
    }
    return hash;
}

quint64 CTokenModel::KeyAppend(quint64 hash, QLatin1StringView text)
{
    for (char c : text) {
        hash = (hash ^ quint8(c)) * kFnvPrime;
        // Multiplying after XOR with 0 gives a Latin-1 text the same key as that text passed as a
        // QStringView.
        hash *= kFnvPrime; // the high byte, always 0
    }
    return hash;
}

QList<quint64> CTokenModel::Keys(const QStringList& tokens)
{
    QList<quint64> keys;
    keys.reserve(tokens.size());
    for (const QString& token : tokens)
        keys.append(Key(token));
    return keys;
}

void CTokenModel::Learn(const QStringList& tokens, bool spam, int times)
{
    (spam ? m_nSpam : m_nHam) = std::max(0, (spam ? m_nSpam : m_nHam) + times);
    for (const QString& token : tokens) {
        const quint64 key = Key(token);
        auto it = m_counts.find(key);
        if (it == m_counts.end()) {
            // Taking back a token that was never learnt creates no entry.
            if (times <= 0)
                continue;
            it = m_counts.insert(key, Counts{});
        }
        int& count = spam ? it->spam : it->ham;
        count = std::max(0, count + times);
        // Only features with some count stay in the map.
        if (it->spam == 0 && it->ham == 0)
            m_counts.erase(it);
    }
}

double CTokenModel::Probability(const Counts& counts) const
{
    // Capping counts at the totals keeps each ratio at 1 or below, even after Set.
    const double spamRatio = m_nSpam > 0 ? double(std::min(counts.spam, m_nSpam)) / m_nSpam : 0.0;
    const double hamRatio = m_nHam > 0 ? double(std::min(counts.ham, m_nHam)) / m_nHam : 0.0;
    const int seen = counts.spam + counts.ham;
    // A feature whose kind has no learnt total carries no evidence.
    if (spamRatio + hamRatio <= 0.0)
        return kNeutral;
    const double graham = spamRatio / (spamRatio + hamRatio);
    // Seen once in spam and never in wanted mail, with 10 of each learnt: ratios 0.1 and 0, Graham
    // 1, giving (0.225 + 1) / 1.45 ≈ 0.845.
    return (kStrength * kNeutral + seen * graham) / (kStrength + seen);
}

double CTokenModel::Score(const QList<quint64>& keys) const
{
    std::vector<double> clues;
    clues.reserve(size_t(keys.size()));
    for (quint64 key : keys) {
        const auto it = m_counts.constFind(key);
        if (it == m_counts.constEnd())
            continue;
        const double p = Probability(*it);
        // 0.845 is kept; 0.65 is dropped, being only 0.15 from neutral.
        if (std::abs(p - kNeutral) >= kMinStrength)
            clues.push_back(p);
    }
    if (clues.empty())
        return kNeutral;
    if (clues.size() > size_t(kMaxClues)) {
        // Moves the kMaxClues clues farthest from 0.5 to the front, in no particular order.
        std::nth_element(clues.begin(), clues.begin() + kMaxClues, clues.end(),
                         [](double a, double b) { return std::abs(a - kNeutral) > std::abs(b - kNeutral); });
        clues.resize(size_t(kMaxClues));
    }
    double logSpam = 0.0; // sum of ln(1 - p): small when the clues say spam
    double logHam = 0.0;  // sum of ln p: small when they say wanted
    for (double p : clues) {
        // Keeps every logarithm finite.
        const double bounded = std::clamp(p, 1e-6, 1.0 - 1e-6);
        logSpam += std::log(1.0 - bounded);
        logHam += std::log(bounded);
    }
    const int freedom = 2 * int(clues.size());
    // Clues near 1 make the ln(1 - p) sum very negative and its tail small, so spamness approaches
    // 1.
    const double spamness = 1.0 - ChiSquaredTail(-2.0 * logSpam, freedom);
    const double hamness = 1.0 - ChiSquaredTail(-2.0 * logHam, freedom);
    // S = 1 and H = 0 give 1; equal S and H give 0.5.
    return (1.0 + spamness - hamness) / 2.0;
}

void CTokenModel::Set(QStringView token, Counts counts)
{
    // Removing the entry makes Find return zero counts.
    if (counts.spam <= 0 && counts.ham <= 0)
        m_counts.remove(Key(token));
    else
        m_counts.insert(Key(token), counts);
}

void CTokenModel::SetTotals(int spam, int ham)
{
    // Totals are clamped at zero, like the counts in Learn.
    m_nSpam = std::max(0, spam);
    m_nHam = std::max(0, ham);
}

void CTokenModel::Clear()
{
    m_counts.clear();
    m_nSpam = 0;
    m_nHam = 0;
}
