#pragma once

#include <QDialog>

#include <functional>

class CDeletionRecord;
struct CDeletionEntry;
class CDeletionRecordModel;
class IPrompts;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

// "刪除紀錄": every message the program deleted, newest first, with why,
// searchable by subject or sender and filtered by account. The selected
// entry's sender goes on the safe list in one step, and its kept copy can be
// saved as an .eml file for the user's mail program.
class CDeletionRecordDialog : public QDialog
{
    Q_OBJECT

public:
    // Asks where to save (title, proposed name, filter); empty when cancelled.
    using ChooseSaveFile = std::function<QString(const QString& title, const QString& name, const QString& filter)>;
    // Puts an address on the safe list; false when it was there already.
    using AddToSafeList = std::function<bool(const QString& address)>;
    // Moves a message from Junk or Trash back to its account's inbox; empty
    // when done, else why not.
    using MoveBack = std::function<QString(const CDeletionEntry& entry)>;

    CDeletionRecordDialog(CDeletionRecord& record, IPrompts& prompts, AddToSafeList addToSafeList,
                          ChooseSaveFile chooseSaveFile = {}, QWidget* parent = nullptr);

    // Offers "移回收件匣" for moved IMAP messages; without it there is none.
    void SetMoveBack(MoveBack moveBack);

    QTableView* Table() const { return m_pTable; }
    CDeletionRecordModel* Model() const { return m_pModel; }
    void SelectRow(int row);

    void OnAddToSafeList();
    void OnSaveCopy();
    void OnMoveBack();

private:
    void Refresh();
    void UpdateSelection();
    int SelectedRow() const;

    CDeletionRecord& m_record;
    IPrompts& m_prompts;
    AddToSafeList m_addToSafeList;
    ChooseSaveFile m_chooseSaveFile;
    CDeletionRecordModel* m_pModel;
    QLineEdit* m_pSearch;
    QComboBox* m_pAccount;
    QTableView* m_pTable;
    QLabel* m_pReason;
    QLabel* m_pDone;
    QPushButton* m_pAddSafe;
    QPushButton* m_pSaveCopy;
    QPushButton* m_pMoveBack;
    MoveBack m_moveBack;
};
