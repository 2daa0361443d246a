// The learnt judgement on a corpus: learns from the header blocks of the
// messages in TRAIN_SPAM and TRAIN_HAM (one message per file) through the
// program's own judgement (features, model and store on disk, in a
// temporary folder), judges the header blocks of TEST_SPAM and TEST_HAM as
// a preview does (each message's features found as its header arrives),
// and prints one line
//   recall_at_fp_0.5=R1 recall_at_fp_0.1=R2 auc=A learn_ms=T1 judge_ms=T2
// R1 and R2: the share of test spam ticked at the score threshold that ticks
// at most 0.5 % (0.1 %) of the test wanted mail (ties with wanted mail are
// not ticked). With --limit N only the first N files (by name) of each
// training folder are learnt. bench/spamassassin.sh prepares a public corpus.
//
//   bench_learning [--limit N] TRAIN_SPAM TRAIN_HAM TEST_SPAM TEST_HAM
#include "analysis/HeaderTokens.h"
#include "analysis/LearntJudge.h"
#include "analysis/TokenModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The header block of each file, in the order of the names.
QList<QByteArray> HeaderBlocks(const QString& folder, int limit)
{
    QList<QByteArray> blocks;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
        if (limit >= 0 && blocks.size() >= limit)
            break;
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QByteArray text = file.read(256 * 1024);
        qsizetype end = text.indexOf("\n\n");
        const qsizetype crlfEnd = text.indexOf("\r\n\r\n");
        if (crlfEnd >= 0 && (end < 0 || crlfEnd < end))
            end = crlfEnd;
        blocks << (end < 0 ? text : text.left(end + 1));
    }
    return blocks;
}

// Recall of spam at the threshold that ticks at most `rate` of the wanted mail.
double RecallAt(std::vector<double> ham, const std::vector<double>& spam, double rate)
{
    std::sort(ham.begin(), ham.end(), std::greater<>());
    const size_t allowed = size_t(rate * double(ham.size()));
    const double bar = allowed < ham.size() ? ham[allowed] : -1.0;
    const auto ticked = std::count_if(spam.begin(), spam.end(), [bar](double s) { return s > bar; });
    return spam.empty() ? 0.0 : double(ticked) / double(spam.size());
}

