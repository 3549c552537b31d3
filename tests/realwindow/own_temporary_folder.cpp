#include "own_temporary_folder.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// The lock in each folder, and the name it is made under before it is locked.
const QString LockName = QStringLiteral(".lock");
const QString NewLockName = QStringLiteral(".lock.new");
// A folder without a lock is one being made, or one that an older build of the tests left; none
// is being made for this long.
constexpr qint64 AbandonedAfterSeconds = qint64(24) * 3600;

int OpenLock(const QString &Path, int Flags)
{
    return open(QFile::encodeName(Path).constData(), Flags | O_RDWR | O_CLOEXEC, 0600);
}

} // namespace

OwnTemporaryFolder::OwnTemporaryFolder()
{
    const QDir parent(QDir::tempPath() + QStringLiteral("/zirbolat-tests"));
    parent.mkpath(QStringLiteral("."));
    // What tests that were killed left: a folder whose lock nobody holds.
    for (const QFileInfo &left : parent.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const int lock = OpenLock(QDir(left.filePath()).filePath(LockName), 0);
        if (lock < 0) {
            if (left.lastModified().secsTo(QDateTime::currentDateTime()) > AbandonedAfterSeconds)
                QDir(left.filePath()).removeRecursively();
            continue;
        }
        if (flock(lock, LOCK_EX | LOCK_NB) == 0)
            QDir(left.filePath()).removeRecursively();
        close(lock);
    }
    QTemporaryDir own(parent.filePath(QStringLiteral("XXXXXX")));
    if (!own.isValid())
        qFatal("cannot make a temporary folder in %s", qPrintable(parent.path()));
    own.setAutoRemove(false);
    FPath = own.path();
    // Readable by what a test starts as another user (a compositor run as nobody, whose own
    // folder is made inside), as a folder made in the system's temporary folder is by default.
    QFile::setPermissions(FPath,
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                              | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    // Locked before it takes the name that other tests look for.
    const QDir folder(FPath);
    Lock = OpenLock(folder.filePath(NewLockName), O_CREAT | O_EXCL);
    if (Lock < 0 || flock(Lock, LOCK_EX) != 0
        || rename(QFile::encodeName(folder.filePath(NewLockName)).constData(),
                  QFile::encodeName(folder.filePath(LockName)).constData())
            != 0)
        qFatal("cannot lock the temporary folder %s", qPrintable(FPath));
    qputenv("TMPDIR", QFile::encodeName(FPath));
}

OwnTemporaryFolder::~OwnTemporaryFolder()
{
    QDir(FPath).removeRecursively();
    if (Lock >= 0)
        close(Lock);
}
