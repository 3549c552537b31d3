/*
 * Names folders for sockets and checks a path against the room in a Unix socket address.
 */
#include "socket_folder.h"

#include <QDir>
#include <QFile>
#include <sys/un.h>

QString SocketFolderTemplate()
{
    return QDir::tempPath() + QStringLiteral("/run-XXXXXX");
}

QString SocketPathProblem(const QString &Path)
{
    // One byte is kept for the closing null.
    constexpr qsizetype most = sizeof(sockaddr_un::sun_path) - 1;
    // Bytes count, not characters: in UTF-8 "é" takes two.
    const qsizetype length = QFile::encodeName(Path).size();
    if (length <= most)
        return {};
    return QStringLiteral("the socket %1 has a path of %2 bytes, a socket's may have %3 (a "
                          "shorter TMPDIR leaves room)")
        .arg(Path)
        .arg(length)
        .arg(most);
}
