#pragma once

#include <QHash>
#include <QList>

// A second reading of the same header features: logistic regression, which
// weighs every feature against all the others at once. The counting model
// (CTokenModel) takes each feature as independent evidence, so features
// that always come together (a mailer and the headers it writes, a list's
// own hops) are counted as many times as they appear; a weight learnt
// jointly is not. Goodman and Yih found such a model, trained on the same
// words, catching more spam than naive Bayes at the same false positives
// ("Online Discriminative Spam Filter Training", CEAS 2006).
//
// It is trained afresh from every lesson whenever the lessons change, in a
// fixed order and with a fixed shuffle, so that the same lessons always give
// the same weights and taking a lesson back leaves no trace of it: Adagrad
// steps on the log loss with a small L2 penalty, kEpochs passes.
class CLogisticModel
{
public:
    struct Example
    {
        QList<quint64> keys; // CTokenModel::Key of each feature
        bool spam = false;
    };

    static constexpr int kEpochs = 15;
    static constexpr double kStep = 0.2;
    static constexpr double kPenalty = 1e-4;

    // Learns from the examples, in the order given; forgets what came before.
    void Train(const QList<const Example*>& examples);
    void Clear();
    bool IsTrained() const { return m_bTrained; }
    // The probability that a message with these features is spam; 0.5 when
    // nothing was learnt.
    double Score(const QList<quint64>& keys) const;

private:
    QHash<quint64, double> m_weights;
    double m_bias = 0.0;
    bool m_bTrained = false;
};
