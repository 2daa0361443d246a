#pragma once

#include <QDialog>
#include <QLabel>

#include <functional>

// A static text that acts as a link: blue, underlined, a pointing hand, and
// a press that opens its target (or, with an empty target, its own text).
class CHyperLink : public QLabel
{
    Q_OBJECT

public:
    static inline const QString kDefaultTarget = QStringLiteral("https://www.example.com/mailbrake");

    // Opens a target; the desktop's handler when none is given.
    using Opener = std::function<void(const QString&)>;

    explicit CHyperLink(const QString& text, QWidget* parent = nullptr, Opener opener = {});

    void SetURL(const QString& target);
    QString URL() const { return m_strTarget; }


protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QString m_strTarget = kDefaultTarget;
    Opener m_open;
};

// "關於": product name, version, the maker and two links.
class CAboutDlg : public QDialog
{
    Q_OBJECT

public:
    static inline const QString kSupportMail = QStringLiteral("support@example.com");
    static inline const QString kWebSite = QStringLiteral("https://www.example.com/mailbrake");

    explicit CAboutDlg(QWidget* parent = nullptr, CHyperLink::Opener opener = {});

    CHyperLink* m_pMail;
    CHyperLink* m_pWebSite;
};
