#pragma once

#include <QDialog>
#include <QList>

class QSizeGrip;

// How a control follows the dialog's size (a layout map entry's flags).
enum LayoutFlag : int {
    kStretchX = 0x0001,   // the right edge follows the dialog's right edge
    kStretchY = 0x0002,   // the bottom edge follows the dialog's bottom edge
    kMoveX = 0x0004,      // the left edge follows too: the width stays
    kMoveY = 0x0008,      // the top edge follows too: the height stays
    kRepaint = 0x0010,    // repaint the control each time it is placed
    kGroupStart = 0x1000, // map marker: a group opens; in the layout, its first entry
    kGroupEnd = 0x2000,   // map marker: the group closes
    kGripEntry = 0x4000,  // the size grip's entry
};

// One line of a dialog's layout map: a control by object name, and flags. A
// null name is a marker: kGroupStart or kGroupEnd bracket a group, whose
// members share the growth in proportion to their recorded sizes.
struct LayoutMapEntry
{
    const char* name;
    int flags;
};

// Edges as the layout keeps them: right and bottom are exclusive.
struct LayoutRect
{
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const LayoutRect&) const = default;
};

struct LayoutEntry
{
    int flags = 0;          // with kGroupStart, bits 16..23 count the group
    LayoutRect recorded;    // where the control was when the layout was set up
    LayoutRect current;     // where it is now
};

// Where every entry goes when the client area has grown by dx, dy since the
// layout was recorded. Pure geometry, in entry order.
QList<LayoutRect> ComputeLayout(const QList<LayoutEntry>& entries, int dx, int dy);

// A dialog whose controls follow its size by a layout map, with a size grip
// (hidden while maximised) and, on request, its opening size as minimum.
class CResizableDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CResizableDialog(QWidget* parent = nullptr);

protected:
    // The derived dialog's map; the base has none.
    virtual QList<LayoutMapEntry> LayoutMap() const { return {}; }
    // Records the layout; call once the controls are placed.
    void InitLayout(bool showGrip, bool keepMinimumSize);
    void Layout(int width, int height);

    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Item
    {
        QWidget* widget;
        LayoutEntry entry;
    };
    QList<Item> m_items;
    QSize m_initialClient;
    QSizeGrip* m_pGrip = nullptr;
};
