/*
 * Declares a prompt implementation that answers yes/no, OK/cancel and information requests with
 * message boxes, keeping the parent widget it was given, null by default.
 */
#pragma once

#include "common/Prompts.h"

class QWidget;

// Prompts answered by the user through message boxes.
class CMessageBoxPrompts : public IPrompts
{
public:
    explicit CMessageBoxPrompts(QWidget* parent = nullptr) : m_pParent(parent) {}

    bool AskYesNo(const QString& text, const QString& caption, Icon icon) override;
    bool AskOkCancel(const QString& text, const QString& caption, Icon icon) override;
    void Inform(const QString& text, const QString& caption, Icon icon) override;

private:
    QWidget* m_pParent;
};
