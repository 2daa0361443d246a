#pragma once

#include "data/Database.h"

#include <QString>

// The database file of one run. Loading a file that is damaged or another
// program's keeps the original aside (CUserDatabase::SetAsideCopy) before
// anything can save over it; when that copy cannot be made, saving is
// refused for the whole run, so what could not be read is never destroyed.
class CDatabaseFile
{
public:
    explicit CDatabaseFile(QString path) : m_strPath(std::move(path)) {}

    const QString& Path() const { return m_strPath; }
    // Loads into `data`, which comes empty. Gives what the user must be told
    // (the file was damaged or foreign, and where the original went), or an
    // empty text.
    QString Load(CUserDatabase& data);
    bool Save(const CUserDatabase& data, QString* error = nullptr) const;

private:
    QString m_strPath;
    QString m_strSaveBlocked;
};
