#pragma once

#include <QString>

// The document of the single-document window. It holds no mail: everything
// lives in the view. Its title, the selected account's name, goes into the
// window caption.
class CSkimmerDoc
{
public:
    const QString& GetTitle() const { return m_strTitle; }
    void SetTitle(const QString& title) { m_strTitle = title; }

private:
    QString m_strTitle;
};
