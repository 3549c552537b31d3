#include "controls.h"

#include "application.h"

#include <QCoreApplication>
#include <QStyle>

TButton::TButton(QWidget *Parent) : QPushButton(Parent)
{
    connect(this, &QAbstractButton::clicked, this, [this] {
        try {
            Click();
        } catch (...) {
            Application->HandleException();
        }
    });
}

void TButton::Click()
{
    emit OnClick(this);
}

void TBitBtn::setKind(TBitBtnKind Kind)
{
    FKind = Kind;
    ApplyKind();
}

void TBitBtn::setDefaultCaption(bool DefaultCaption)
{
    FDefaultCaption = DefaultCaption;
    ApplyKind();
}

void TBitBtn::ApplyKind()
{
    if (FKind != bkClose)
        return;
    setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton, nullptr, this));
    if (FDefaultCaption) {
        // The caption Qt's own dialog buttons carry for Close, translated where Qt is.
        setText(QCoreApplication::translate("QPlatformTheme", "&Close"));
    }
}

void TBitBtn::Click()
{
    if (FModalResult == mrClose && !window()->isModal())
        window()->close();
    TButton::Click();
}

void TLabel::setFontName(const QString &Name)
{
    QFont f = font();
    f.setFamilies({ Name });
    setFont(f);
}

void TLabel::setFontHeight(int Height)
{
    QFont f = font();
    f.setPixelSize(-Height);
    setFont(f);
}
