#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QString>
#include <QStringList>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

/// How a program run by runChild ended.
struct ChildRun {
    bool started = false;
    bool finished = false; ///< false when it was killed at the time limit
    int exitCode = -1;     ///< -1 when it did not exit by itself
    QByteArray out;        ///< its standard output, up to OutputLimit bytes
    qint64 peakKiB = 0;    ///< the largest memory it held at once (resident set)

    static constexpr qsizetype OutputLimit = 16 * 1024 * 1024;
};

/// Runs `program` with `args`, reading its standard output (standard error is dropped), and
/// kills it once `timeoutMs` have passed. Unlike QProcess, it tells the child's peak memory
/// (which starts from what this process holds when the child is made).
inline ChildRun runChild(const QString& program, const QStringList& args, int timeoutMs) {
    ChildRun run;
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return run;
    std::vector<QByteArray> argBytes{QFile::encodeName(program)};
    for (const QString& arg : args)
        argBytes.push_back(QFile::encodeName(arg));
    std::vector<char*> argv;
    for (QByteArray& arg : argBytes)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    // fork, not posix_spawn: a child that shares this process's memory until exec would inherit
    // this process's peak as its own.
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDERR_FILENO);
        execve(argv.front(), argv.data(), environ);
        _exit(127);
    }
    close(pipeFds[1]);
    if (pid < 0) {
        close(pipeFds[0]);
        return run;
    }
    run.started = true;
    // The pipe closes when the child ends: reading it to its end is waiting for the child.
    QDeadlineTimer deadline(timeoutMs);
    char buffer[64 * 1024];
    for (;;) {
        pollfd fd{pipeFds[0], POLLIN, 0};
        const int ready = poll(&fd, 1, int(deadline.remainingTime()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            kill(pid, SIGKILL);
            break;
        }
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            run.finished = true;
            break;
        }
        if (run.out.size() < ChildRun::OutputLimit)
            run.out.append(buffer, qMin<qsizetype>(n, ChildRun::OutputLimit - run.out.size()));
    }
    close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    if (run.finished && WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    run.peakKiB = usage.ru_maxrss;
    return run;
}
