#include "app/CommandLine.h"

namespace {

CommandLine invalid(const QString& why) {
    CommandLine cl;
    cl.mode = CommandLine::Mode::Invalid;
    cl.error = why;
    return cl;
}

} // namespace

CommandLine CommandLine::parse(const QStringList& args) {
    CommandLine cl;
    if (args.isEmpty())
        return cl;
    const QString& first = args.first();
    if (first == QStringLiteral("--help") || first == QStringLiteral("-h")) {
        cl.mode = Mode::Help;
        return cl;
    }
    if (first == QStringLiteral("--info")) {
        if (args.size() != 2)
            return invalid(QStringLiteral("--info takes one book file"));
        cl.mode = Mode::Info;
        cl.file = args.at(1);
        return cl;
    }
    if (first.startsWith(QStringLiteral("--")))
        return invalid(QStringLiteral("unknown option %1").arg(first));
    // As in every desktop program, only the first argument names the book to open.
    cl.file = first;
    return cl;
}

QString CommandLine::usage() {
    return QStringLiteral(
        "Usage:\n"
        "  pagolin [FILE]        open the reader window, with the book FILE if given\n"
        "  pagolin --info FILE   read the book FILE without a window and print its model as "
        "JSON:\n"
        "                        status (\"ok\", \"unknown-format\" or \"error\"), message,\n"
        "                        bookIsOpen, caption, docRoot, metadata, entries and toc.\n"
        "                        Exit status: 0 ok, 2 unknown format, 1 error.\n"
        "  pagolin --help        show this text\n");
}
