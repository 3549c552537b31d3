// Tests on one machine keep each other's temporary folders, also where one runs in a PID namespace
// of its own (as the test command does), and remove what a killed test left.

#include <QDir>
#include <QProcess>
#include <QTest>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <unistd.h>

extern const char FolderHolder[];

namespace {

// A test holding its folder, started as it is or in a PID namespace of its own; killed if it is
// still running when the case ends.
struct Holder
{
    std::unique_ptr<QProcess> Process = std::make_unique<QProcess>();
    QString Folder;

    Holder() = default;
    Holder(Holder &&) = default;
    ~Holder()
    {
        if (Process && Process->state() != QProcess::NotRunning) {
            Process->kill();
            Process->waitForFinished(10000);
        }
    }
};

// The holder started, with the folder it made; an empty folder if it could not start.
Holder Start(bool InOwnPidNamespace, const QString &Temporary)
{
    Holder holder;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), Temporary);
    holder.Process->setProcessEnvironment(environment);
    holder.Process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QString program = QString::fromUtf8(FolderHolder);
    if (InOwnPidNamespace) {
        // As root the namespace is made at once; else in a user namespace of its own.
        QStringList arguments { QStringLiteral("--pid"), QStringLiteral("--fork"),
                                QStringLiteral("--mount-proc"), QStringLiteral("--kill-child") };
        if (geteuid() != 0)
            arguments.prepend(QStringLiteral("--map-root-user"));
        holder.Process->start(QStringLiteral("unshare"),
                              arguments << QStringLiteral("--") << program);
    } else {
        holder.Process->start(program);
    }
    while (holder.Process->waitForReadyRead(10000) && !holder.Process->canReadLine()) { }
    if (holder.Process->canReadLine())
        holder.Folder = QString::fromLocal8Bit(holder.Process->readLine().trimmed());
    return holder;
}

// Whether no process holds the lock of a holder's folder.
bool LockIsFree(const QString &Folder)
{
    const int lock = open(QFile::encodeName(Folder + QStringLiteral("/.lock")).constData(),
                          O_RDWR | O_CLOEXEC);
    if (lock < 0)
        return false;
    const bool free = flock(lock, LOCK_EX | LOCK_NB) == 0;
    close(lock);
    return free;
}

} // namespace

class OwnTemporaryFolderTest : public QObject
{
    Q_OBJECT

private slots:
    void aTestKeepsItsFolderFromTestsInOtherNamespaces_data()
    {
        QTest::addColumn<bool>("firstInOwnNamespace");
        QTest::addColumn<bool>("secondInOwnNamespace");
        QTest::addColumn<bool>("firstKilled");
        QTest::newRow("the second in a PID namespace of its own") << false << true << false;
        QTest::newRow("the first in a PID namespace of its own") << true << false << false;
        QTest::newRow("both in PID namespaces of their own") << true << true << false;
        QTest::newRow("killed, then one in a PID namespace of its own") << false << true << true;
        QTest::newRow("killed in a PID namespace of its own") << true << false << true;
    }

    void aTestKeepsItsFolderFromTestsInOtherNamespaces()
    {
        QFETCH(bool, firstInOwnNamespace);
        QFETCH(bool, secondInOwnNamespace);
        QFETCH(bool, firstKilled);
        QTemporaryDir temporary;
        QVERIFY(temporary.isValid());
        Holder first = Start(firstInOwnNamespace, temporary.path());
        if (first.Folder.isEmpty() && (firstInOwnNamespace || secondInOwnNamespace)
            && first.Process->exitCode() != 0)
            QSKIP("unshare cannot make a PID namespace here (no root, no user namespaces)");
        QVERIFY2(QDir(first.Folder).exists(), qPrintable(first.Folder));
        if (firstKilled) {
            first.Process->kill();
            QVERIFY(first.Process->waitForFinished(10000));
            QVERIFY(QDir(first.Folder).exists());
            // In a namespace the holder is unshare's child, which the kernel kills when unshare
            // dies: the lock is free once it has.
            QTRY_VERIFY_WITH_TIMEOUT(LockIsFree(first.Folder), 10000);
        }

        Holder second = Start(secondInOwnNamespace, temporary.path());
        QVERIFY2(QDir(second.Folder).exists(), qPrintable(second.Folder));
        QVERIFY(second.Folder != first.Folder);
        // A live test's folder stays; a killed one's goes.
        QCOMPARE(QDir(first.Folder).exists(), !firstKilled);

        for (Holder *holder : { &first, &second }) {
            if (holder->Process->state() == QProcess::NotRunning)
                continue;
            holder->Process->closeWriteChannel();
            QVERIFY(holder->Process->waitForFinished(10000));
            QCOMPARE(holder->Process->exitCode(), 0);
            QVERIFY2(!QDir(holder->Folder).exists(), qPrintable(holder->Folder));
        }
    }
};

QTEST_GUILESS_MAIN(OwnTemporaryFolderTest)
#include "own_temporary_folder_test.moc"
