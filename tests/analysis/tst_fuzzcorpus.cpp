// Replays the inputs the header fuzzer found interesting, so that what once
// crashed or tripped a sanitizer stays fixed.
#include "analysis/HeaderParser.h"
#include "analysis/Pop3Message.h"

#include <QDir>
#include <QFile>
#include <QTest>

class TestFuzzCorpus : public QObject
{
    Q_OBJECT

private slots:
    void replayParseHeaderCorpus()
    {
        const QDir corpus(qEnvironmentVariable("MAILBRAKE_TEST_DATA") + QStringLiteral("/analysis/corpus/parseheader"));
        const QStringList files = corpus.entryList(QDir::Files);
        QVERIFY2(!files.isEmpty(), qPrintable(corpus.path()));
        for (const QString& name : files) {
            QFile file(corpus.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray input = file.readAll();
            CPop3Message message;
            ParseHeader(input, message);
            // Decoding never produces zero characters.
            QVERIFY(!message.m_strSubject.contains(QChar(0)));
            QVERIFY(!message.m_strFrom.contains(QChar(0)));
        }
    }
};

QTEST_APPLESS_MAIN(TestFuzzCorpus)
#include "tst_fuzzcorpus.moc"
