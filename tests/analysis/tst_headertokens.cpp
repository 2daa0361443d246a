// The features of header blocks, and the model that learns them.
#include "analysis/HeaderTokens.h"
#include "analysis/TokenModel.h"

#include <QTest>

class TestHeaderTokens : public QObject
{
    Q_OBJECT

private slots:
    // Each block gives at least these features.
    void tokens_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("absent");
        // Words are lower-cased and stripped of punctuation, and neighbouring words also give a
        // pair token. The exclamation mark gives its own s*! token, and h:subject records the
        // field's name.
        QTest::newRow("subject words, lower case, and pairs")
            << QByteArray("Subject: FREE Money, now!\r\n\r\n")
            << QStringList{"s:free", "s:money", "s:now", "s:free money", "s*!", "h:subject"}
            << QStringList{"s:FREE", "s:money,"};
        // A run of Chinese characters is cut into overlapping pairs; neither the whole run nor a
        // single character becomes a token.
        QTest::newRow("Chinese subject in pairs of characters")
            << QByteArray("Subject: \xe5\x85\x8d\xe8\xb2\xbb\xe8\xb4\x88\xe5\x93\x81 ok\r\n")
            << QStringList{QStringLiteral("s:免費"), QStringLiteral("s:費贈"), QStringLiteral("s:贈品"), "s:ok"}
            << QStringList{QStringLiteral("s:免費贈品"), QStringLiteral("s:免")};
        // The encoded word's text is tokenised like plain text, while its charset appears only as
        // the s*cs:big5 token and never as a subject word.
        QTest::newRow("encoded words decoded first, charset noted")
            << QByteArray("Subject: =?big5?B?p0u2Tw==?= deal\r\n")
            << QStringList{QStringLiteral("s:免費"), "s:deal", "s*cs:big5"}
            << QStringList{"s:big5"};
        // The address is lower-cased, the host and its parent domains listed here each get an fd:
        // token, and the display name's words get fn: tokens. f*digits is expected for this
        // address, and f*noname only for the bare sender in the next row.
        QTest::newRow("sender address, domains, name")
            << QByteArray("From: \"Deals Team\" <Promo123@Mail.Spam.Example.com>\r\n")
            << QStringList{"f:promo123@mail.spam.example.com", "fd:mail.spam.example.com", "fd:example.com",
                           "fd:spam.example.com", "fn:deals", "fn:team", "f*digits"}
            << QStringList{"f*noname"};
        QTest::newRow("bare sender")
            << QByteArray("From: someone@example.org\r\n")
            << QStringList{"f:someone@example.org", "f*noname"} << QStringList{};
        // The Received field continues over its folded line. Each host named gives rh: tokens for
        // itself and its parent domain, and the bracketed address gives ip: tokens at four, three
        // and two octets. rcv*count counts the Received fields.
        QTest::newRow("relays and their addresses")
            << QByteArray("Received: from mx.bad.example (unknown [203.0.113.7])\r\n\tby mail.example.org with ESMTP id 1\r\n")
            << QStringList{"rh:mx.bad.example", "rh:bad.example", "rh:mail.example.org", "rh:example.org",
                           "ip:203.0.113.7", "ip:203.0.113", "ip:203.0", "rw:esmtp", "rcv*count:1"}
            << QStringList{};
        // The mailer string is one whole x: token, never single words. Message-ID gives its domain
        // and parent domain, each Authentication-Results method=result pair gives an a: token, and
        // h: tokens name the fields present.
        QTest::newRow("mailer, type, charset, id, authentication")
            << QByteArray("X-Mailer: Microsoft Outlook Express 6.00\r\nContent-Type: text/html; charset=\"GB2312\"\r\n"
                          "Message-ID: <abc123@relay.example.net>\r\nAuthentication-Results: mx; spf=fail dkim=none\r\n")
            << QStringList{"x:microsoft outlook express 6.00", "ct:text/html", "cs:gb2312", "mid:relay.example.net",
                           "mid:example.net", "a:spf=fail", "a:dkim=none", "h:x-mailer", "d*none"}
            << QStringList{"mid*none", "x:microsoft", "x:outlook"};
        // A mailing list's headers come together: one clue, not ten. The
        // first hop on record counts on its own (where the message entered).
        QTest::newRow("mailing list, first hop")
            << QByteArray("Received: from list.example.org (list.example.org [192.0.2.1]) by mx.example.com\r\n"
                          "Received: from [198.51.100.9] (helo=xqzvv) by list.example.org with smtp\r\n"
                          "List-Id: <talk.example.org>\r\nList-Post: <mailto:talk@example.org>\r\n"
                          "X-Mailman-Version: 2.0\r\nPrecedence: bulk\r\n")
            << QStringList{"h*list", "precedence:bulk", "oip:198.51.100.9", "orw:smtp", "ip:192.0.2.1", "rcv*count:2"}
            << QStringList{"h:list-id", "h:list-post", "h:x-mailman-version", "h:precedence", "oip:192.0.2.1"};
        // Tokens come only from the header block; the lines after the empty line give neither
        // s:body nor h:from.
        QTest::newRow("only the header block counts")
            << QByteArray("Subject: hi\r\n\r\nSubject: body\r\nFrom: x@y\r\n")
            << QStringList{"s:hi"} << QStringList{"s:body", "h:from"};
    }
    void tokens()
    {
        QFETCH(QByteArray, header);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, absent);
        const QStringList tokens = HeaderTokens(header);
        for (const QString& token : expected)
            QVERIFY2(tokens.contains(token), qPrintable(token + QStringLiteral(" in ") + tokens.join(u' ')));
        for (const QString& token : absent)
            QVERIFY2(!tokens.contains(token), qPrintable(token));
        // Each token appears once, so a feature written twice is not counted twice.
        QCOMPARE(QSet<QString>(tokens.begin(), tokens.end()).size(), tokens.size()); // each once
        // Scoring finds the same features as keys, without their texts.
        QCOMPARE(HeaderKeys(header), CTokenModel::Keys(tokens));
    }

    void hostileBlockIsBounded()
    {
        QByteArray header;
        for (int i = 0; i < 20000; ++i)
            header += "X-H" + QByteArray::number(i) + ": " + QByteArray::number(i) + "\r\n";
        header += "Subject: " + QByteArray("word ").repeated(50000) + "\r\n";
        // The 20000 fields and 50000-word subject give far more candidates than kMaxHeaderTokens,
        // so the cap must hold; HeaderKeys must also stop at the same tokens.
        const QStringList tokens = HeaderTokens(header);
        QVERIFY(tokens.size() <= kMaxHeaderTokens);
        QCOMPARE(HeaderKeys(header), CTokenModel::Keys(tokens));
    }

    void learningAndUnlearningLeavesTheModelAsBefore()
    {
        CTokenModel model;
        model.Learn({"a", "b"}, true);
        model.Learn({"b", "c"}, false);
        const auto before = model.All();
        model.Learn({"b", "d", "e"}, true);
        // The last argument of -1 takes back exactly what the same lesson added. d and e must then
        // vanish from All rather than linger with zero counts, and the spam total returns to 1.
        model.Learn({"b", "d", "e"}, true, -1);
        QCOMPARE(model.All().size(), before.size());
        for (auto it = before.begin(); it != before.end(); ++it) {
            QCOMPARE(model.All().value(it.key()).spam, it->spam);
            QCOMPARE(model.All().value(it.key()).ham, it->ham);
        }
        QCOMPARE(model.SpamCount(), 1);
        QCOMPARE(model.HamCount(), 1);
        // Taking back what was never learnt changes nothing.
        model.Learn({"zzz"}, false, -1);
        // The never-learnt token's ham count stays at 0 rather than going below it.
        QCOMPARE(model.Find(u"zzz").ham, 0);
        QCOMPARE(model.HamCount(), 0);
    }

    void scoresFollowTheEvidence()
    {
        CTokenModel model;
        // With no lessons at all, every score is the neutral 0.5.
        QCOMPARE(model.Score(QStringList{"anything"}), 0.5); // knows nothing
        // Each of the 20 rounds teaches three fixed features per side and one token used only
        // once, so the fixed features become strong evidence.
        for (int i = 0; i < 20; ++i) {
            model.Learn({"s:viagra", "fd:spam.example", "x:bulkmailer", QStringLiteral("n%1").arg(i)}, true);
            model.Learn({"s:meeting", "fd:example.org", "x:mutt", QStringLiteral("m%1").arg(i)}, false);
        }
        QVERIFY(model.Score(QStringList{"s:viagra", "fd:spam.example", "x:bulkmailer"}) > 0.95);
        QVERIFY(model.Score(QStringList{"s:meeting", "fd:example.org", "x:mutt"}) < 0.05);
        // One spam feature and one wanted feature, each learnt 20 times, must pull equally and
        // leave the score near the middle.
        const double split = model.Score(QStringList{"s:viagra", "fd:example.org"});
        QVERIFY2(split > 0.3 && split < 0.7, qPrintable(QString::number(split))); // split evidence: unsure
        QCOMPARE(model.Score(QStringList{"never", "seen"}), 0.5);
    }
};

QTEST_APPLESS_MAIN(TestHeaderTokens)
#include "tst_headertokens.moc"
