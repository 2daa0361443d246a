#pragma once

#include <QSqlQueryModel>

class CDeletionRecord;

// The deletion record as rows for a table, newest first, fetched as the view
// scrolls (a record of a hundred thousand entries opens at once). Times,
// sizes, states and copies read as words.
class CDeletionRecordModel : public QSqlQueryModel
{
    Q_OBJECT

public:
    enum Column {
        kId, kTime, kAccount, kServer, kUid, kSubject, kSender, kDate, kSize, kReason, kState, kCopy,
        kFolder, kFolderShown, kFolderUid, kMessageId, // where a moved IMAP message went
    };

    CDeletionRecordModel(CDeletionRecord& record, QObject* parent = nullptr);

    // Shows the entries whose subject or sender contains `search`, of
    // `account` (any when empty).
    void Select(const QString& search, const QString& account);

    qint64 EntryId(int row) const;
    QString Sender(int row) const;
    bool HasCopy(int row) const;
    // An IMAP message in Junk or Trash that can go back to the inbox.
    bool CanMoveBack(int row) const;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QVariant Raw(int row, int column) const;

    CDeletionRecord& m_record;
};
