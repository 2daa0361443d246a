/*
 * Feeds whole exported address-book files to ReadContacts and compares the name and e-mail of each
 * Contact in order. The rows cover vCard 2.1 to 4.0 with folding, quoted-printable and escapes,
 * and CSV files with differing header names. They also cover byte order marks, UTF-16 with or
 * without them, values that are not bare addresses, and quoting as RFC 4180 describes. A card or
 * row with several addresses gives one contact per address, and one with none still gives a
 * contact with an empty e-mail.
 */
#include "data/ContactReaders.h"

#include <QStringEncoder>
#include <QTest>

// Lets QTest keep lists of Contact in a data column.
Q_DECLARE_METATYPE(Contact)

class TestContactReaders : public QObject
{
    Q_OBJECT

private slots:
    void contacts_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QList<Contact>>("contacts");
        // The quoted-printable value ends its line with a soft break "=", so its UTF-8 bytes go on
        // over the next line before they are decoded.
        QTest::newRow("vCard 2.1, quoted-printable UTF-8 name")
            << QByteArray("BEGIN:VCARD\r\nVERSION:2.1\r\nN:Wang;Ming\r\n"
                          "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E7=8E=8B=E5=B0=8F=\r\n=E6=98=8E\r\n"
                          "EMAIL;PREF;INTERNET:ming@example.tw\r\nEND:VCARD\r\n")
            << QList<Contact>{{QStringLiteral("王小明"), "ming@example.tw"}};
        // A line that starts with whitespace continues the one before it, and one whitespace
        // character is dropped: "Ann" plus "  Lee" gives "Ann Lee". The group prefix item1. is
        // ignored when EMAIL is matched.
        QTest::newRow("vCard 3.0, folded, two addresses, grouped")
            << QByteArray("BEGIN:VCARD\nVERSION:3.0\nFN:Ann\n  Lee\nitem1.EMAIL;TYPE=INTERNET:ann@\n example.org\n"
                          "EMAIL;TYPE=work:ann.lee@work.example\nEND:VCARD\n")
            << QList<Contact>{{"Ann Lee", "ann@example.org"}, {"Ann Lee", "ann.lee@work.example"}};
        // Without FN the name is built from N as given name then family name, a card without EMAIL
        // still gives a contact, and "\," becomes a comma.
        QTest::newRow("vCard 4.0, no FN, no e-mail, then another")
            << QByteArray("BEGIN:VCARD\r\nVERSION:4.0\r\nN:Doe;John;;;\r\nTEL:123\r\nEND:VCARD\r\n"
                          "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Zed\\, Esq.\r\nEMAIL:zed@example.com\r\nEND:VCARD\r\n")
            << QList<Contact>{{"John Doe", ""}, {"Zed, Esq.", "zed@example.com"}};
        // The name joins first and last name with a space. A row whose first address is empty
        // takes its second, and a row with no address is still kept.
        QTest::newRow("Outlook-style CSV")
            << QByteArray("First Name,Last Name,E-mail Address,E-mail Display Name,E-mail 2 Address\r\n"
                          "Ann,Lee,ann@example.org,Ann Lee (ann@example.org),\r\n"
                          "\"Bob, Jr.\",Smith,,,bob2@example.org\r\nNo,Mail,,,\r\n")
            << QList<Contact>{{"Ann Lee", "ann@example.org"}, {"Bob, Jr. Smith", "bob2@example.org"}, {"No Mail", ""}};
        // The UTF-8 byte order mark is skipped, and one cell holding addresses separated by " :::
        // " gives one contact per address.
        QTest::newRow("Google-style CSV, UTF-8 with a mark")
            << QByteArray("\xEF\xBB\xBF") + QStringLiteral("Name,Given Name,E-mail 1 - Type,E-mail 1 - Value\n"
                                                           "張三,三,* Home,zhang@example.cn ::: z3@example.cn\n").toUtf8()
            << QList<Contact>{{QStringLiteral("張三"), "zhang@example.cn"}, {QStringLiteral("張三"), "z3@example.cn"}};
        // Here the display-name column gives the name: "Carol D" rather than first and last name
        // joined.
        QTest::newRow("Thunderbird-style CSV")
            << QByteArray("First Name,Last Name,Display Name,Nickname,Primary Email,Secondary Email\n"
                          "C,D,Carol D,,carol@example.org,\n")
            << QList<Contact>{{"Carol D", "carol@example.org"}};

