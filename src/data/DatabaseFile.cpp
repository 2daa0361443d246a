/*
 * Loads one run's database file and guards saves to it. Load reads the file into a CUserDatabase.
 * When the result is Damaged or Foreign, it sets a copy of the original aside and returns the text
 * to show the user. If no copy could be made, it stores a reason in m_strSaveBlocked, and from
 * then on every Save returns false with that reason and writes nothing.
 */
#include "data/DatabaseFile.h"

QString CDatabaseFile::Load(CUserDatabase& data)
{
    const CUserDatabase::LoadResult result = data.Load(m_strPath);
    // Any other result needs no copy and no message, so the caller gets an empty text.
    if (result != CUserDatabase::LoadResult::Damaged && result != CUserDatabase::LoadResult::Foreign)
        return {};
    // The next save would write over the file: keep the original first.
    const QString kept = CUserDatabase::SetAsideCopy(m_strPath);
    QString text = result == CUserDatabase::LoadResult::Damaged
        ? QStringLiteral("資料庫檔案 %1 已損毀，只讀入了損毀處之前完整的資料。").arg(m_strPath)
        : QStringLiteral("檔案 %1 不是 Mailbrake 的資料庫，沒有讀入任何資料。").arg(m_strPath);
    // An empty path means the copy failed, so saves stay blocked for the rest of the run.
    if (kept.isEmpty()) {
        m_strSaveBlocked = QStringLiteral("原檔無法另存備份，為了保留它，不會覆寫。");
        text += QStringLiteral("\r\n\r\n原檔無法另存備份；為了保留原檔，本次執行的變更不會寫回。");
    } else {
        text += QStringLiteral("\r\n\r\n原檔已保留為 %1。").arg(kept);
    }
    return text;
}

bool CDatabaseFile::Save(const CUserDatabase& data, QString* error) const
{
    // Set only by a failed copy in Load, so Save must not run before Load.
    if (!m_strSaveBlocked.isEmpty()) {
        if (error)
            *error = m_strSaveBlocked;
        return false;
    }
    return data.Save(m_strPath, error);
}
