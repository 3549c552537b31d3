#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QEventLoop;
class TForm;

// The one application object of the process. It starts the widget set, owns the forms (the first
// one created is the main form), runs the event loop until termination has been requested, and is
// where an error that escapes an event handler ends up.
class TApplication
{
public:
    TApplication(int &argc, char **argv);
    ~TApplication();
    TApplication(const TApplication &) = delete;
    TApplication &operator=(const TApplication &) = delete;

    // Starts the widget set. Without a display to show windows on it says so in one line on
    // stderr and ends the program with exit status 1.
    void Initialize();

    // Creates a form, stores it in Reference before building it from its design, and takes
    // ownership of it. The form stays hidden until Run.
    template<class TFormClass> void CreateForm(TFormClass *&Reference)
    {
        auto form = std::make_unique<TFormClass>();
        Reference = form.get();
        AddForm(std::move(form));
        Reference->LoadDesign();
    }

    // Shows the main form and dispatches events until termination has been requested and control
    // is back in this loop.
    void Run();

    // Dispatches every pending event and returns at once when none is left. Handlers it
    // dispatches may call it again.
    void ProcessMessages();

    void Terminate();
    bool Terminated() const { return FTerminated; }
    TForm *MainForm() const { return Forms.empty() ? nullptr : Forms.front().get(); }

    // Called with the message of an error that escaped an event handler. When it is not set,
    // a message box shows the error and lets the user go on or end the program at once; once
    // termination has been requested, the message goes to stderr in one line instead.
    std::function<void(const QString &Message)> OnException;

    // Hands the exception being handled to OnException or the default error box. Call it only
    // from inside a catch block.
    void HandleException();

private:
    class EventDelivery;

    void AddForm(std::unique_ptr<TForm> Form);
    void ShowException(const QString &Message) const;

    int &Argc;
    char **Argv;
    std::unique_ptr<EventDelivery> Widgets;
    std::vector<std::unique_ptr<TForm>> Forms;
    QEventLoop *Loop = nullptr;
    bool FTerminated = false;
};

extern TApplication *Application;