        // Encodings address books export in.
        const QByteArray card = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\nEMAIL:ann@example.org\r\nEND:VCARD\r\n"
                                "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bob\r\nEMAIL:bob@example.org\r\nEND:VCARD\r\n";
        const QList<Contact> cardContacts{{"Ann", "ann@example.org"}, {"Bob", "bob@example.org"}};
        // Re-encodes the UTF-8 sample as UTF-16 in either byte order, with or without a mark, so
        // the reader must work out the encoding itself.
        auto utf16 = [](const QByteArray& utf8, bool bigEndian, bool mark) {
            QStringEncoder encoder(bigEndian ? QStringConverter::Utf16BE : QStringConverter::Utf16LE,
                                   mark ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Stateless);
            return QByteArray(encoder.encode(QString::fromUtf8(utf8)));
        };
        QTest::newRow("vCard, UTF-8 with a mark") << QByteArray("\xEF\xBB\xBF") + card << cardContacts;
        QTest::newRow("vCard, UTF-16LE with a mark") << utf16(card, false, true) << cardContacts;
        QTest::newRow("vCard, UTF-16BE with a mark") << utf16(card, true, true) << cardContacts;
        // Without a mark, UTF-16LE must still be recognized from the bytes alone.
        QTest::newRow("vCard, UTF-16LE without a mark") << utf16(card, false, false) << cardContacts;
        const QByteArray csv = QStringLiteral("姓名,電子郵件地址\r\n王小明,ming@example.tw\r\n").toUtf8();
        const QList<Contact> csvContacts{{QStringLiteral("王小明"), "ming@example.tw"}};
        QTest::newRow("CSV, UTF-16LE with a mark") << utf16(csv, false, true) << csvContacts;
        QTest::newRow("CSV, UTF-16LE without a mark") << utf16(csv, false, false) << csvContacts;

        // What is not an address stays out of the address column.
        QTest::newRow("kind-of-address columns")
            << QStringLiteral("姓名,電子郵件地址,電子郵件類型,E-mail Address,E-mail Type,Type\r\n"
                              "甲,a@example.org,SMTP,b@example.org,SMTP,SMTP\r\n").toUtf8()
            << QList<Contact>{{QStringLiteral("甲"), "a@example.org"}, {QStringLiteral("甲"), "b@example.org"}};
        // Only bare addresses are taken: a type word, a name in angle brackets and text with a
        // space all leave the e-mail empty, while the contact is kept.
        QTest::newRow("non-address values in an address column")
            << QByteArray("Name,E-mail Address\nA,SMTP\nB,Bob <bob@x.org>\nC,c@x.org\nD,two words@x\n")
            << QList<Contact>{{"A", ""}, {"B", ""}, {"C", "c@x.org"}, {"D", ""}};
        // The EMAIL that is not an address is skipped and gives no contact of its own, so the card
        // yields one contact with the real address.
        QTest::newRow("vCard EMAIL that is not an address")
            << QByteArray("BEGIN:VCARD\nFN:X\nEMAIL:SMTP\nEMAIL:x@example.org\nEND:VCARD\n")
            << QList<Contact>{{"X", "x@example.org"}};

        // Quotes as RFC 4180 readers take them.
        QTest::newRow("stray quote inside an unquoted field")
            << QByteArray("Name,E-mail Address\nAl \"Big\" Lee,al@x.org\nBo,bo@x.org\n")
            << QList<Contact>{{"Al \"Big\" Lee", "al@x.org"}, {"Bo", "bo@x.org"}};
        // Inside quotes a doubled quote stands for one, and commas and line breaks belong to the
        // field.
        QTest::newRow("quoted field with separator, quote and line break")
            << QByteArray("Name,E-mail Address\n\"Lee, \"\"Al\"\"\nJr.\",al@x.org\nBo,bo@x.org\n")
            << QList<Contact>{{"Lee, \"Al\"\nJr.", "al@x.org"}, {"Bo", "bo@x.org"}};
        // A quote that never closes is taken literally and the field ends at the comma, so the
        // rows after it still parse.
        QTest::newRow("quote never closed recovers at the next line")
            << QByteArray("Name,E-mail Address\n\"Al,al@x.org\nBo,bo@x.org\nCy,cy@x.org\n")
            << QList<Contact>{{"\"Al", "al@x.org"}, {"Bo", "bo@x.org"}, {"Cy", "cy@x.org"}};
    }
    void contacts()
    {
        QFETCH(QByteArray, file);
        QFETCH(QList<Contact>, contacts);
        // Contacts are compared position by position, so their order matters.
        const QList<Contact> got = ReadContacts(file);
        QCOMPARE(got.size(), contacts.size());
        for (int i = 0; i < got.size(); ++i) {
            QCOMPARE(got[i].name, contacts[i].name);
            QCOMPARE(got[i].email, contacts[i].email);
        }
    }
};

QTEST_APPLESS_MAIN(TestContactReaders)
#include "tst_contactreaders.moc"
