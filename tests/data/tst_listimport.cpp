#include "data/ListImport.h"
#include "data/TextCodec.h"

#include <QTest>

Q_DECLARE_METATYPE(Contact)

class TestListImport : public QObject
{
    Q_OBJECT

private slots:
    void subjects_data()
    {
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("result");
        QTest::newRow("the three-line example") << QStringList{} << QByteArray("Viagra\r\nviagra  \r\ncheap VIAGRA\r\n")
                                                << QStringList{"Viagra", "cheap VIAGRA"};
        QTest::newRow("a word inside a longer entry is skipped") << QStringList{"Free Money Now"} << QByteArray("money\n")
                                                                 << QStringList{"Free Money Now"};
        QTest::newRow("a longer phrase than an entry is added") << QStringList{"money"} << QByteArray("free money\n")
                                                                << QStringList{"money", "free money"};
        QTest::newRow("blank and white-space lines") << QStringList{} << QByteArray("\n   \n\t\r\n\n")
                                                     << QStringList{};
        QTest::newRow("leading blanks stay") << QStringList{} << QByteArray("  indented\t \n") << QStringList{"  indented"};
        QTest::newRow("Big5 file") << QStringList{} << mb::EncodeCp950(QStringLiteral("免費贈品\r\n在家賺錢\r\n"))
                                   << QStringList{QStringLiteral("免費贈品"), QStringLiteral("在家賺錢")};
        QTest::newRow("UTF-8 with a mark") << QStringList{QStringLiteral("免費贈品")}
                                           << QByteArray("\xEF\xBB\xBF") + QStringLiteral("贈品\n限時優惠\n").toUtf8()
                                           << QStringList{QStringLiteral("免費贈品"), QStringLiteral("限時優惠")};
        QTest::newRow("no line end at the end") << QStringList{} << QByteArray("last") << QStringList{"last"};
    }
    void subjects()
    {
        QFETCH(QStringList, list);
        QFETCH(QByteArray, file);
        QFETCH(QStringList, result);
        ImportSubjects(DecodeTextFile(file), list);
        QCOMPARE(list, result);
    }

    void safeAddresses()
    {
        QStringList safe{"Friend@Example.org", "example.net"};
        QCOMPARE(AddSafeAddresses({"friend@example.org", "", "boss@example.net", "new@x.org", "NEW@X.ORG"}, safe), 2);
        QCOMPARE(safe, (QStringList{"Friend@Example.org", "example.net", "boss@example.net", "new@x.org"}));
    }

    void contacts_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QList<Contact>>("contacts");
        QTest::newRow("vCard 2.1, quoted-printable UTF-8 name")
            << QByteArray("BEGIN:VCARD\r\nVERSION:2.1\r\nN:Wang;Ming\r\n"
                          "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E7=8E=8B=E5=B0=8F=\r\n=E6=98=8E\r\n"
                          "EMAIL;PREF;INTERNET:ming@example.tw\r\nEND:VCARD\r\n")
            << QList<Contact>{{QStringLiteral("王小明"), "ming@example.tw"}};
        QTest::newRow("vCard 3.0, folded, two addresses, grouped")
            << QByteArray("BEGIN:VCARD\nVERSION:3.0\nFN:Ann\n  Lee\nitem1.EMAIL;TYPE=INTERNET:ann@\n example.org\n"
                          "EMAIL;TYPE=work:ann.lee@work.example\nEND:VCARD\n")
            << QList<Contact>{{"Ann Lee", "ann@example.org"}, {"Ann Lee", "ann.lee@work.example"}};
        QTest::newRow("vCard 4.0, no FN, no e-mail, then another")
            << QByteArray("BEGIN:VCARD\r\nVERSION:4.0\r\nN:Doe;John;;;\r\nTEL:123\r\nEND:VCARD\r\n"
                          "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Zed\\, Esq.\r\nEMAIL:zed@example.com\r\nEND:VCARD\r\n")
            << QList<Contact>{{"John Doe", ""}, {"Zed, Esq.", "zed@example.com"}};
        QTest::newRow("Outlook-style CSV")
            << QByteArray("First Name,Last Name,E-mail Address,E-mail Display Name,E-mail 2 Address\r\n"
                          "Ann,Lee,ann@example.org,Ann Lee (ann@example.org),\r\n"
                          "\"Bob, Jr.\",Smith,,,bob2@example.org\r\nNo,Mail,,,\r\n")
            << QList<Contact>{{"Ann Lee", "ann@example.org"}, {"Bob, Jr. Smith", "bob2@example.org"}, {"No Mail", ""}};
        QTest::newRow("Google-style CSV, UTF-8 with a mark")
            << QByteArray("\xEF\xBB\xBF") + QStringLiteral("Name,Given Name,E-mail 1 - Type,E-mail 1 - Value\n"
                                                           "張三,三,* Home,zhang@example.cn ::: z3@example.cn\n").toUtf8()
            << QList<Contact>{{QStringLiteral("張三"), "zhang@example.cn"}, {QStringLiteral("張三"), "z3@example.cn"}};
        QTest::newRow("Thunderbird-style CSV")
            << QByteArray("First Name,Last Name,Display Name,Nickname,Primary Email,Secondary Email\n"
                          "C,D,Carol D,,carol@example.org,\n")
            << QList<Contact>{{"Carol D", "carol@example.org"}};
    }
    void contacts()
    {
        QFETCH(QByteArray, file);
        QFETCH(QList<Contact>, contacts);
        const QList<Contact> got = ReadContacts(file);
        QCOMPARE(got.size(), contacts.size());
        for (int i = 0; i < got.size(); ++i) {
            QCOMPARE(got[i].name, contacts[i].name);
            QCOMPARE(got[i].email, contacts[i].email);
        }
    }
};

QTEST_APPLESS_MAIN(TestListImport)
#include "tst_listimport.moc"
