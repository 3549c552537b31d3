// Adds a handler that fails: F9 anywhere in the program raises an error from an application-wide
// event filter, which the event dispatch must catch and report.
#include <QCoreApplication>
#include <QKeyEvent>
#include <stdexcept>

namespace {

class FailOnF9 : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Event->type() == QEvent::KeyPress
            && static_cast<QKeyEvent *>(Event)->key() == Qt::Key_F9)
            throw std::runtime_error("Absichtlicher Fehler (F9)");
        return QObject::eventFilter(Watched, Event);
    }
};

void InstallFailOnF9()
{
    qApp->installEventFilter(new FailOnF9(qApp));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallFailOnF9)
