#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// A mailbox of ordinary mail and spam with Big5 and UTF-8 subjects and
// senders, and the rule lists that tell them apart.
struct SampleMessage
{
    QByteArray text; // LF line ends, as in a Maildir
    QString subject; // as the list shows it
    bool spam = false;
};

QList<SampleMessage> SampleMailbox();
QStringList SampleBlockedSubjects();
QStringList SampleBlacklist();
QStringList SampleSafeList();

class CDovecotServer;
class CUserDatabase;

// A database of one account for each (server, user, password), named after
// its user, with the sample lists.
struct SampleAccount
{
    QString server, user, password;
};
CUserDatabase SampleDatabase(const QList<SampleAccount>& accounts);

// Starts the server with one user whose mailbox is the sample mailbox.
bool StartSampleServer(CDovecotServer& server, const QString& user, const QString& password, QString* error);
