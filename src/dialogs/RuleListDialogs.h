#pragma once

#include "uikit/ResizableDialog.h"

#include <QStringList>

class QPushButton;
class QTreeWidget;

// The dialogs in which the user keeps one rule list. Each works on a copy,
// m_arrList: fill it before exec(), read it after OK. Add and Edit go through
// the one-line prompt; Insert, Delete and Ctrl+A work from any control.
class CRuleListDialog : public CResizableDialog
{
    Q_OBJECT

public:
    QStringList m_arrList;

    int exec() override;
    void accept() override;

    void OnAdd();
    void OnEdit();
    void OnDelete();
    void SelectAllRows();

protected:
    struct Texts
    {
        QString caption;
        QString column;
        QString addTitle, addPrompt;   // empty: the prompt's own texts
        QString editTitle, editPrompt;
        bool multiSelect = false;
        bool maximizeBox = true;
    };
    CRuleListDialog(const Texts& texts, QWidget* parent);

    QList<LayoutMapEntry> LayoutMap() const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int FirstSelectedRow() const;

    Texts m_texts;
    QTreeWidget* m_pList;
};

// "郵件過濾": blocked subject phrases; several rows can be deleted at once.
class CSubjectListDialog : public CRuleListDialog
{
    Q_OBJECT
public:
    explicit CSubjectListDialog(QWidget* parent = nullptr);
};

// "黑名單": sender addresses or domains to mark as spam.
class CBlackListDialog : public CRuleListDialog
{
    Q_OBJECT
public:
    explicit CBlackListDialog(QWidget* parent = nullptr);
};

// "安全名單": sender addresses or domains never marked as spam.
class CSafeListDialog : public CRuleListDialog
{
    Q_OBJECT
public:
    explicit CSafeListDialog(QWidget* parent = nullptr);
};
