#include "viewer/NavigationPolicy.h"

namespace {

// Only addresses the user's own programs handle safely leave the reader; file: and the like would
// let a book open local files or programs.
bool isWebAddress(const QUrl& url) {
    static const QStringList schemes = {u"http"_qs, u"https"_qs, u"ftp"_qs, u"mailto"_qs};
    return schemes.contains(url.scheme());
}

} // namespace

NavigationDecision decideNavigation(const QUrl& url, QWebEnginePage::NavigationType type, bool ours,
                                    const QStringList& bookSchemes) {
    if (ours || bookSchemes.contains(url.scheme()))
        return NavigationDecision::Accept;
    if (type == QWebEnginePage::NavigationTypeLinkClicked && isWebAddress(url))
        return NavigationDecision::OpenExternally;
    return NavigationDecision::Refuse;
}
