#include "viewer/TextSearch.h"

#include "book/Book.h"
#include "book/DocumentText.h"
#include "util/Ascii.h"
#include "util/Error.h"
#include "util/Utils.h"
#include "viewer/DocumentPresenter.h"
#include "viewer/DocumentWait.h"
#include "viewer/HtmlView.h"
#include "viewer/LayoutScripts.h"
#include "viewer/TocEntry.h"

#include <QBuffer>
#include <QSet>
#include <QTreeWidget>

TextSearch::TextSearch(Book& book, HtmlView& view, DocumentPresenter& presenter)
    : FBook(book), FView(view), FPresenter(presenter) {}

bool TextSearch::FindNext(QTreeWidget& tree, const SelectNode& select) {
    if (!FBook.BookIsOpen() || tree.topLevelItemCount() == 0)
        return false;
    QTreeWidgetItem* start = tree.currentItem();
    if (!start)
        return false;
    // What the user typed is searched; a selection only says where to go on from. With nothing
    // typed, the selected text is looked for again.
    QString text = FBook.FFindString;
    if (text.isEmpty() && FView.HasDocument())
        text = FView.selectionText();
    if (text.isEmpty())
        return false;

    const quint64 generation = FBook.FGeneration;
    QSet<QString> searched; // documents already searched to their end in this run
    bool first = true;
    for (QTreeWidgetItem* node = start; node; node = tree.itemBelow(node)) {
        const THRef* entry = TocEntryOf(node);
        const QString file = entry ? Ascii::lower(entry->filename) : QString();
        if (!first && (!entry || searched.contains(file)))
            continue;
        if (!first && !mayHold(*entry, text)) {
            // Read from the archive, this document cannot hold the text: no need to show it.
            searched.insert(file);
            continue;
        }
        select(node);
        WaitForDocument(FView, FPresenter);
        if (FBook.FGeneration != generation)
            return false;
        if (searchShownDocument(text, first))
            return true;
        if (entry)
            searched.insert(file);
        first = false;
    }
    select(start);
    return false;
}

bool TextSearch::mayHold(const THRef& entry, const QString& text) const {
    if (!FBook.FEpub)
        return true;
    QByteArray data;
    QBuffer stream(&data);
    stream.open(QIODevice::WriteOnly);
    try {
        FBook.FEpub->extractToStream(entry.filename, stream);
    } catch (const EError&) {
        return true;
    }
    return data.isEmpty() || DocumentMayContain(data, text);
}

bool TextSearch::searchShownDocument(const QString& text, bool fromSelection) {
    if (!FView.HasDocument())
        return false;
    if (!fromSelection)
        FView.clearSelection();
    return FView
        .evaluate(LayoutScripts::call(QStringLiteral("findAfterSelection"), FPresenter.geometry(),
                                      {LayoutScripts::quoted(text)}))
        .toBool();
}
