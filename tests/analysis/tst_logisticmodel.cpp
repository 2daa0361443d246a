// The weights of the learnt judgement: what they make of features that
// always come together, and that the same lessons always give the same
// weights.
#include "analysis/LogisticModel.h"
#include "analysis/TokenModel.h"

#include <QTest>

namespace {

QList<quint64> Keys(const QStringList& tokens)
{
    return CTokenModel::Keys(tokens);
}

// Wanted mail from a mailing list always carries the list's five headers;
// spam always says "prize", and some of it came through the same list.
QList<CLogisticModel::Example> ListAndPrize()
{
    const QStringList list{"h:list-id", "h:list-post", "h:list-help", "h:x-beenthere", "h:errors-to"};
    QList<CLogisticModel::Example> examples;
    for (int i = 0; i < 12; ++i) {
        examples.append({Keys(list + QStringList{QStringLiteral("s:topic%1").arg(i)}), false});
        examples.append({Keys({QStringLiteral("s:prize"), QStringLiteral("f:seller%1").arg(i)}), true});
    }
    for (int i = 0; i < 6; ++i)
        examples.append({Keys(list + QStringList{QStringLiteral("s:prize")}), true});
    return examples;
}

QList<const CLogisticModel::Example*> Pointers(const QList<CLogisticModel::Example>& examples)
{
    QList<const CLogisticModel::Example*> pointers;
    for (const CLogisticModel::Example& example : examples)
        pointers.append(&example);
    return pointers;
}

} // namespace

class TestLogisticModel : public QObject
{
    Q_OBJECT

private slots:
    // Five headers that always come together are one clue, not five: the
    // list's spam is told by its one word. Counting each header as evidence
    // of its own, as the counts do, outvotes that word.
    void featuresThatComeTogetherCountOnce()
    {
        const QList<CLogisticModel::Example> examples = ListAndPrize();
        CLogisticModel weights;
        weights.Train(Pointers(examples));
        const QStringList list{"h:list-id", "h:list-post", "h:list-help", "h:x-beenthere", "h:errors-to"};
        const QList<quint64> listSpam = Keys(list + QStringList{"s:prize", "s:unseen"});
        const QList<quint64> listMail = Keys(list + QStringList{"s:unseen"});
        QVERIFY2(weights.Score(listSpam) > 0.8, qPrintable(QString::number(weights.Score(listSpam))));
        QVERIFY2(weights.Score(listMail) < 0.2, qPrintable(QString::number(weights.Score(listMail))));

        CTokenModel counts;
        for (const CLogisticModel::Example& example : examples) {
            QStringList tokens;
            for (const QString& token : list + QStringList{"s:prize"}) {
                if (example.keys.contains(CTokenModel::Key(token)))
                    tokens << token;
            }
            counts.Learn(tokens, example.spam);
        }
        QVERIFY2(counts.Score(listSpam) < 0.5, qPrintable(QString::number(counts.Score(listSpam))));
    }

    // The same lessons give the same weights, to the last bit; a feature
    // written twice counts once; nothing learnt says nothing.
    void sameLessonsSameWeights()
    {
        const QList<CLogisticModel::Example> examples = ListAndPrize();
        CLogisticModel first;
        CLogisticModel second;
        QCOMPARE(first.Score(Keys({"s:prize"})), 0.5);
        QVERIFY(!first.IsTrained());
        first.Train(Pointers(examples));
        second.Train(Pointers(examples));
        const QList<quint64> probe = Keys({"h:list-id", "s:prize", "s:topic3"});
        QCOMPARE(first.Score(probe), second.Score(probe));
        QCOMPARE(first.Score(probe + probe), first.Score(probe));

        // Learning anew forgets what came before.
        second.Train(Pointers(examples.mid(0, 2)));
        QVERIFY(second.Score(probe) != first.Score(probe));
        second.Train(Pointers(examples));
        QCOMPARE(second.Score(probe), first.Score(probe));
        second.Train({});
        QVERIFY(!second.IsTrained());
        QCOMPARE(second.Score(probe), 0.5);
    }
};

QTEST_GUILESS_MAIN(TestLogisticModel)
#include "tst_logisticmodel.moc"
