/*
 * Builds a fixed test mailbox of seven messages, three of them marked as spam, whose senders and
 * subjects mix plain ASCII with Base64 encoded words in Big5 and UTF-8. It also supplies the
 * blocked-subject, blacklist and safe-list rules those messages are meant to meet.
 * StartSampleServer loads the message texts into a running server under a single user.
 * SampleDatabase builds a user database whose accounts carry scrambled connection details and the
 * same three rule lists.
 */
#include "SampleMailbox.h"

#include "common/TextCodec.h"
#include "data/Database.h"
#include "data/PasswordScrambler.h"

#include "DovecotServer.h"

namespace {

// This is an RFC 2047 encoded word: charset "utf-8" with bytes "ab" gives "=?utf-8?B?YWI=?=".
QByteArray Base64Word(const QByteArray& charset, const QByteArray& bytes)
{
    return "=?" + charset + "?B?" + bytes.toBase64() + "?=";
}

QByteArray Message(const QByteArray& from, const QByteArray& subject, const QByteArray& date)
{
    // The Message-ID is a hash of subject plus sender, so it is the same from call to call and
    // differs between samples unless two hashes collide.
    return "From: " + from + "\nTo: bob@example.org\nSubject: " + subject + "\nDate: " + date
        + "\nMessage-ID: <" + QByteArray::number(qHash(subject + from)) + "@example>\n\n"
        + "Body that is never downloaded.\n";
}

} // namespace

QList<SampleMessage> SampleMailbox()
{
    const QString big5Spam = QStringLiteral("免費贈品，限時搶購");
    const QString utf8Spam = QStringLiteral("在家輕鬆賺錢");
    const QString big5Plain = QStringLiteral("週五會議通知");
    const QString utf8Plain = QStringLiteral("午餐聚會");
    const QString safeButSpammy = QStringLiteral("免費贈品給你");
    // Big5 text is turned into bytes by mb::EncodeCp950 before Base64 encoding, while each entry's
    // subject field keeps the text as a list should show it.
    return {
        {Message("Alice <alice@example.org>", "Lunch on Friday?", "Tue, 06 Nov 2007 10:00:00 +0800"),
         QStringLiteral("Lunch on Friday?"), false},
        {Message(Base64Word("big5", mb::EncodeCp950(QStringLiteral("促銷中心"))) + " <promo@deals.example>",
                 Base64Word("big5", mb::EncodeCp950(big5Spam)), "Wed, 07 Nov 2007 09:15:00 +0800"),
         big5Spam, true},
        {Message("Office <office@example.org>", Base64Word("big5", mb::EncodeCp950(big5Plain)),
                 "Wed, 07 Nov 2007 11:00:00 +0800"),
         big5Plain, false},
        {Message("Winner <lucky@spam.example>", "You have won", "Thu, 08 Nov 2007 01:00:00 +0000"),
         QStringLiteral("You have won"), true},
        {Message(Base64Word("utf-8", QStringLiteral("小明").toUtf8()) + " <ming@friends.example>",
                 Base64Word("utf-8", utf8Plain.toUtf8()), "Thu, 08 Nov 2007 12:30:00 +0800"),
         utf8Plain, false},
        {Message("Money <money@cash.example>", Base64Word("utf-8", utf8Spam.toUtf8()),
                 "Fri, 09 Nov 2007 08:00:00 +0800"),
         utf8Spam, true},
        // On the safe list, so never spam, whatever the subject says.
        {Message("Mum <mum@family.example>", Base64Word("utf-8", safeButSpammy.toUtf8()),
                 "Fri, 09 Nov 2007 20:00:00 +0800"),
         safeButSpammy, false},
    };
}

QStringList SampleBlockedSubjects()
{
    return {QStringLiteral("免費贈品"), QStringLiteral("賺錢")};
}

QStringList SampleBlacklist()
{
    // This entry differs only in case from the domain of the fourth sample, spam.example, which is
    // the one spam sample that no blocked subject matches.
    return {QStringLiteral("SPAM.example")};
}

QStringList SampleSafeList()
{
    return {QStringLiteral("family.example")};
}

bool StartSampleServer(CDovecotServer& server, const QString& user, const QString& password, QString* error)
{
    QList<QByteArray> texts;
    for (const SampleMessage& message : SampleMailbox())
        texts << message.text;
    // If Start fails, `error` is left as Start set it; only a failure to fill the mailbox is
    // described here.
    if (!server.Start({{user, password}}, error))
        return false;
    if (!server.SetMailbox(user, texts)) {
        if (error)
            *error = QStringLiteral("cannot fill the sample mailbox");
        return false;
    }
    return true;
}

CUserDatabase SampleDatabase(const QList<SampleAccount>& accountList)
{
    // One scrambler encodes the server, user and password of every account, while the display name
    // m_strName stays plain text.
    const CPasswordScrambler scrambler;
    CUserDatabase db;
    for (const SampleAccount& sample : accountList) {
        // NewAccount is passed the account's index in the list, 0 for the first one.
        CPop3Account account = accounts::NewAccount(db.m_arrAccounts.size());
        account.m_strName = sample.user;
        account.m_strServer = scrambler.EncodeText(sample.server);
        account.m_strUser = scrambler.EncodeText(sample.user);
        account.m_strPassword = scrambler.EncodeText(sample.password);
        account.m_nTimeout = 10;
        db.m_arrAccounts.append(account);
    }
    db.m_arrBlockedSubjects = SampleBlockedSubjects();
    db.m_arrBlacklist = SampleBlacklist();
    db.m_arrSafeList = SampleSafeList();
    return db;
}
