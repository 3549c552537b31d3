#include "application.h"

#include "form.h"
#include "startup_guard.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <cstdio>
#include <cstdlib>
#include <exception>

TApplication *Application = nullptr;

// Delivers every event. An error that escapes a delivery goes to the application's handling, so
// that none unwinds into the event loop. When a delivery that came straight from the loop returns
// after termination was requested, the loop is told to leave: a request made inside a wait's
// dispatch is seen only then, and the waits' own dispatching must not swallow that wake-up.
class TApplication::EventDelivery final : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject *Receiver, QEvent *Event) override
    {
        ++Depth;
        const auto leave = qScopeGuard([this] {
            if (--Depth == 0 && Application->FTerminated && Application->Loop)
                Application->Loop->quit();
        });
        try {
            return QApplication::notify(Receiver, Event);
        } catch (...) {
            Application->HandleException();
            return false;
        }
    }

private:
    int Depth = 0;
};

namespace {

QString MessageOf(const std::exception_ptr &Error)
{
    try {
        std::rethrow_exception(Error);
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

} // namespace

TApplication::TApplication(int &argc, char **argv) : Argc(argc), Argv(argv)
{
    Application = this;
}

TApplication::~TApplication()
{
    Forms.clear();
    // Qt's Wayland client can hang for good in its teardown of the connection: its event thread
    // may leave with a read of the display announced (wl_display_prepare_read) and never
    // cancelled, and the main thread's last dispatch then waits for that read forever. Seen with
    // Qt 6.4.2 (Debian 12) and Qt 6.8.2 (Debian 13), on the wayland and wayland-egl platforms.
    // The windows are gone by now and the compositor cleans up after a client that has left, so
    // after a normal end on Wayland the process ends here, with the status that exit would give
    // it: 0, or 1 when what it wrote could not be flushed. An error on its way out of main is left
    // to take its usual course.
    if (Widgets && std::uncaught_exceptions() == 0
        && QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        std::_Exit(std::fflush(nullptr) == 0 ? EXIT_SUCCESS : EXIT_FAILURE);
    }
    Widgets.reset();
    Application = nullptr;
}

void TApplication::Initialize()
{
    // Qt's plain Unix event dispatcher rather than the GLib one: under GLib, waits nested more than
    // about twenty deep stop receiving posted events, queued calls included.
    qputenv("QT_NO_GLIB", "1");
    {
        // Without a display to open a window on this ends the program with one line and status 1.
        const StartupGuard guard(Argc > 0 ? Argv[0] : "zirbolat");
        Widgets = std::make_unique<EventDelivery>(Argc, Argv);
    }
    // The desktop entry's name, whatever the executable is called: windows made from now on carry
    // it as their Wayland app id.
    QGuiApplication::setDesktopFileName(QStringLiteral(DESKTOP_ENTRY_NAME));
    // The application icon, every window's unless it has its own: the images the program carries
    // under MAINICON, one per size.
    QIcon icon;
    const QDir images(QStringLiteral(":/MAINICON"));
    for (const QString &name : images.entryList(QDir::Files))
        icon.addFile(images.filePath(name));
    if (!icon.isNull())
        QApplication::setWindowIcon(icon);
}

void TApplication::AddForm(std::unique_ptr<TForm> Form)
{
    Forms.push_back(std::move(Form));
}

void TApplication::Run()
{
    if (TForm *main = MainForm())
        main->show();
    QEventLoop loop;
    Loop = &loop;
    if (!FTerminated)
        loop.exec();
    Loop = nullptr;
}

void TApplication::ProcessMessages()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TApplication::Terminate()
{
    // The loop leaves once the delivery that brought this request has returned to it.
    FTerminated = true;
}

void TApplication::HandleException()
{
    const QString message = MessageOf(std::current_exception());
    if (OnException) {
        OnException(message);
    } else if (!FTerminated) {
        ShowException(message);
    } else {
        // The program is ending: no box any more, but the error leaves a trace.
        std::fprintf(stderr, "%s: %s\n", qUtf8Printable(QCoreApplication::applicationName()),
                     qUtf8Printable(message.simplified()));
    }
}

void TApplication::ShowException(const QString &Message) const
{
    const QString program
        = MainForm() ? MainForm()->windowTitle() : QApplication::applicationDisplayName();
    QMessageBox box(QMessageBox::Critical, program + QStringLiteral(" – Error"), Message,
                    QMessageBox::NoButton, MainForm());
    box.setInformativeText(QStringLiteral("Ignore goes on; Abort ends the program at once."));
    QPushButton *goOn = box.addButton(QStringLiteral("&Ignore"), QMessageBox::AcceptRole);
    QPushButton *end = box.addButton(QStringLiteral("&Abort"), QMessageBox::DestructiveRole);
    // Enter and Escape go on: only a deliberate choice ends the program.
    box.setDefaultButton(goOn);
    box.setEscapeButton(goOn);
    box.exec();
    if (box.clickedButton() == end) {
        std::fflush(nullptr);
        std::_Exit(0);
    }
}
