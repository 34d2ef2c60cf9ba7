#include "viewer/PageNavigator.h"

#include "book/Book.h"
#include "book/Pagination.h"
#include "util/Ascii.h"
#include "util/Utils.h"
#include "viewer/DocumentPresenter.h"
#include "viewer/DocumentWait.h"
#include "viewer/EventWait.h"
#include "viewer/HtmlView.h"
#include "viewer/PageBox.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QUrl>

namespace {

/// True when the URLs name the same document: escapes compared decoded, ASCII letters in any
/// case.
bool sameDocument(const QString& a, const QString& b) {
    return DocumentKey(a) == DocumentKey(b);
}

} // namespace

PageNavigator::PageNavigator(Book& book, HtmlView& view, DocumentPresenter& presenter,
                             QLineEdit& pageBox, QScrollBar& scrollBar)
    : FBook(book), FView(view), FPresenter(presenter), FPageBox(pageBox), FScrollBar(scrollBar) {}

void PageNavigator::GoToPage(int index) {
    if (index < 1 || index > FBook.FPageCount || index == FBook.FCurrPage)
        return;
    FBook.FCurrPage = index;
    const TPageInfo row = FBook.FPages[size_t(index - 1)];
    // The view reports its URL with escapes decoded; compared as URLs, a name with a blank or
    // a non-ASCII letter is the same document as the row's escaped one.
    if (QUrl(FView.LocationURL()) != QUrl(row.href))
        FView.Navigate2(row.href);
    WaitForDocument(FView, FPresenter);
    // The offset follows the current view height, which may differ from the measured one.
    FView.scrollTo(FView.viewHeight() * (row.RelPage - 1));
    showPageNumber();
    FPresenter.ApplyZoom(1.0f, FBook.BookIsOpen());
    const QSignalBlocker quiet(&FScrollBar);
    FScrollBar.setValue(FBook.FCurrPage);
}

void PageNavigator::showPageNumber() {
    FPageBox.setText(PageBoxText(FBook.FCurrPage, FBook.FPageCount, FCounting));
    FitPageBoxWidth();
}

void PageNavigator::FitPageBoxWidth() {
    const int w = QFontMetrics(FPageBox.font()).horizontalAdvance(FPageBox.text() + u'_');
    if (w > FPageBox.width() - 5)
        FPageBox.setFixedWidth(w + 20);
}

void PageNavigator::SyncPageFromTOC(const QString& url) {
    WaitForDocument(FView, FPresenter);
    QString rest = url;
    syncPageFromScroll(SplitAtChar(rest, u'#'), false);
}

void PageNavigator::syncPageFromScroll(const QString& documentUrl, bool moveScrollBar) {
    const int top = FView.scrollTop();
    const int height = FView.viewHeight();
    for (auto row = FBook.FPages.rbegin(); row != FBook.FPages.rend(); ++row) {
        if (sameDocument(row->href, documentUrl) && (row->RelPage - 1) * height <= top) {
            FBook.FCurrPage = row->Page;
            showPageNumber();
            if (moveScrollBar) {
                const QSignalBlocker quiet(&FScrollBar);
                FScrollBar.setValue(FBook.FCurrPage);
            }
            return;
        }
    }
}

void PageNavigator::tvTOCChanging(bool nowNode, const THRef* now, const THRef* before) {
    if (!FView.HasDocument() || !nowNode) {
        FView.Navigate2(QStringLiteral("epub:blank"));
        QPointer<HtmlView> alive(&FView);
        ProcessEventsUntil([&] { return !alive || FView.ReadyState() >= 2; });
    }
    if (!now)
        return;
    if (!before || !Ascii::equalsIgnoreCase(before->filename, now->filename)) {
        const QString url = QStringLiteral("epub://local/") + now->href;
        FView.Navigate2(url);
        SyncPageFromTOC(url);
    }
}
