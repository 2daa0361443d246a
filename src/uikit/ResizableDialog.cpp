/*
 * Moves and stretches a dialog's child widgets as the dialog is resized, following a map of object
 * names and flags. InitLayout records the size and each mapped widget's geometry at the time of
 * the call, adds the optional size grip, and turns the map's group markers into a member count on
 * each group's first entry. On each resize, Layout rereads every widget's current geometry, passes
 * the growth since recording to ComputeLayout and applies the result. ComputeLayout is pure
 * geometry: single entries shift edges by the growth, and group members scale in proportion within
 * the group's recorded bounds.
 */
#include "uikit/ResizableDialog.h"

#include <QEvent>
#include <QResizeEvent>
#include <QSizeGrip>

namespace {

// The group member count sits in flag bits 16..23 of the group's first entry, clear of the
// LayoutFlag bits.
constexpr int kGroupCountShift = 16;

// a * b / c, rounded half away from zero, in 64 bits.
int MulDiv(qint64 a, qint64 b, qint64 c)
{
    // A zero divisor gives 0 rather than faulting. Otherwise 7 * 3 / 2 gives (21 + 1) / 2 = 11,
    // and -7 * 3 / 2 gives -11.
    if (c == 0)
        return 0;
    const qint64 product = a * b;
    const bool negative = (product < 0) != (c < 0);
    const qint64 magnitude = (qAbs(product) + qAbs(c) / 2) / qAbs(c);
    return int(negative ? -magnitude : magnitude);
}

LayoutRect PlaceSingle(const LayoutEntry& e, int dx, int dy)
{
    // Starting from the current rect leaves an axis without flags where the widget is now.
    LayoutRect r = e.current;
    // Edges move from the recorded position, not the current one. With recorded left 10, right 90
    // and dx 40, stretch gives 10..130 and move gives 50..130.
    if (e.flags & (kStretchX | kMoveX)) {
        r.right = e.recorded.right + dx;
        if (e.flags & kMoveX)
            r.left = e.recorded.left + dx;
    }
    if (e.flags & (kStretchY | kMoveY)) {
        r.bottom = e.recorded.bottom + dy;
        if (e.flags & kMoveY)
            r.top = e.recorded.top + dy;
    }
    return r;
}

// One axis of a group member. low/high: recorded edges; origin/extent: the
// group's; next: the next member's recorded low edge, or -1.
void PlaceAxis(int low, int high, int origin, int extent, int delta, bool stretch, int next,
               int& outLow, int& outHigh)
{
    // The low edge scales its distance from the group origin by (extent + delta) / extent. A
    // member recorded at 0..90, with the next at 100, extent 200 and delta 100, gets low 0 and
    // stretched high 150 - 10 = 140, while the next member starts at 150, so the 10-pixel gap
    // stays fixed.
    outLow = origin + MulDiv(low - origin, extent + delta, extent);
    if (!stretch)
        outHigh = outLow + (high - low);
    else if (next < 0)
        outHigh = origin + MulDiv(high - origin, extent + delta, extent);
    else
        outHigh = origin + MulDiv(next - origin, extent + delta, extent) - (next - high);
}

} // namespace

QList<LayoutRect> ComputeLayout(const QList<LayoutEntry>& entries, int dx, int dy)
{
    QList<LayoutRect> placed;
    placed.reserve(entries.size());
    for (qsizetype i = 0; i < entries.size();) {
        const LayoutEntry& head = entries[i];
        if (!(head.flags & kGroupStart)) {
            placed.append(PlaceSingle(head, dx, dy));
            ++i;
            continue;
        }
        // The count from the flags is clamped to at least 1 and at most the entries left, so a
        // missing or oversized count cannot run past the list.
        const qsizetype count = qBound(qsizetype(1), qsizetype((head.flags >> kGroupCountShift) & 0xFF), entries.size() - i);
        // The group's bounds are the union of its members' recorded rects; each member's recorded
        // edges scale from this origin and extent.
        LayoutRect bounds = head.recorded;
        for (qsizetype k = i; k < i + count; ++k) {
            bounds.left = qMin(bounds.left, entries[k].recorded.left);
            bounds.top = qMin(bounds.top, entries[k].recorded.top);
            bounds.right = qMax(bounds.right, entries[k].recorded.right);
            bounds.bottom = qMax(bounds.bottom, entries[k].recorded.bottom);
        }
        const int width = bounds.right - bounds.left;
        const int height = bounds.bottom - bounds.top;
        for (qsizetype k = i; k < i + count; ++k) {
            const LayoutEntry& e = entries[k];
            int nextX = -1;
            int nextY = -1;
            // Only neighbours that both stretch on X (or, failing that, both on Y) keep a fixed
            // gap. If the next one now starts before this one ends, they are not side by side and
            // this member scales freely.
            if (k + 1 < i + count) {
                const LayoutEntry& n = entries[k + 1];
                const bool bothX = (e.flags & kStretchX) && (n.flags & kStretchX);
                const bool bothY = (e.flags & kStretchY) && (n.flags & kStretchY);
                if (bothX)
                    nextX = n.current.left < e.current.right ? -1 : n.recorded.left;
                else if (bothY)
                    nextY = n.current.top < e.current.bottom ? -1 : n.recorded.top;
            }
            LayoutRect r = e.current;
            if (e.flags & (kStretchX | kMoveX))
                PlaceAxis(e.recorded.left, e.recorded.right, bounds.left, width, dx, e.flags & kStretchX,
                          nextX, r.left, r.right);
            if (e.flags & (kStretchY | kMoveY))
                PlaceAxis(e.recorded.top, e.recorded.bottom, bounds.top, height, dy, e.flags & kStretchY,
                          nextY, r.top, r.bottom);
            placed.append(r);
        }
        i += count;
    }
    return placed;
}

