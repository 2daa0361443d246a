#pragma once

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QTimeZone>

// The date column's form of a moment, in the zone the computer is set to:
// "11/06/07 10:00:00". One formatter serves one listing: it reads the zone
// once and remembers, for each stretch of time without a change of offset
// (daylight saving, a change of the zone's rules) it has met, the offset
// there, so that thousands of rows cost no look-up each. A later listing
// makes a new one and so sees a zone the user has changed meanwhile.
class CMailDateFormatter
{
public:
    CMailDateFormatter();

    QString Format(const QDateTime& when);

private:
    // Seconds east of UTC at `msecs` since the epoch.
    int OffsetAt(qint64 msecs);

    struct Stretch
    {
        qint64 end = 0; // first moment past it
        int offset = 0;
    };

    QTimeZone m_zone;
    QMap<qint64, Stretch> m_stretches; // by first moment
};
