/*
 * Holds the user's accounts and lists and moves them between memory and the database file. ToBytes
 * and FromBytes walk the same fixed sequence through CArchiveWriter and CArchiveReader: the
 * signature, the account count and accounts, the three rule lists, then the three reserved lists.
 * Load and Save wrap them with file access, and LoadSaveDatabase applies them to DatabasePath().
 * FromBytes appends into the existing containers, so they must be empty beforehand.
 */
#include "data/Database.h"

#include "data/Archive.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {
// The smallest stored forms: an account of six empty or zero fields, a text.
constexpr qsizetype kMinAccountBytes = 4 * 1 + 2 * 4;
constexpr qsizetype kMinTextBytes = 1;
} // namespace

// ToBytes and FromBytes both follow this order, so reordering the list changes the file layout.
QList<QStringList*> CUserDatabase::RuleLists()
{
    return {&m_arrBlockedSubjects, &m_arrBlacklist, &m_arrSafeList};
}

QList<const QStringList*> CUserDatabase::RuleLists() const
{
    return {&m_arrBlockedSubjects, &m_arrBlacklist, &m_arrSafeList};
}

QList<QByteArrayList*> CUserDatabase::ReservedLists()
{
    return {&m_arrReserved1, &m_arrReserved2, &m_arrReserved3};
}

QList<const QByteArrayList*> CUserDatabase::ReservedLists() const
{
    return {&m_arrReserved1, &m_arrReserved2, &m_arrReserved3};
}

QByteArray CUserDatabase::ToBytes() const
{
    CArchiveWriter ar;
    ar.WriteBytes(kSignature);
    ar.WriteCount(quint32(m_arrAccounts.size()));
    for (const CPop3Account& account : m_arrAccounts)
        account.Serialize(ar);
    for (const QStringList* list : RuleLists()) {
        ar.WriteCount(quint32(list->size()));
        for (const QString& text : *list)
            ar.WriteText(text);
    }
    for (const QByteArrayList* list : ReservedLists()) {
        ar.WriteCount(quint32(list->size()));
        for (const QByteArray& field : *list)
            ar.WriteField(field);
    }
    return ar.Data();
}

namespace {

// Reads `count` elements one at a time, appending each only once it is
// complete. Room is reserved for what the rest of the file could hold, not
// for what the count claims.
template <typename List, typename ReadOne>
bool ReadElements(CArchiveReader& ar, List& list, qsizetype minBytes, ReadOne readOne)
{
    quint32 count = 0;
    if (!ar.ReadCount(count))
        return false;
    // A damaged count claiming billions of entries reserves only what the remaining bytes could
    // hold, never the claimed amount.
    list.reserve(ar.Affordable(count, minBytes));
    for (quint32 i = 0; i < count; ++i) {
        // Each element starts default-constructed, so a partial read never leaves half-filled
        // values in the list.
        typename List::value_type element{};
        if (!readOne(element))
            return false;
        list.append(std::move(element));
    }
    return true;
}

} // namespace

CUserDatabase::LoadResult CUserDatabase::FromBytes(const QByteArray& data)
{
    CArchiveReader ar(data);
    QByteArray signature;
    // Unreadable leading bytes count as damage, while a readable but different signature marks
    // another program's file.
    if (!ar.ReadBytes(signature))
        return LoadResult::Damaged;
    if (signature != QByteArray(kSignature))
        return LoadResult::Foreign;

    // CPop3Account::Serialize is called with the reader here and with the writer in ToBytes, so
    // one method defines both directions.
    if (!ReadElements(ar, m_arrAccounts, kMinAccountBytes,
                      [&](CPop3Account& account) { return account.Serialize(ar); })) {
        return LoadResult::Damaged;
    }
    for (QStringList* list : RuleLists()) {
        if (!ReadElements(ar, *list, kMinTextBytes, [&](QString& text) { return ar.ReadText(text); }))
            return LoadResult::Damaged;
    }
    for (QByteArrayList* list : ReservedLists()) {
        if (!ReadElements(ar, *list, kMinTextBytes, [&](QByteArray& field) { return ar.ReadField(field); }))
            return LoadResult::Damaged;
    }
    return LoadResult::Loaded; // anything after the last list is ignored
}

CUserDatabase::LoadResult CUserDatabase::Load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return LoadResult::Missing;
    return FromBytes(file.readAll());
}

bool CUserDatabase::Save(const QString& path, QString* error) const
{
    QSaveFile file(path);
    // On any failure, the message is reported and the temporary file is discarded, so the existing
    // database is not replaced.
    auto failed = [&]() {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    };
    if (!file.open(QIODevice::WriteOnly))
        return failed();
#ifdef Q_OS_UNIX
    // The scrambled passwords are not encrypted: only the owner may read them.
    if (::fchmod(file.handle(), S_IRUSR | S_IWUSR) != 0)
        return failed();
#endif
    const QByteArray bytes = ToBytes();
    if (file.write(bytes) != bytes.size())
        return failed();
    // Only commit replaces the target, and a failed commit has already dropped the temporary file.
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

bool CUserDatabase::LoadSaveDatabase(bool bSave)
{
    const QString path = DatabasePath();
    if (bSave)
        return Save(path);
    const LoadResult result = Load(path);
    // Missing and foreign files still count as success, leaving the database empty.
    return result != LoadResult::Damaged;
}

QString CUserDatabase::SetAsideCopy(const QString& path)
{
    QString target = path + QStringLiteral(".damaged");
    // The names tried are .damaged, then .damaged.1 through .damaged.999. An empty name is
    // returned once all of them exist.
    for (int n = 1; QFileInfo::exists(target); ++n) {
        if (n > 999)
            return {};
        target = path + QStringLiteral(".damaged.%1").arg(n);
    }
    // QFile::copy does not overwrite, and the loop has already chosen a name that did not exist.
    return QFile::copy(path, target) ? target : QString();
}

QString DatabasePathFor(const QString& executablePath)
{
    const QFileInfo info(executablePath);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return executablePath + QStringLiteral(".db");
    // For "/opt/mb/mailbrake.bin", the cut keeps "/opt/mb/mailbrake." and "db" is appended. A name
    // like ".mailbrake" has its dot at 0 and becomes ".db".
    const qsizetype cut = executablePath.size() - name.size() + dot + 1;
    return executablePath.left(cut) + QStringLiteral("db");
}

QString DatabasePath()
{
    // A set MAILBRAKE_DB wins outright, and the path is used as given.
    const QString overridden = qEnvironmentVariable("MAILBRAKE_DB");
    if (!overridden.isEmpty())
        return overridden;

    const QString beside = DatabasePathFor(QCoreApplication::applicationFilePath());
    const QFileInfo folder(QFileInfo(beside).absolutePath());
    // When the executable's folder is not writable, the same file name is used in the per-user
    // data folder, which is created if it is missing.
    if (folder.isWritable())
        return beside;
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(dataFolder);
    return QDir(dataFolder).filePath(QFileInfo(beside).fileName());
}