namespace {

// QRect's right() and bottom() are inclusive, so the exclusive edges are built from left + width
// and top + height.
LayoutRect FromQRect(const QRect& rect)
{
    return {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

QRect ToQRect(const LayoutRect& r)
{
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

} // namespace

CResizableDialog::CResizableDialog(QWidget* parent) : QDialog(parent)
{
}

void CResizableDialog::InitLayout(bool showGrip, bool keepMinimumSize)
{
    // Calling it again starts over: earlier entries are dropped and the current size becomes the
    // baseline for growth.
    m_items.clear();
    m_initialClient = size();
    // The grip is created only once, placed in the bottom-right corner, and recorded to move on
    // both axes and repaint.
    if (showGrip && !m_pGrip) {
        m_pGrip = new QSizeGrip(this);
        m_pGrip->setObjectName(QStringLiteral("sizeGrip"));
        const QSize grip = m_pGrip->sizeHint();
        m_pGrip->setGeometry(width() - grip.width(), height() - grip.height(), grip.width(), grip.height());
        m_pGrip->show();
        const LayoutRect rect = FromQRect(m_pGrip->geometry());
        m_items.append({m_pGrip, {kGripEntry | kMoveX | kMoveY | kRepaint, rect, rect}});
    }
    if (keepMinimumSize)
        setMinimumSize(size());

    // The m_items index where the next found widget opens a group; -1 when no group is open.
    qsizetype groupStart = -1;
    for (const LayoutMapEntry& mapEntry : LayoutMap()) {
        if (!mapEntry.name) {
            if (mapEntry.flags & kGroupStart) {
                groupStart = m_items.size();
            } else if (mapEntry.flags & kGroupEnd) {
                // The count is the number of widgets found since the start marker, so names this
                // dialog lacks are not counted. If none were found, groupStart equals the size,
                // and nothing is marked.
                if (groupStart >= 0 && groupStart < m_items.size())
                    m_items[groupStart].entry.flags |= int((m_items.size() - groupStart) << kGroupCountShift);
                groupStart = -1;
            }
            continue;
        }
        // The lookup is by object name; findChild also searches deeper descendants, not only
        // direct children.
        auto* widget = findChild<QWidget*>(QLatin1String(mapEntry.name));
        if (!widget)
            continue; // a control this dialog does not have
        int flags = mapEntry.flags;
        // The first widget found after a start marker carries kGroupStart; its count is ORed in at
        // the end marker.
        if (groupStart == m_items.size())
            flags |= kGroupStart;
        const LayoutRect rect = FromQRect(widget->geometry());
        m_items.append({widget, {flags, rect, rect}});
    }
}

void CResizableDialog::Layout(int width, int height)
{
    // Nothing happens until InitLayout has recorded at least one item.
    if (m_items.isEmpty())
        return;
    QList<LayoutEntry> entries;
    for (Item& item : m_items) {
        // Current geometry is reread each time, so ComputeLayout sees where widgets are now, even
        // if they were moved elsewhere.
        item.entry.current = FromQRect(item.widget->geometry());
        entries.append(item.entry);
    }
    const QList<LayoutRect> placed =
        ComputeLayout(entries, width - m_initialClient.width(), height - m_initialClient.height());
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const int flags = m_items[i].entry.flags;
        // Only entries with one of the low five flag bits set get a new geometry; the others keep
        // theirs.
        if (flags & 0x1F)
            m_items[i].widget->setGeometry(ToQRect(placed[i]));
        if (flags & kRepaint)
            m_items[i].widget->update();
    }
    update();
}

void CResizableDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // A minimised dialog reports a size that would squash the controls, so no layout is done then.
    if (!isMinimized())
        Layout(event->size().width(), event->size().height());
}

void CResizableDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // The grip is hidden while maximised, when there is nothing to drag.
    if (event->type() == QEvent::WindowStateChange && m_pGrip)
        m_pGrip->setVisible(!isMaximized());
}
