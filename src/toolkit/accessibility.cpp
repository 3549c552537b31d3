/*
 * Gives assistive technology its view of a form. Qt calls the installed factory for an object's
 * interface, and the factory answers with a window, canvas text or heading wrapper, or declines.
 * The wrappers store no text or positions: they read the form, canvas or label at each query.
 * Changes travel the other way: the canvas calls a hook set by TCanvasText, which queues a single
 * report that later compares the text with the last one reported and notifies Qt.
 */
#include "accessibility.h"

#include "controls.h"
#include "form.h"

#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <algorithm>

namespace {

// The top-left corner by which an object takes its place in reading order; objects without a
// place come last.
std::pair<int, int> ReadingPlace(QAccessibleInterface *Object)
{
    const QRect r = Object->rect();
    // Pairs compare by top, then by left: (16, 34) comes before (16, 60), and (40, 5) after both.
    return r.isEmpty() ? std::pair(INT_MAX, INT_MAX) : std::pair(r.top(), r.left());
}

// Adds the canvas text to the children Qt finds. Count, lookup and index all go through
// Children(), so they agree on one order; the list is rebuilt for each query because controls and
// text can move.
class TFormAccessible : public QAccessibleWidget
{
public:
    TFormAccessible(TForm *Form, TCanvasText *Text)
        : QAccessibleWidget(Form, QAccessible::Window), Text(Text)
    { }

    int childCount() const override { return int(Children().size()); }
    QAccessibleInterface *child(int Index) const override
    {
        const auto children = Children();
        return Index >= 0 && Index < int(children.size()) ? children[std::size_t(Index)] : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *Child) const override
    {
        const auto children = Children();
        const auto found = std::ranges::find(children, Child);
        return found == children.end() ? -1 : int(found - children.begin());
    }

private:
    // The controls as Qt knows them and the canvas text, in reading order.
    std::vector<QAccessibleInterface *> Children() const
    {
        std::vector<QAccessibleInterface *> children;
        children.reserve(std::size_t(QAccessibleWidget::childCount()) + 1);
        // The base class has to be named: a plain childCount() or child() would call the overrides
        // above, which call Children() again without end.
        for (int i = 0; i < QAccessibleWidget::childCount(); ++i)
            children.push_back(QAccessibleWidget::child(i));
        // The canvas text is a plain QObject, not a widget, so Qt's own list lacks it.
        children.push_back(QAccessible::queryAccessibleInterface(Text));
        // Nulls must go before the sort, which dereferences each entry. The sort is stable, so
        // objects without a place keep Qt's order.
        std::erase(children, nullptr);
        std::ranges::stable_sort(children, [](QAccessibleInterface *A, QAccessibleInterface *B) {
            return ReadingPlace(A) < ReadingPlace(B);
        });
        return children;
    }

    TCanvasText *Text;
};

class TCanvasTextAccessible : public QAccessibleObject
{
public:
    explicit TCanvasTextAccessible(TCanvasText *Text) : QAccessibleObject(Text) { }

    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QString text(QAccessible::Text What) const override
    {
        return What == QAccessible::Name ? Form().Canvas.ShownText() : QString();
    }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.readOnly = true;
        state.invisible = !Form().isVisible();
        return state;
    }
    QRect rect() const override
    {
        const QRect area = Form().Canvas.TextArea();
        // The canvas measures in the form's coordinates, accessibility in the screen's: an area at
        // (34, 16) in a form whose origin is at (453, 144) is reported at (487, 160). An empty
        // area gives an empty rectangle, which sorts last among the form's children.
        return area.isEmpty() ? QRect() : QRect(Form().mapToGlobal(area.topLeft()), area.size());
    }
    QWindow *window() const override { return Form().windowHandle(); }
    QAccessibleInterface *parent() const override
    {
        return QAccessible::queryAccessibleInterface(&Form());
    }
    QAccessibleInterface *child(int /*Index*/) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface * /*Child*/) const override { return -1; }

private:
    // The cast holds because the constructor accepts nothing but a TCanvasText.
    TForm &Form() const { return static_cast<TCanvasText *>(object())->Form(); }
};

class THeadingAccessible : public QAccessibleWidget
{
public:
    explicit THeadingAccessible(TLabel *Label) : QAccessibleWidget(Label, QAccessible::Heading) { }

    QString text(QAccessible::Text What) const override
    {
        return What == QAccessible::Name ? static_cast<TLabel *>(widget())->text()
                                         : QAccessibleWidget::text(What);
    }
};

// Qt takes ownership of the interface returned. Null leaves the object to Qt's other factories, as
// for a label that is no heading or a form that is not a window.
QAccessibleInterface *Interface(const QString & /*ClassName*/, QObject *Object)
{
    if (auto *form = qobject_cast<TForm *>(Object); form && form->isWindow())
        return new TFormAccessible(form, form->CanvasText);
    if (auto *text = qobject_cast<TCanvasText *>(Object))
        return new TCanvasTextAccessible(text);
    if (auto *label = qobject_cast<TLabel *>(Object); label && label->Heading())
        return new THeadingAccessible(label);
    return nullptr;
}

} // namespace

TCanvasText::TCanvasText(TForm &Form) : QObject(&Form), FForm(Form)
{
    Form.Canvas.OnShownTextChanged = [this] {
        // Nothing to do while no assistive technology listens.
        if (Reporting || !QAccessible::isActive())
            return;
        Reporting = true;
        // Queued because the canvas can call this in the middle of a paint event. Reporting stays
        // set until the report runs, so further changes queue no second one.
        QMetaObject::invokeMethod(this, &TCanvasText::ReportNameChange, Qt::QueuedConnection);
    };
}

void TCanvasText::ReportNameChange()
{
    // Cleared first, so that a change made while the event below is handled can queue a report of
    // its own.
    Reporting = false;
    const QString shown = FForm.Canvas.ShownText();
    // A text that went and came back before the report ran, "0 5" to empty to "0 5", ends here.
    if (shown == Reported)
        return;
    Reported = shown;
    QAccessibleEvent changed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
}

void TCanvasText::AnnounceShown()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    if (!QAccessible::isActive())
        return;
    // Asks the canvas directly, since Reported lags behind while a report is still queued.
    QAccessibleAnnouncementEvent announcement(this, FForm.Canvas.ShownText());
    announcement.setPoliteness(QAccessible::AnnouncementPoliteness::Polite);
    QAccessible::updateAccessibility(&announcement);
#endif
}

void InstallAccessibility()
{
    // The initializer of a local static runs once, so later calls install nothing.
    static const bool installed = [] {
        QAccessible::installFactory(&Interface);
        return true;
    }();
    Q_UNUSED(installed);
}
