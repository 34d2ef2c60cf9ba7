/*
 * Turns an argument list into a CommandLine. The first argument picks the mode or names the book
 * for the window, and the rest are read by the parser for that mode. The book modes share
 * parseBookMode, which accepts each option only in the modes that use it and collects the other
 * arguments as files before checking their number. Options of --render go through readRenderOption
 * and readTextOption, which store what they read and return a complaint, empty when the value is
 * accepted. Any failure yields Mode::Invalid with the complaint in error, and every value parsed
 * so far is discarded.
 */
#include "app/CommandLine.h"

#include <QRegularExpression>

namespace {

// Every field but mode and error keeps its default.
CommandLine invalid(const QString& why) {
    CommandLine cl;
    cl.mode = CommandLine::Mode::Invalid;
    cl.error = why;
    return cl;
}

/// Reads "WxH" with both numbers above zero.
bool parseSize(const QString& text, QSize& size) {
    // Each side takes 1 to 5 digits and a lowercase x between them. "800x600" is read, "800X600"
    // and "-1x5" do not match, and "0x600" matches but is rejected below.
    static const QRegularExpression form(QStringLiteral("^(\\d{1,5})x(\\d{1,5})$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return false;
    size = QSize(m.captured(1).toInt(), m.captured(2).toInt());
    return size.width() > 0 && size.height() > 0;
}

// These options exist only for --render. In any other mode they fall through to the unknown-option
// branch of parseBookMode.
bool isRenderOption(const QString& arg) {
    return arg == QStringLiteral("--page") || arg == QStringLiteral("--out") ||
           arg == QStringLiteral("--double") || arg == QStringLiteral("--single") ||
           arg == QStringLiteral("--theme") || arg == QStringLiteral("--font") ||
           arg == QStringLiteral("--line-spacing") || arg == QStringLiteral("--margins") ||
           arg == QStringLiteral("--justify") || arg == QStringLiteral("--hyphenate") ||
           arg == QStringLiteral("--zoom");
}

/// Reads the value of a text setting of --render; the complaint when it is not one.
QString readTextOption(CommandLine& cl, const QString& arg, const QString& value) {
    TextSettings& t = cl.text;
    if (arg == QStringLiteral("--font")) {
        // Any text is taken as the font, even an empty one after trimming, so --font never gives a
        // complaint.
        t.font = value.trimmed();
        return {};
    }
    if (arg == QStringLiteral("--line-spacing")) {
        // The value is accepted when it reads as a positive spacing or is exactly "book". Anything
        // else is rejected, whatever lineSpacingFromText stored.
        t.lineSpacing = TextSettings::lineSpacingFromText(value);
        return t.lineSpacing > 0 || value == QStringLiteral("book")
                   ? QString()
                   : QStringLiteral("--line-spacing takes book, 1.2, 1.5 or 1.8");
    }
    if (arg == QStringLiteral("--margins")) {
        t.margins = TextSettings::marginsFromName(value);
        // The value is accepted only if the name of what was read equals the text given. A name
        // the conversion does not know therefore fails, even though it maps to some setting.
        return TextSettings::marginsName(t.margins) == value
                   ? QString()
                   : QStringLiteral("--margins takes narrow, normal or wide");
    }
    if (arg == QStringLiteral("--justify")) {
        t.justification = TextSettings::justificationFromName(value);
        return TextSettings::justificationName(t.justification) == value
                   ? QString()
                   : QStringLiteral("--justify takes book, on or off");
    }
    // Only --zoom reaches this point, since the other text options return above. "150" gives 1.5.
    // "5" and "abc" store 0.05 and 0 but are rejected, so the stored value is dropped with the
    // whole CommandLine.
    bool ok = false;
    const int percent = value.toInt(&ok);
    cl.zoom = float(percent) / 100.0f;
    return ok && percent >= 10 && percent <= 500
               ? QString()
               : QStringLiteral("--zoom takes a size in per cent from 10 to 500");
}

/// Reads the option of --render at `i` (and its value, moving `i` past it); the complaint when
/// it cannot be read.
QString readRenderOption(CommandLine& cl, const QStringList& args, qsizetype& i) {
    const QString& arg = args.at(i);
    // mid(2) strips the leading dashes, giving "double" or "single". When both flags are given,
    // the last one wins.
    if (arg == QStringLiteral("--double") || arg == QStringLiteral("--single")) {
        cl.pageDisplay = arg.mid(2);
        return {};
    }
    if (arg == QStringLiteral("--hyphenate")) {
        cl.text.hyphenation = true;
        return {};
    }
    // Every option past the two flags above takes the next argument as its value.
    if (i + 1 >= args.size())
        return QStringLiteral("%1 takes a value").arg(arg);
    // Advancing i consumes the value, so parseBookMode's loop skips it. The value may itself start
    // with dashes; in "--out --page", "--page" becomes the output file.
    const QString value = args.at(++i);
    if (arg == QStringLiteral("--out")) {
        cl.out = value;
        return {};
    }
    if (arg == QStringLiteral("--theme")) {
        static const QStringList themes = {QStringLiteral("book"), QStringLiteral("light"),
                                           QStringLiteral("sepia"), QStringLiteral("dark")};
        // The theme is stored before the check, but a rejected one is discarded with the rest of
        // the CommandLine.
        cl.theme = value;
        return themes.contains(value) ? QString()
                                      : QStringLiteral("--theme takes book, light, sepia or dark");
    }
    // Only the text options and --page reach this line.
    if (arg != QStringLiteral("--page"))
        return readTextOption(cl, arg, value);
    bool ok = false;
    // The page must be a whole number of at least 1. "0", "-2" and "x" are rejected.
    cl.page = value.toInt(&ok);
    return ok && cl.page > 0 ? QString() : QStringLiteral("--page takes a page number from 1");
}

/// The options and the one book file of a mode that runs without a window.
CommandLine parseBookMode(CommandLine::Mode mode, const QString& name, const QStringList& rest) {
    CommandLine cl;
    cl.mode = mode;
    QStringList files;
    for (qsizetype i = 0; i < rest.size(); ++i) {
        const QString& arg = rest.at(i);
        // --size is taken in every book mode but --info, where it counts as an unknown option.
        if (arg == QStringLiteral("--size") && mode != CommandLine::Mode::Info) {
            // Both a missing value and a bad one give the same complaint. On success, i moves past
            // the value.
            if (i + 1 >= rest.size() || !parseSize(rest.at(i + 1), cl.viewSize))
                return invalid(QStringLiteral("--size takes WIDTHxHEIGHT, for example 800x600"));
            ++i;
        } else if (arg == QStringLiteral("--no-cache") && mode == CommandLine::Mode::Paginate) {
            cl.useCache = false;
        } else if (arg == QStringLiteral("--sequential") && mode == CommandLine::Mode::Paginate) {
            cl.sequential = true;
        } else if (arg == QStringLiteral("--match-case") && mode == CommandLine::Mode::Find) {
            cl.matchCase = true;
        } else if (arg == QStringLiteral("--whole-words") && mode == CommandLine::Mode::Find) {
            cl.wholeWords = true;
        } else if (mode == CommandLine::Mode::Render && isRenderOption(arg)) {
            if (const QString why = readRenderOption(cl, rest, i); !why.isEmpty())
                return invalid(why);
        } else if (arg.startsWith(QStringLiteral("--"))) {
            return invalid(QStringLiteral("unknown option %1 for %2").arg(arg, name));
        } else {
            files << arg;
        }
    }
    // For --find, the first non-option argument is the text to find. "--find --match-case hello
    // book.epub" gives the text "hello" and the file "book.epub".
    if (mode == CommandLine::Mode::Find) {
        if (files.size() != 2)
            return invalid(QStringLiteral("--find takes a text and one book file"));
        cl.findText = files.takeFirst();
    }
    // Exactly one book file is required; none, or several, is an error naming the mode.
    if (files.size() != 1)
        return invalid(QStringLiteral("%1 takes one book file").arg(name));
    // --render cannot default its page or output file: both --page and --out are required.
    if (mode == CommandLine::Mode::Render && (cl.page < 1 || cl.out.isEmpty()))
        return invalid(QStringLiteral("--render takes --page N and --out FILE.png"));
    cl.file = files.first();
    return cl;
}

/// `--thumbnail FILE OUT SIZE`, as a file manager runs it.
CommandLine parseThumbnail(const QStringList& rest) {
    // The three arguments are positional (book file, picture file, size), and no options are
    // taken.
    if (rest.size() != 3)
        return invalid(QStringLiteral("--thumbnail takes a book file, a picture file and a size"));
    CommandLine cl;
    cl.mode = CommandLine::Mode::Thumbnail;
    cl.file = rest.at(0);
    cl.out = rest.at(1);
    bool ok = false;
    // The size must be a whole number from 1 to MaxThumbnailSize. "0" and "abc" are both rejected.
    cl.thumbnailSize = rest.at(2).toInt(&ok);
    if (!ok || cl.thumbnailSize < 1 || cl.thumbnailSize > CommandLine::MaxThumbnailSize)
        return invalid(QStringLiteral("--thumbnail takes a size from 1 to %1")
                           .arg(CommandLine::MaxThumbnailSize));
    return cl;
}

} // namespace

CommandLine CommandLine::parse(const QStringList& args) {
    CommandLine cl;
    // With no arguments, parse returns the default CommandLine with no file.
    if (args.isEmpty())
        return cl;
    const QString& first = args.first();
    const QStringList rest = args.mid(1);
    // Help is recognised only as the first argument. After --info, "--help" is an unknown option.
    if (first == QStringLiteral("--help") || first == QStringLiteral("-h")) {
        cl.mode = Mode::Help;
        return cl;
    }
    if (first == QStringLiteral("--info"))
        return parseBookMode(Mode::Info, first, rest);
    if (first == QStringLiteral("--paginate"))
        return parseBookMode(Mode::Paginate, first, rest);
    if (first == QStringLiteral("--find"))
        return parseBookMode(Mode::Find, first, rest);
    if (first == QStringLiteral("--render"))
        return parseBookMode(Mode::Render, first, rest);
    if (first == QStringLiteral("--thumbnail"))
        return parseThumbnail(rest);
    // Exactly one argument must follow, and it is taken as the file even when it starts with
    // dashes.
    if (first == QStringLiteral("--bookmarks")) {
        if (rest.size() != 1)
            return invalid(QStringLiteral("--bookmarks takes one book file"));
        cl.mode = Mode::Bookmarks;
        cl.file = rest.first();
        return cl;
    }
    // Any other dashed first argument is unknown. A first argument that is not dashed names the
    // book for the window, and every argument after it is ignored, options included.
    if (first.startsWith(QStringLiteral("--")))
        return invalid(QStringLiteral("unknown option %1").arg(first));
    // As in every desktop program, only the first argument names the book to open.
    cl.file = first;
    return cl;
}

QString CommandLine::usage() {
    // The option names and value lists in this text repeat those checked by parseBookMode,
    // readRenderOption and readTextOption, so a change to an option has to be made in both places.
    return QStringLiteral(
        "Usage:\n"
        "  pagolin [FILE]\n"
        "      Open the reader window, with the book FILE if given.\n"
        "  pagolin --bookmarks FILE\n"
        "      Print the bookmarks kept for the book FILE as a JSON array, each with caption\n"
        "      (the first words of its page), chapter, document and place (the share of the\n"
        "      document's text before it).\n"
        "  pagolin --info FILE\n"
        "      Read the book FILE without a window and print its model as JSON: status (\"ok\",\n"
        "      \"unknown-format\" or \"error\"), message (why it is not \"ok\", or what is\n"
        "      wrong with a book that opened), bookIsOpen, caption, docRoot, metadata, entries,\n"
        "      toc, readingOrder (the documents paged, in order), missing (documents of the\n"
        "      reading order the book file does not hold; they are left out), pageProgression\n"
        "      (the way the pages turn: \"ltr\", \"rtl\" or \"default\") and fixedLayout (the\n"
        "      documents laid out at a size of their own, one page each) and format (\"epub\",\n"
        "      \"mobi\", \"azw3\", \"fb2\", \"cbz\", \"cbr\", \"cb7\", \"cbt\" or \"txt\", told by "
        "the\n"
        "      file's content; empty when unknown).\n"
        "  pagolin --paginate FILE [--size WxH] [--sequential] [--no-cache]\n"
        "      Open the book FILE as the window does, with a viewer area of W x H pixels\n"
        "      (default 800x600), page it without showing a window and print the page table as\n"
        "      JSON: status, message, viewHeight, pageSize (width and height of a page's text),\n"
        "      pageCount, pages (page, relPage, pageDocStart: the page's offset along its\n"
        "      document, href), elapsedMs (open; firstPage: from the start of the program until "
        "page 1 is\n"
        "      shown; paginate: from the end of the open until the table is complete; table: from\n"
        "      the start of the program until the table is complete) and cached\n"
        "      (true when the table was remembered from an earlier run with the same book, view\n"
        "      size and zoom), viewMismatches (how many of the documents the view showed, here\n"
        "      the document of page 1, had another number of pages in the view than in the\n"
        "      table; a fault of the count) and viewMismatchDocuments (their hrefs). Page 1 is\n"
        "      shown once its document is measured; the rest of the book is measured many\n"
        "      documents at a time.\n"
        "      --sequential measures the documents one after another before page 1 is shown\n"
        "      (the slower reference way).\n"
        "      --no-cache neither reads nor writes remembered page tables.\n"
        "  pagolin --find TEXT FILE [--size WxH] [--match-case] [--whole-words]\n"
        "      Open the book FILE as --paginate does, count its pages and find every\n"
        "      occurrence of TEXT, as the Search tab lists them: in reading order, ignoring\n"
        "      letter case and accents unless --match-case, also inside words unless\n"
        "      --whole-words. Prints JSON: status, message, text and hits, each hit with\n"
        "      document (its href), entry (the index in the entry list of the table-of-contents\n"
        "      entry it comes under, or null), caption (that entry's text, else the document's\n"
        "      title), page (null for a document outside the reading order), found (the text\n"
        "      found) and context (the words around it).\n"
        "  pagolin --render FILE --page N --out OUT.png [--size WxH] [--double | --single]\n"
        "                  [--theme book|light|sepia|dark] [--font FAMILY|serif|sans-serif]\n"
        "                  [--line-spacing book|1.2|1.5|1.8] [--margins narrow|normal|wide]\n"
        "                  [--justify book|on|off] [--hyphenate] [--zoom PERCENT]\n"
        "      Open the book FILE as --paginate does, show page N exactly as the reader's view\n"
        "      shows it at that size (two pages side by side with --double, one with --single,\n"
        "      else as many as the view has room for) in the colours of the theme (the book's\n"
        "      own by default) and with the text settings given (each the book's own by\n"
        "      default), and write the view's pixels to OUT.png.\n"
        "      Prints JSON: status, message, page, pageCount and out.\n"
        "  pagolin --thumbnail FILE OUT.png SIZE\n"
        "      Write the cover of the book FILE to OUT.png, fitted into SIZE x SIZE pixels, for\n"
        "      file managers. The cover is the picture the book names as its cover (EPUB 3\n"
        "      cover-image, EPUB 2 <meta name=\"cover\">, or the first picture of the guide's\n"
        "      cover page), else page 1 as the reader shows it. Prints JSON: status, message,\n"
        "      cover (the book's picture used, empty for page 1), width, height and out. A book\n"
        "      that cannot be opened writes nothing.\n"
        "  pagolin --help\n"
        "      Show this text.\n"
        "The modes that print JSON exit with 0 when the book opened, 2 for an unknown format and\n"
        "1 for an error. Diagnostics of the web engine are not shown unless the environment\n"
        "variable PAGOLIN_DEBUG is 1.\n");
}
