#pragma once

#include <QLabel>
#include <QPushButton>

// A push button whose click runs the handler wired to OnClick. An error that escapes the handler
// is handed to the application's error handling right here.
class TButton : public QPushButton
{
    Q_OBJECT

public:
    explicit TButton(QWidget *Parent = nullptr);

signals:
    void OnClick(QObject *Sender);

protected:
    virtual void Click();
    // Enter, on the main keys or the keypad, clicks the focused button, as Space does: once per
    // press, however long the key is held.
    void keyPressEvent(QKeyEvent *Event) override;
};

// A button of a stock kind; the Close kind shows the toolkit's standard caption and icon.
class TBitBtn : public TButton
{
    Q_OBJECT

public:
    enum TBitBtnKind { bkCustom, bkClose };
    Q_ENUM(TBitBtnKind)
    enum TModalResult { mrNone = 0, mrClose = 11 };

    using TButton::TButton;

    void setKind(TBitBtnKind Kind);
    void setDefaultCaption(bool DefaultCaption);
    void setModalResult(int ModalResult) { FModalResult = ModalResult; }

protected:
    void Click() override;

private:
    void ApplyKind();

    TBitBtnKind FKind = bkCustom;
    bool FDefaultCaption = false;
    int FModalResult = mrNone;
};

// A label with its own font, given as a typeface and a character height in pixels. A heading
// label is announced as a heading, which readers let their users jump to.
class TLabel : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(bool Heading READ Heading WRITE setHeading)

public:
    using QLabel::QLabel;

    void setFontName(const QString &Name);
    // Height < 0: the character height in pixels, internal leading excluded.
    void setFontHeight(int Height);
    bool Heading() const { return FHeading; }
    void setHeading(bool Heading) { FHeading = Heading; }

private:
    bool FHeading = false;
};
