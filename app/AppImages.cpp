#include "app/AppImages.h"

// The drawings live in a static library, whose resources are not registered on their own.
// Q_INIT_RESOURCE must be used outside any namespace.
static bool registerDrawings() {
    Q_INIT_RESOURCE(icons);
    return true;
}

namespace {

struct ImageSource {
    const char* themeName; // freedesktop icon name
    const char* ownFile;   // our drawing in the resources
};

constexpr ImageSource Images[ActionImageCount] = {
    {"document-open", "open-tray.svg"},
    {"document-save", "diskette.svg"},
    {"document-print", "printer.svg"},
    {"go-next", "arrow-right.svg"},
    {"go-previous", "arrow-left.svg"},
    {"view-refresh", "circular-arrow.svg"},
    {"go-home", "house.svg"},
    {"zoom-in", "zoom-plus.svg"},
    {"zoom-out", "zoom-minus.svg"},
    {"zoom-fit-width", "page-width.svg"},
    {"bookmark-new", "page-bookmark.svg"},
    {"list-add", "plus.svg"},
    {"list-remove", "minus.svg"},
    {"mail-message-new", "envelope.svg"},
};

QIcon ownDrawing(const char* file) {
    static const bool registered = registerDrawings();
    Q_UNUSED(registered);
    return QIcon(QStringLiteral(":/icons/") + QString::fromLatin1(file));
}

} // namespace

QIcon actionImage(int index) {
    if (index < 0 || index >= ActionImageCount)
        return {};
    const ImageSource& source = Images[index];
    return QIcon::fromTheme(QString::fromLatin1(source.themeName), ownDrawing(source.ownFile));
}

QIcon applicationIcon() {
    return QIcon::fromTheme(QStringLiteral("pagolin"), ownDrawing("pagolin.svg"));
}
