/*
 * Shows the contacts about to be imported as a two-column list and, on OK, copies the address
 * column back out. The constructor fills and sizes the list once. accept() then reads the rows in
 * their shown order into m_arrAddresses before closing, so a caller reads that member only after
 * exec() returns Accepted.
 */
#include "dialogs/ContactImportDialog.h"

#include "uikit/DialogButtons.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

CContactImportDialog::CContactImportDialog(const QList<Contact>& contacts, QWidget* parent)
    : QDialog(parent), m_pList(new QTreeWidget(this))
{
    setWindowTitle(QStringLiteral("以下聯絡人資料將加入到安全名單中"));
    m_pList->setObjectName(QStringLiteral("list"));
    m_pList->setHeaderLabels({QStringLiteral("顯示名稱"), QStringLiteral("電子郵件地址")});
    m_pList->setRootIsDecorated(false);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->header()->setSectionsClickable(false);
    for (const Contact& contact : contacts)
        m_pList->addTopLevelItem(new QTreeWidgetItem({contact.name, contact.email}));
    // Each column as wide as the larger of its content and its header, at least 10.
    for (int column = 0; column < 2; ++column) {
        m_pList->resizeColumnToContents(column);
        const int header = m_pList->header()->sectionSizeHint(column);
        // resizeColumnToContents sets the content width and the header hint may be wider. For
        // example, content 40 and header 90 gives a width of 90.
        m_pList->setColumnWidth(column, qMax(10, qMax(header, m_pList->columnWidth(column))));
    }

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pList);
    layout->addLayout(OkCancelRow(this, QStringLiteral("確定(&O)"), QStringLiteral("取消(&C)")));
    resize(480, 320);
}

void CContactImportDialog::accept()
{
    // Cleared first so that a second OK does not append the rows twice.
    m_arrAddresses.clear();
    for (int row = 0; row < m_pList->topLevelItemCount(); ++row)
        m_arrAddresses.append(m_pList->topLevelItem(row)->text(1));
    QDialog::accept();
}
