#pragma once

#include <QStringList>
#include <QUrl>
#include <QWebEnginePage>

/// What becomes of a navigation that the web view is asked to make.
enum class NavigationDecision {
    Accept,         ///< the view loads the URL
    Refuse,         ///< nothing happens
    OpenExternally, ///< the view stays; the URL goes to the user's web browser or mail program
};

/// Decides a navigation of the book view. `ours` is true for a navigation the program itself
/// started. The program's own navigations are always made. Any other navigation is made only
/// within the book (a URL of one of `bookSchemes`); a link clicked to a web or mail address is
/// handed to the user's programs, and every other way out of the book (other schemes, redirects,
/// form submissions, history) is refused, so a book can never replace itself or reach local files.
NavigationDecision decideNavigation(const QUrl& url, QWebEnginePage::NavigationType type, bool ours,
                                    const QStringList& bookSchemes);
