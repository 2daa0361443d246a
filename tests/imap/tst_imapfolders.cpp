// Where spam goes on an IMAP server: the special-use folders first, the
// usual names after, never a folder that cannot be selected.
#include "imap/ImapFolders.h"

#include "ImapResponses.h"

#include <QTest>

// Tests that CImapFolders::Find picks the junk and trash folders out of a LIST reply, and which
// name it reports for the junk folder.
class TestImapFolders : public QObject
{
    Q_OBJECT

private slots:
    void find_data()
    {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<QByteArray>("junk");
        QTest::addColumn<QByteArray>("trash");
        QTest::addColumn<QString>("junkShown");
        // Attributes beat names. "Spam" comes first but has no \Junk, so "Junk Mail" wins. \Trash
        // on "Bin" beats the folder literally called "Trash".
        QTest::newRow("special use") << QByteArray("* LIST (\\HasNoChildren) \"/\" Spam\r\n"
                                                   "* LIST (\\HasNoChildren \\Junk) \"/\" \"Junk Mail\"\r\n"
                                                   "* LIST (\\Trash) \"/\" Bin\r\n* LIST () \"/\" Trash\r\n")
                                     << QByteArray("Junk Mail") << QByteArray("Bin") << QStringLiteral("Junk Mail");
        // Without attributes the usual names decide. "Junk" is chosen over "INBOX.Spam" even
        // though it is listed later.
        QTest::newRow("usual names, best first")
            << QByteArray("* LIST () \".\" INBOX.Spam\r\n* LIST () \".\" Junk\r\n* LIST () \".\" \"Deleted Items\"\r\n")
            << QByteArray("Junk") << QByteArray("Deleted Items") << QStringLiteral("Junk");
        // name keeps the encoded bytes as the server listed them, and only shown is decoded for
        // display.
        QTest::newRow("names in modified UTF-7")
            << QByteArray("* LIST () \"/\" &V4NXPpD1TvY-\r\n* LIST () \"/\" &XfJSKpZkkPVO9g-\r\n")
            << QByteArray("&V4NXPpD1TvY-") << QByteArray("&XfJSKpZkkPVO9g-") << QStringLiteral("垃圾郵件");
        // \Noselect or \NonExistent rules a folder out, even when it carries \Junk or a usual
        // name.
        QTest::newRow("not selectable") << QByteArray("* LIST (\\Noselect \\Junk) \"/\" Junk\r\n"
                                                      "* LIST (\\NonExistent) \"/\" Trash\r\n")
                                        << QByteArray() << QByteArray() << QString();
        // The name arrives as a {4} literal on the next line rather than inline.
        QTest::newRow("a literal name") << QByteArray("* LIST (\\Junk) \"/\" {4}\r\nSpam\r\n")
                                        << QByteArray("Spam") << QByteArray() << QStringLiteral("Spam");
        // An INBOX entry and the tagged completion yield neither folder, so every field stays
        // empty.
        QTest::newRow("nothing") << QByteArray("* LIST () \"/\" INBOX\r\nA1 OK LIST done\r\n") << QByteArray()
                                 << QByteArray() << QString();
    }
    void find()
    {
        QFETCH(QByteArray, list);
        QFETCH(QByteArray, junk);
        QFETCH(QByteArray, trash);
        QFETCH(QString, junkShown);
        const CImapFolders folders = CImapFolders::Find(ImapResponses(list));
        QCOMPARE(folders.junk.name, junk);
        QCOMPARE(folders.trash.name, trash);
        QCOMPARE(folders.junk.shown, junkShown);
    }
};

QTEST_APPLESS_MAIN(TestImapFolders)
#include "tst_imapfolders.moc"
