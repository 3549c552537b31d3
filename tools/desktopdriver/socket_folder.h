#pragma once

#include <QString>

// Where the sessions of the tests put their sockets. A socket's path may have at most 107 bytes,
// and a test's temporary folder under TMPDIR can take most of them: a socket folder has a short
// name (not QTemporaryDir's default, the program's own).
//
// The template for a QTemporaryDir of sockets.
QString SocketFolderTemplate();
// Empty when Path fits in a socket's address, else why not: a server that cannot bind says only
// that it did not start.
QString SocketPathProblem(const QString &Path);
