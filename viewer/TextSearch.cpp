#include "viewer/TextSearch.h"

#include "viewer/BookViewer.h"

#include <algorithm>
#include <climits>

TextSearch::TextSearch(BookViewer& viewer, BookSearch& search, QObject* parent)
    : QObject(parent), m_viewer(viewer), m_search(search) {
    // A request waits for the documents between the reader and the hit it goes to.
    connect(&m_search, &BookSearch::progressed, this, &TextSearch::answer);
    connect(&m_search, &BookSearch::finished, this, &TextSearch::answer);
}

void TextSearch::reset() {
    m_request.reset();
    m_current.reset();
}

bool TextSearch::searchFor(const QString& text, SearchOptions options) {
    m_options = options;
    m_search.prepare();
    const TextQuery& query = m_search.query();
    if (query.text() == text && query.options() == options && !query.isEmpty())
        return false;
    // The document read comes first: its hits are the ones wanted first.
    int document = 0;
    int from = 0;
    int to = 0;
    shownPlaces(document, from, to);
    m_search.start(TextQuery(text, options), std::max(0, document));
    return true;
}

void TextSearch::list(const QString& text, SearchOptions options) {
    if (!TextQuery(text, options).isEmpty())
        searchFor(text, options);
}

void TextSearch::find(const QString& text, SearchOptions options) {
    if (TextQuery(text, options).isEmpty())
        return;
    searchFor(text, options);
    m_current.reset();
    Request request{{0, 0}, true, true, text};
    int document = 0;
    int from = 0;
    int to = 0;
    if (shownPlaces(document, from, to))
        request.from = {document, from};
    m_request = request;
    answer();
}

void TextSearch::findNext(const QString& text, SearchOptions options, int direction) {
    if (TextQuery(text, options).isEmpty())
        return;
    const bool changed = searchFor(text, options);
    Request request;
    request.forward = direction >= 0;
    request.text = text;
    int document = 0;
    int from = 0;
    int to = 0;
    const bool shown = shownPlaces(document, from, to);
    if (m_current && shown && m_current->document == document && m_current->place >= from &&
        m_current->place < to) {
        // Next to the hit shown; a new text may match right where the old one did.
        request.from = *m_current;
        request.inclusive = request.forward && changed;
    } else if (shown) {
        // The reader went elsewhere: from the pages shown.
        request.from = {document, request.forward ? from : to};
        request.inclusive = request.forward;
    } else {
        request.from = {request.forward ? 0 : int(m_search.documents().size()), 0};
        request.inclusive = request.forward;
    }
    m_request = request;
    answer();
}

void TextSearch::answer() {
    if (!m_request)
        return;
    if (m_search.query().text() != m_request->text || !m_search.isOfOpenBook()) {
        m_request.reset(); // the search it waited for was replaced
        return;
    }
    const BookSearch::Next next =
        m_search.next(m_request->from, m_request->inclusive, m_request->forward);
    if (!next.known)
        return;
    const Request request = *m_request;
    m_request.reset();
    if (next.hit < 0) {
        // The text found before is not what was looked for now.
        m_current.reset();
        m_viewer.clearSelection();
        emit message(notFoundText(request.text));
        return;
    }
    showHit(next.hit);
    if (!next.wrapped)
        emit message(QString());
    else
        emit message(request.forward ? wrappedForwardText() : wrappedBackText());
}

void TextSearch::showHit(int index) {
    const std::vector<BookHit>& hits = m_search.hits();
    if (index < 0 || index >= int(hits.size()))
        return;
    const BookHit& hit = hits[size_t(index)];
    m_current = hit.start();
    m_viewer.showText(m_search.documents()[size_t(hit.document)].url, hit.place, hit.endPlace);
    // Showing it waited for the view, meanwhile hits of other documents may have come before it.
    emit hitShown(currentHit());
}

int TextSearch::currentHit() const {
    if (!m_current)
        return -1;
    const std::vector<BookHit>& hits = m_search.hits();
    const auto at =
        std::lower_bound(hits.begin(), hits.end(), *m_current,
                         [](const BookHit& hit, BookPlace place) { return hit.start() < place; });
    return at != hits.end() && at->start() == *m_current ? int(at - hits.begin()) : -1;
}

bool TextSearch::shownPlaces(int& document, int& from, int& to) const {
    QString url;
    if (!m_viewer.shownText(url, from, to))
        return false;
    document = m_search.documentOf(url);
    return document >= 0;
}
