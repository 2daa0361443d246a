#pragma once

#include <QString>

// Questions and notices for the user. The program answers them with message
// boxes; tests answer them in advance.
class IPrompts
{
public:
    enum class Icon { None, Question, Exclamation, Information, Stop };

    virtual ~IPrompts() = default;
    // Yes/No: true for Yes.
    virtual bool AskYesNo(const QString& text, const QString& caption, Icon icon) = 0;
    // OK/Cancel: true for OK.
    virtual bool AskOkCancel(const QString& text, const QString& caption, Icon icon) = 0;
    // An OK box. An empty caption means the application title.
    virtual void Inform(const QString& text, const QString& caption, Icon icon) = 0;
};
