/*
 * Presents the deletion record's query results as table rows. For the display and tooltip roles it
 * turns stored codes and numbers into readable text, while the dialog's decisions use the raw
 * values. Select swaps in a fresh query from the record and sets the header titles again. Raw
 * reads the base model's unformatted value, and EntryId, Sender, HasCopy and CanMoveBack are built
 * on it.
 */
#include "mainwnd/DeletionRecordModel.h"

#include "data/DeletionRecord.h"
#include "preview/MailFormat.h"

#include <QDateTime>

namespace {

// A Confirmed entry with a folder name reads as moved to that folder, and without one as deleted.
// Pending, and any integer outside the enum, falls out of the switch to the in-progress text.
QString StateText(int state, const QString& folder)
{
    switch (CDeletionEntry::State(state)) {
    case CDeletionEntry::State::Confirmed:
        return folder.isEmpty() ? QStringLiteral("已刪除") : QStringLiteral("已移到「%1」").arg(folder);
    case CDeletionEntry::State::Restored:
        return QStringLiteral("已移回收件匣");
    case CDeletionEntry::State::Unconfirmed:
        return QStringLiteral("伺服器未確認");
    case CDeletionEntry::State::Pending:
        break;
    }
    return QStringLiteral("刪除中");
}

// None, and any unknown value, fall through to the "not kept" text.
QString CopyText(int copy)
{
    switch (CDeletionEntry::Copy(copy)) {
    case CDeletionEntry::Copy::Kept:
        return QStringLiteral("已保留");
    case CDeletionEntry::Copy::TooLarge:
        return QStringLiteral("超過 2 MB，未保留");
    case CDeletionEntry::Copy::Expired:
        return QStringLiteral("已過 30 天");
    case CDeletionEntry::Copy::None:
        break;
    }
    return QStringLiteral("未保留");
}

} // namespace

CDeletionRecordModel::CDeletionRecordModel(CDeletionRecord& record, QObject* parent)
    : QSqlQueryModel(parent), m_record(record)
{
}

// The Column enum must match the order of the columns in the query CDeletionRecord::Select
// returns.
void CDeletionRecordModel::Select(const QString& search, const QString& account)
{
    QSqlQuery query = m_record.Select(search, account);
    setQuery(std::move(query));
    const std::pair<Column, const char*> headers[] = {
        {kTime, "刪除時間"}, {kAccount, "帳號"}, {kServer, "伺服器"}, {kSubject, "主旨"}, {kSender, "寄件者"},
        {kDate, "日期"},     {kSize, "大小"},    {kReason, "原因"},   {kState, "狀態"},   {kCopy, "郵件副本"},
    };
    // Headers are set again after each new query. Only the ten listed columns get titles; the
    // others are hidden by the dialog.
    for (const auto& [column, text] : headers)
        setHeaderData(column, Qt::Horizontal, QString::fromUtf8(text));
}

// Goes to the base class directly, so the values are stored ones, untouched by the data()
// override.
QVariant CDeletionRecordModel::Raw(int row, int column) const
{
    return QSqlQueryModel::data(index(row, column), Qt::DisplayRole);
}

qint64 CDeletionRecordModel::EntryId(int row) const
{
    return Raw(row, kId).toLongLong();
}

QString CDeletionRecordModel::Sender(int row) const
{
    return Raw(row, kSender).toString();
}

bool CDeletionRecordModel::HasCopy(int row) const
{
    return CDeletionEntry::Copy(Raw(row, kCopy).toInt()) == CDeletionEntry::Copy::Kept;
}

// Needs both a recorded folder (the message was moved, not deleted) and the Confirmed state, so
// Pending, Unconfirmed and Restored rows cannot go back.
bool CDeletionRecordModel::CanMoveBack(int row) const
{
    return !Raw(row, kFolder).toByteArray().isEmpty()
        && CDeletionEntry::State(Raw(row, kState).toInt()) == CDeletionEntry::State::Confirmed;
}

QVariant CDeletionRecordModel::data(const QModelIndex& index, int role) const
{
    // Only the display and tooltip roles are reworded, so a tooltip shows the same text as the
    // cell.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return QSqlQueryModel::data(index, role);
    const QVariant raw = Raw(index.row(), index.column());
    switch (index.column()) {
    case kTime:
        // The time is stored as milliseconds since the epoch and shown in local time.
        return QDateTime::fromMSecsSinceEpoch(raw.toLongLong()).toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    case kSize:
        // A negative size gives an empty cell.
        return raw.toLongLong() >= 0 ? FormatSizeKB(raw.toLongLong()) : QString();
    case kState:
        return StateText(raw.toInt(), ClipForDisplay(Raw(index.row(), kFolderShown).toString()));
    case kCopy:
        return CopyText(raw.toInt());
    case kUid:
    case kFolder:
    case kFolderUid:
    case kMessageId:
        // These byte columns are read as Latin-1, so each byte shows as one character.
        return ClipForDisplay(QString::fromLatin1(raw.toByteArray()));
    default:
        // Texts from mail: a line of a megabyte is not laid out.
        return ClipForDisplay(raw.toString());
    }
}
