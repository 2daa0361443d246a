#pragma once

#include "data/ContactReaders.h"

#include <QDialog>
#include <QStringList>

class QTreeWidget;

// "以下聯絡人資料將加入到安全名單中": the contacts about to be added to the
// safe list, display name and e-mail address. On OK m_arrAddresses holds
// every row's address in order, empty ones included.
class CContactImportDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CContactImportDialog(const QList<Contact>& contacts, QWidget* parent = nullptr);

    QStringList m_arrAddresses;
    void accept() override;

private:
    QTreeWidget* m_pList;
};
