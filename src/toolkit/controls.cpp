#include "controls.h"

#include "application.h"

#include <QIcon>
#include <QKeyEvent>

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

void TButton::keyPressEvent(QKeyEvent *Event)
{
    const Qt::KeyboardModifiers modifiers = Event->modifiers() & ~Qt::KeypadModifier;
    if ((Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter)
        && modifiers == Qt::NoModifier) {
        // A held key repeats its press: it clicks once, when first pressed.
        if (!Event->isAutoRepeat())
            click();
        return;
    }
    QPushButton::keyPressEvent(Event);
}

namespace {

// Qt's own stock Close image, the one its styles fall back to. Taken straight from Qt's resources:
// asking the style for it first searches the desktop's icon themes, which costs about a tenth
// of the program's start-up.
QIcon StockCloseIcon()
{
    QIcon icon;
    for (const int size : { 16, 32 }) {
        icon.addFile(
            QStringLiteral(":/qt-project.org/styles/commonstyle/images/standardbutton-close-%1.png")
                .arg(size));
    }
    return icon;
}

} // namespace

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
    setIcon(StockCloseIcon());
    if (FDefaultCaption) {
        // The toolkit's standard caption for the kind: English whatever the system's language,
        // with C as its access key.
        setText(QStringLiteral("&Close"));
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
