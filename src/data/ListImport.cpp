#include "data/ListImport.h"

#include "common/TextCodec.h"
#include "data/PhraseCover.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <utility>

namespace {

bool IsTrailingBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f' || c == QChar(0x3000);
}

QString TrimRight(QString text)
{
    qsizetype end = text.size();
    while (end > 0 && IsTrailingBlank(text[end - 1]))
        --end;
    text.truncate(end);
    return text;
}

} // namespace

QByteArray ReadImportFile(const QString& path, QString* error)
{
    auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        return QByteArray();
    };
    const QFileInfo info(path);
    if (!info.exists())
        return fail(QStringLiteral("找不到檔案 %1。").arg(path));
    // A FIFO or a device would block the read, or never end it.
    if (!info.isFile())
        return fail(QStringLiteral("%1 不是一般檔案，無法匯入。").arg(path));
    if (info.size() > kMaxImportBytes)
        return fail(QStringLiteral("檔案 %1 太大（超過 %2 MB），無法匯入。").arg(path).arg(kMaxImportBytes / (1024 * 1024)));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("無法開啟檔案 %1：%2").arg(path, file.errorString()));
    // The file may have grown since it was looked at: read one byte more
    // than allowed to notice.
    QByteArray bytes = file.read(kMaxImportBytes + 1);
    if (bytes.size() > kMaxImportBytes)
        return fail(QStringLiteral("檔案 %1 太大（超過 %2 MB），無法匯入。").arg(path).arg(kMaxImportBytes / (1024 * 1024)));
    if (file.error() != QFileDevice::NoError)
        return fail(QStringLiteral("無法讀取檔案 %1：%2").arg(path, file.errorString()));
    if (error)
        error->clear();
    return bytes;
}

int ImportSubjects(const QString& text, QStringList& blockedSubjects)
{
    QStringList lines;
    QStringList lowered;
    for (QStringView raw : QStringView(text).split(u'\n')) {
        QString line = TrimRight(raw.toString());
        if (line.isEmpty())
            continue;
        lowered << mb::AsciiLower(line);
        lines << std::move(line);
    }
    // A line is left out when it occurs inside an entry, one already in the
    // list or one appended before it: one pass over the list and the lines
    // answers that for all of them.
    CPhraseCover cover(lowered);
    for (const QString& entry : std::as_const(blockedSubjects))
        cover.Feed(mb::AsciiLower(entry));
    int added = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (cover.IsCovered(i))
            continue;
        blockedSubjects.append(lines[i]);
        cover.Feed(lowered[i]);
        ++added;
    }
    return added;
}

int AddSafeAddresses(const QStringList& addresses, QStringList& safeList)
{
    QSet<QString> known;
    known.reserve(safeList.size() + addresses.size());
    for (const QString& entry : std::as_const(safeList))
        known.insert(mb::AsciiLower(entry));
    int added = 0;
    for (const QString& address : addresses) {
        if (address.isEmpty())
            continue;
        const QString lowered = mb::AsciiLower(address);
        if (known.contains(lowered))
            continue;
        known.insert(lowered);
        safeList.append(address);
        ++added;
    }
    return added;
}
