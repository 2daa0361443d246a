#include "preview/MailDateFormatter.h"

#include <limits>

CMailDateFormatter::CMailDateFormatter()
    : m_zone(QTimeZone::systemTimeZone())
{
}

int CMailDateFormatter::OffsetAt(qint64 msecs)
{
    auto after = m_stretches.upperBound(msecs);
    if (after != m_stretches.begin()) {
        const auto at = std::prev(after);
        if (msecs < at.value().end)
            return at.value().offset;
    }
    // The zone's transitions either side bound the stretch this moment is
    // in; a zone without any is one stretch.
    const QDateTime moment = QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
    const int offset = m_zone.offsetFromUtc(moment);
    const QTimeZone::OffsetData previous = m_zone.previousTransition(moment.addMSecs(1));
    const QTimeZone::OffsetData next = m_zone.nextTransition(moment);
    const qint64 begin = previous.atUtc.isValid() ? previous.atUtc.toMSecsSinceEpoch()
                                                  : std::numeric_limits<qint64>::min();
    const qint64 end = next.atUtc.isValid() ? next.atUtc.toMSecsSinceEpoch() : std::numeric_limits<qint64>::max();
    // Kept only when the transitions really enclose the moment with this
    // offset; otherwise this moment alone is answered.
    if (begin <= msecs && msecs < end && (!previous.atUtc.isValid() || previous.offsetFromUtc == offset))
        m_stretches.insert(begin, Stretch{end, offset});
    return offset;
}

QString CMailDateFormatter::Format(const QDateTime& when)
{
    QDate date;
    QTime time;
    if (m_zone.isValid() && when.isValid()) {
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(
            when.toMSecsSinceEpoch() + qint64(OffsetAt(when.toMSecsSinceEpoch())) * 1000, Qt::UTC);
        date = local.date();
        time = local.time();
    } else {
        const QDateTime local = when.toLocalTime();
        date = local.date();
        time = local.time();
    }
    const int year = date.year() % 100;
    if (year < 0 || !time.isValid()) {
        return QString::asprintf("%02d/%02d/%02d %02d:%02d:%02d", date.month(), date.day(), year, time.hour(),
                                 time.minute(), time.second());
    }
    // "MM/DD/YY hh:mm:ss", written out by hand: this runs for every row.
    QString text(17, Qt::Uninitialized);
    QChar* out = text.data();
    auto two = [&out](int value, char16_t after) {
        *out++ = QChar(u'0' + value / 10);
        *out++ = QChar(u'0' + value % 10);
        if (after)
            *out++ = QChar(after);
    };
    two(date.month(), u'/');
    two(date.day(), u'/');
    two(year, u' ');
    two(time.hour(), u':');
    two(time.minute(), u':');
    two(time.second(), 0);
    return text;
}
