/*
 * Fits a logistic regression to labelled sets of feature keys and scores new key sets with it.
 * Train drops the old state and numbers each distinct key densely. It then runs kEpochs shuffled
 * passes of per-feature Adagrad steps on the log loss and keeps only the non-zero weights, keyed
 * again by the original key. Score adds the bias and the weights of the distinct keys it is given,
 * then passes the sum through the same sigmoid. The fixed shuffle seed makes equal input lists
 * give equal weights.
 */
#include "analysis/LogisticModel.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <vector>

namespace {

// Clamping keeps exp from overflowing for very negative z; at ±30 the result is already within
// about 1e-13 of 0 or 1.
double Sigmoid(double z)
{
    return 1.0 / (1.0 + std::exp(-std::clamp(z, -30.0, 30.0)));
}

} // namespace

void CLogisticModel::Clear()
{
    m_weights.clear();
    m_bias = 0.0;
    m_bTrained = false;
}

void CLogisticModel::Train(const QList<const Example*>& examples)
{
    // Clearing first means an empty list leaves the model untrained rather than keeping the old
    // weights.
    Clear();
    if (examples.isEmpty())
        return;
    // Features numbered densely, each message's once: the passes below then
    // touch arrays only.
    QHash<quint64, int> indexOf;
    std::vector<std::vector<int>> features(size_t(examples.size()));
    std::vector<double> labels(size_t(examples.size()));
    for (qsizetype i = 0; i < examples.size(); ++i) {
        std::vector<int>& mine = features[size_t(i)];
        mine.reserve(size_t(examples[i]->keys.size()));
        for (quint64 key : examples[i]->keys) {
            const auto it = indexOf.constFind(key);
            // A new key gets the map's size before insertion, so indices run 0..n-1 without gaps:
            // keys A, B, A give 0, 1, 0.
            mine.push_back(it != indexOf.constEnd() ? *it : *indexOf.insert(key, int(indexOf.size())));
        }
        std::sort(mine.begin(), mine.end());
        // Each feature is counted once per message, both in z and in its update, just as Score
        // counts it.
        mine.erase(std::unique(mine.begin(), mine.end()), mine.end());
        labels[size_t(i)] = examples[i]->spam ? 1.0 : 0.0;
    }
    std::vector<double> weights(size_t(indexOf.size()), 0.0);
    // Starting at 1e-8 avoids dividing by zero, and the first step is about kStep: gradient 0.5
    // gives squares 0.25 and a step of 0.2 × 0.5 / 0.5 = 0.2.
    std::vector<double> squares(size_t(indexOf.size()), 1e-8); // Adagrad's sums of squared gradients
    double biasSquares = 1e-8;
    std::vector<size_t> order(features.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::mt19937 shuffle(20061213u);
    for (int epoch = 0; epoch < kEpochs; ++epoch) {
        std::shuffle(order.begin(), order.end(), shuffle);
        for (size_t i : order) {
            double z = m_bias;
            for (int f : features[i])
                z += weights[size_t(f)];
            // Prediction minus label is the log-loss gradient with respect to z; it is positive
            // when the model overrates spam.
            const double error = Sigmoid(z) - labels[i];
            for (int f : features[i]) {
                // The L2 penalty reaches only the features present in this example.
                const double gradient = error + kPenalty * weights[size_t(f)];
                squares[size_t(f)] += gradient * gradient;
                weights[size_t(f)] -= kStep * gradient / std::sqrt(squares[size_t(f)]);
            }
            biasSquares += error * error;
            m_bias -= kStep * error / std::sqrt(biasSquares);
        }
    }
    m_weights.reserve(indexOf.size());
    for (auto it = indexOf.constBegin(); it != indexOf.constEnd(); ++it) {
        // A missing key scores 0 in Score, so leaving out zero weights gives the same sums.
        if (weights[size_t(it.value())] != 0.0)
            m_weights.insert(it.key(), weights[size_t(it.value())]);
    }
    m_bTrained = true;
}

double CLogisticModel::Score(const QList<quint64>& keys) const
{
    // Same as Sigmoid(0), the value for no evidence.
    if (!m_bTrained)
        return 0.5;
    double z = m_bias;
    // A feature written twice counts once, as in training.
    std::vector<quint64> unique(keys.begin(), keys.end());
    std::sort(unique.begin(), unique.end());
    unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
    for (quint64 key : unique)
        z += m_weights.value(key, 0.0);
    return Sigmoid(z);
}
