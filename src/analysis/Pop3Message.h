#pragma once

#include <QByteArray>
#include <QString>

// The parsed header of one waiting message.
class CPop3Message
{
public:
    QString m_strFrom;    // From, decoded, letter case kept
    QString m_strTo;      // To, not decoded, lower case
    QString m_strSubject; // Subject, decoded, letter case kept
    QString m_strDate;    // Date, not decoded, lower case
    QByteArray m_strRest; // what followed the first blank line, if anything
    QByteArray m_strRaw;  // the header block exactly as fetched
};
