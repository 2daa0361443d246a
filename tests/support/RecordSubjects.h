#pragma once

#include "data/DeletionRecord.h"

#include <QStringList>

// The subjects of record entries, in their order.
inline QStringList RecordSubjects(const QList<CDeletionEntry>& entries)
{
    QStringList subjects;
    for (const CDeletionEntry& entry : entries)
        subjects << entry.subject;
    return subjects;
}
