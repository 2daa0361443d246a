/*
 * Carries out the two imports. Each asks the injected chooser for a path, reads it with
 * ReadImportFile, and changes the list passed in by reference only when that succeeded. Subjects
 * are decoded as text and merged into the blocked list, and a success message follows. Contacts
 * are parsed and shown in a dialog, and only the addresses it holds when accepted are added.
 */
#include "mainwnd/ImportCommands.h"

#include "common/Prompts.h"
#include "common/TextCodec.h"
#include "data/ContactReaders.h"
#include "data/ListImport.h"
#include "dialogs/ContactImportDialog.h"

#include <utility>

CImportCommands::CImportCommands(QWidget* window, IPrompts& prompts, ChooseFile chooseFile)
    : m_pWindow(window), m_prompts(prompts), m_chooseFile(std::move(chooseFile))
{
}

bool CImportCommands::ReadChosenFile(const QString& title, const QString& filter, QByteArray& bytes)
{
    // An empty path means the user cancelled, and it is not reported.
    const QString path = m_chooseFile(title, filter);
    if (path.isEmpty())
        return false;
    QString error;
    bytes = ReadImportFile(path, &error);
    // A non-empty error string counts as failure whatever bytes came back, and the error text is
    // shown as it is.
    if (!error.isEmpty()) {
        m_prompts.Inform(error, QString(), IPrompts::Icon::Exclamation);
        return false;
    }
    return true;
}

void CImportCommands::ImportSubjects(QStringList& blockedSubjects)
{
    QByteArray bytes;
    if (!ReadChosenFile(QStringLiteral("匯入垃圾郵件主旨"), QStringLiteral("文字檔 (*.txt);;所有檔案 (*.*)"), bytes))
        return;
    ::ImportSubjects(mb::DecodeTextFile(bytes), blockedSubjects);
    m_prompts.Inform(QStringLiteral("匯入成功！"), QString(), IPrompts::Icon::Information);
}

void CImportCommands::ImportContacts(QStringList& safeList)
{
    QByteArray bytes;
    if (!ReadChosenFile(QStringLiteral("匯入聯絡人名單"),
                        QStringLiteral("聯絡人 (*.vcf *.csv);;vCard (*.vcf);;CSV (*.csv);;所有檔案 (*.*)"), bytes)) {
        return;
    }
    // The contact dialog is modal and parented to the main window, and the safe list changes only
    // when it is accepted.
    CContactImportDialog dialog(ReadContacts(bytes), m_pWindow);
    if (dialog.exec() == QDialog::Accepted)
        AddSafeAddresses(dialog.m_arrAddresses, safeList);
}
