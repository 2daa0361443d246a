#pragma once

#include <QStringList>

#include <functional>

class IPrompts;
class QWidget;

// The two bulk imports into the rule lists: blocked subjects from a text
// file, and safe senders from an address-book export after the user has
// seen them. A file that cannot be taken is explained, and nothing changes.
class CImportCommands
{
public:
    // Asks for the file to read (title, filter); empty when cancelled.
    using ChooseFile = std::function<QString(const QString& title, const QString& filter)>;

    CImportCommands(QWidget* window, IPrompts& prompts, ChooseFile chooseFile);

    void ImportSubjects(QStringList& blockedSubjects);
    void ImportContacts(QStringList& safeList);

private:
    // The chosen file's bytes; false when cancelled or refused (the user was told).
    bool ReadChosenFile(const QString& title, const QString& filter, QByteArray& bytes);

    QWidget* m_pWindow;
    IPrompts& m_prompts;
    ChooseFile m_chooseFile;
};
