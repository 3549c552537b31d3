#include "accessibility_bus.h"

#include "desktop.h"

// GLib names a struct member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <atspi/atspi.h>
#pragma pop_macro("signals")

namespace {

// The listener is registered without user data, so the callback finds its process and its list
// here; a second watch replaces the first.
qint64 WatchedPid = 0;
QStringList Changes;

void OnNameChanged(const AtspiEvent *Event)
{
    // The registration names no process, so events from other programs on the bus arrive here too.
    if (atspi_accessible_get_process_id(Event->source, nullptr) != guint(WatchedPid))
        return;
    // Qt sends the object, not its new name: read the name from it.
    atspi_accessible_clear_cache(Event->source);
    gchar *name = atspi_accessible_get_name(Event->source, nullptr);
    Changes << QString::fromUtf8(name);
    g_free(name);
}

// Takes ownership of a GLib string: copies it, then frees it. Null gives an empty QString, as
// g_free accepts null.
QString Take(gchar *Text)
{
    QString taken = QString::fromUtf8(Text);
    g_free(Text);
    return taken;
}

// Copies the object and, depth first, everything below it. The caller keeps its own reference to
// Object; those fetched here are released here.
AccessibilityBus::Node Read(AtspiAccessible *Object)
{
    // Fresh from the program, not from what the client remembers.
    atspi_accessible_clear_cache(Object);
    AccessibilityBus::Node node;
    // Debian 13's AT-SPI names the push button's role "button" where Debian 12's says "push
    // button"; the role is the same, and is named here as before.
    const AtspiRole role = atspi_accessible_get_role(Object, nullptr);
    node.Role = role == ATSPI_ROLE_PUSH_BUTTON ? QStringLiteral("push button")
                                               : Take(atspi_role_get_name(role));
    node.Name = Take(atspi_accessible_get_name(Object, nullptr));
    if (AtspiStateSet *states = atspi_accessible_get_state_set(Object)) {
        node.Focused = atspi_state_set_contains(states, ATSPI_STATE_FOCUSED);
        g_object_unref(states);
    }
    if (AtspiAction *action = atspi_accessible_get_action_iface(Object)) {
        if (atspi_action_get_n_actions(action, nullptr) > 0)
            node.KeyBinding = Take(atspi_action_get_key_binding(action, 0, nullptr));
        g_object_unref(action);
    }
    const int count = atspi_accessible_get_child_count(Object, nullptr);
    for (int i = 0; i < count; ++i) {
        // A child can vanish between the count and this call; it is skipped, so Children may hold
        // fewer than count.
        if (AtspiAccessible *child = atspi_accessible_get_child_at_index(Object, i, nullptr)) {
            node.Children.push_back(Read(child));
            g_object_unref(child);
        }
    }
    return node;
}

} // namespace

AccessibilityBus::AccessibilityBus()
{
    if (!Runtime.isValid()) {
        Error = QStringLiteral("no runtime folder: ") + Runtime.errorString();
        return;
    }
    // The session bus, on an address it picks and prints. It starts the accessibility bus's
    // launcher itself, when the screen reader's switch (one of the launcher's properties) is first
    // set, in its own environment: with the runtime folder, whoever asks first. (A launcher
    // started beside it would race the one it starts on that first call, and that one, without
    // the folder, put the bus in everyone's default place.) Both end with the session bus.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), Runtime.path());
    SessionBus = std::make_unique<QProcess>();
    SessionBus->setProcessEnvironment(env);
    SessionBus->setChildProcessModifier(&KillOnParentDeath);
    SessionBus->start(QStringLiteral("dbus-daemon"),
                      { QStringLiteral("--session"), QStringLiteral("--nofork"),
                        QStringLiteral("--print-address=1") });
    if (!SessionBus->waitForReadyRead(10000)) {
        Error = QStringLiteral("dbus-daemon did not start: ") + SessionBus->errorString();
        return;
    }
    Address = QString::fromUtf8(SessionBus->readLine().trimmed());
    env.insert(Environment());
    const bool switchedOn = WaitUntil(
        [&] {
            QProcess send;
            send.setProcessEnvironment(env);
            send.start(QStringLiteral("dbus-send"),
                       { QStringLiteral("--session"), QStringLiteral("--dest=org.a11y.Bus"),
                         QStringLiteral("--print-reply"), QStringLiteral("/org/a11y/bus"),
                         QStringLiteral("org.freedesktop.DBus.Properties.Set"),
                         QStringLiteral("string:org.a11y.Status"),
                         QStringLiteral("string:ScreenReaderEnabled"),
                         QStringLiteral("variant:boolean:true") });
            return send.waitForFinished(10000) && send.exitCode() == 0;
        },
        20000, 50);
    if (!switchedOn) {
        Error = QStringLiteral("the accessibility bus did not come up");
        return;
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", Address.toUtf8());
    if (atspi_init() > 1)
        Error = QStringLiteral("the AT-SPI client could not start");
}

AccessibilityBus::~AccessibilityBus()
{
    Stop(SessionBus.get());
}

QProcessEnvironment AccessibilityBus::Environment() const
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), Address);
    return env;
}

std::optional<AccessibilityBus::Node> AccessibilityBus::Application(qint64 Pid) const
{
    std::optional<Node> found;
    AtspiAccessible *desktop = atspi_get_desktop(0);
    atspi_accessible_clear_cache(desktop);
    const int count = atspi_accessible_get_child_count(desktop, nullptr);
    for (int i = 0; i < count && !found; ++i) {
        AtspiAccessible *application = atspi_accessible_get_child_at_index(desktop, i, nullptr);
        if (application && atspi_accessible_get_process_id(application, nullptr) == guint(Pid))
            found = Read(application);
        if (application)
            g_object_unref(application);
    }
    g_object_unref(desktop);
    return found;
}

void AccessibilityBus::WatchNameChanges(qint64 Pid)
{
    WatchedPid = Pid;
    Changes.clear();
    // Runs on the first call only, so that a later watch does not note each change twice; it just
    // switches the process and empties the list.
    static AtspiEventListener *listener = [] {
        AtspiEventListener *created = atspi_event_listener_new_simple(&OnNameChanged, nullptr);
        atspi_event_listener_register(created, "object:property-change:accessible-name", nullptr);
        return created;
    }();
    Q_UNUSED(listener);
}

QStringList AccessibilityBus::NameChanges()
{
    // Does not block: it handles what is ready and returns. The list is not emptied, so each call
    // returns every name since WatchNameChanges.
    while (g_main_context_iteration(nullptr, FALSE)) { }
    return Changes;
}