// The chance that a random spam scores above a random wanted message.
double Auc(const std::vector<double>& ham, const std::vector<double>& spam)
{
    std::vector<std::pair<double, int>> all;
    for (double h : ham)
        all.push_back({h, 0});
    for (double s : spam)
        all.push_back({s, 1});
    std::sort(all.begin(), all.end());
    double rankSum = 0.0;
    for (size_t i = 0; i < all.size();) {
        size_t j = i;
        while (j < all.size() && all[j].first == all[i].first)
            ++j;
        const double rank = (double(i + 1) + double(j)) / 2.0; // ties share their ranks
        for (size_t k = i; k < j; ++k)
            rankSum += all[k].second ? rank : 0.0;
        i = j;
    }
    const double n1 = double(spam.size());
    const double n0 = double(ham.size());
    return n1 > 0 && n0 > 0 ? (rankSum - n1 * (n1 + 1) / 2.0) / (n1 * n0) : 0.0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int limit = -1;
    if (args.size() >= 2 && args[0] == QLatin1String("--limit")) {
        limit = args[1].toInt();
        args = args.mid(2);
    }
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: bench_learning [--limit N] TRAIN_SPAM TRAIN_HAM TEST_SPAM TEST_HAM\n");
        return 2;
    }
    const QList<QByteArray> trainSpam = HeaderBlocks(args[0], limit);
    const QList<QByteArray> trainHam = HeaderBlocks(args[1], limit);
    const QList<QByteArray> testSpam = HeaderBlocks(args[2], -1);
    const QList<QByteArray> testHam = HeaderBlocks(args[3], -1);

    QTemporaryDir dir;
    CLearntJudge judge(dir.filePath(QStringLiteral("learning.sqlite")));
    const QString account = QStringLiteral("bench");
    // Interleaved, as a user's decisions come, and taught as one deletion
    // teaches: all in one transaction.
    QList<CLearntJudge::Decision> decisions;
    for (qsizetype i = 0; i < std::max(trainSpam.size(), trainHam.size()); ++i) {
        if (i < trainSpam.size())
            decisions.append({account, "s" + QByteArray::number(i), trainSpam[i], true});
        if (i < trainHam.size())
            decisions.append({account, "h" + QByteArray::number(i), trainHam[i], false});
    }
    QElapsedTimer clock;
    clock.start();
    if (!judge.Teach(decisions)) {
        std::fprintf(stderr, "cannot learn: %s\n", qPrintable(judge.LastError()));
        return 1;
    }
    const double learnMs = double(clock.nsecsElapsed()) / 1e6;

    clock.restart();
    std::vector<double> spamScores;
    std::vector<double> hamScores;
    for (qsizetype i = 0; i < testSpam.size(); ++i)
        spamScores.push_back(judge.Score(account, "ts" + QByteArray::number(i), testSpam[i]));
    for (qsizetype i = 0; i < testHam.size(); ++i)
        hamScores.push_back(judge.Score(account, "th" + QByteArray::number(i), testHam[i]));
    const double judgeMs = double(clock.nsecsElapsed()) / 1e6;

    // The same judgement with the features found beforehand, as when they
    // are found once, as each header arrives.
    QList<QList<quint64>> features;
    for (const QList<QByteArray>* blocks : {&testSpam, &testHam}) {
        for (const QByteArray& block : *blocks)
            features << HeaderKeys(block);
    }
    clock.restart();
    double sink = 0.0;
    for (const QList<quint64>& keys : features)
        sink += judge.ScoreKeys(keys);
    const double scoreMs = double(clock.nsecsElapsed()) / 1e6;

    // With MAILBRAKE_BENCH_WORST=N, the N wanted messages that scored
    // highest, by their place in TEST_HAM's names: where to look when
    // tuning the features.
    if (const int worst = qEnvironmentVariableIntValue("MAILBRAKE_BENCH_WORST"); worst > 0) {
        const QStringList names = QDir(args[3]).entryList(QDir::Files, QDir::Name);
        std::vector<std::pair<double, int>> ranked;
        for (size_t i = 0; i < hamScores.size(); ++i)
            ranked.push_back({hamScores[i], int(i)});
        std::sort(ranked.begin(), ranked.end(), std::greater<>());
        for (int i = 0; i < worst && i < int(ranked.size()); ++i)
            std::fprintf(stderr, "wanted %.6f %s\n", ranked[size_t(i)].first, qPrintable(names.value(ranked[size_t(i)].second)));
        // And the spam that scored lowest.
        const QStringList spamNames = QDir(args[2]).entryList(QDir::Files, QDir::Name);
        ranked.clear();
        for (size_t i = 0; i < spamScores.size(); ++i)
            ranked.push_back({spamScores[i], int(i)});
        std::sort(ranked.begin(), ranked.end());
        for (int i = 0; i < worst && i < int(ranked.size()); ++i)
            std::fprintf(stderr, "spam %.6f %s\n", ranked[size_t(i)].first, qPrintable(spamNames.value(ranked[size_t(i)].second)));
    }
    std::printf("recall_at_fp_0.5=%.4f recall_at_fp_0.1=%.4f auc=%.4f learn_ms=%.1f judge_ms=%.1f\n",
                RecallAt(hamScores, spamScores, 0.005), RecallAt(hamScores, spamScores, 0.001),
                Auc(hamScores, spamScores), learnMs, judgeMs);
    std::fprintf(stderr, "learnt %lld spam + %lld wanted; judged %lld spam + %lld wanted; scoring alone %.1f ms (%g)\n",
                 (long long)trainSpam.size(), (long long)trainHam.size(), (long long)testSpam.size(),
                 (long long)testHam.size(), scoreMs, sink > 0 ? 1.0 : 0.0);
    return 0;
}
