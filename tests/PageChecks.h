#pragma once

#include "tests/ViewScript.h"
#include "tests/Waits.h"
#include "viewer/HtmlView.h"
#include "viewer/PageLayout.h"
#include "viewer/PagePicture.h"

#include <QImage>
#include <QStringList>

/// Everything the reader shows of the document (each line of text, each picture, table, drawing
/// and preformatted block) that does not lie inside the text area of one page, or of one view
/// for a document written vertically: cut by a page edge, standing in a margin or spilling into
/// the next page. Empty when all is well.
inline QStringList outsideTheirPage(HtmlView& view, const PageGeometry& g) {
    const QString script = QStringLiteral(R"js(
(function (g) {
  const problems = [];
  const span = g.pages * g.pageWidth - 2 * g.side;
  function zoomAt(node) {
    let zoom = 1;
    for (let e = node.nodeType === 1 ? node : node.parentElement; e; e = e.parentElement)
      zoom *= parseFloat(getComputedStyle(e).zoom) || 1;
    return zoom;
  }
  const vertical = document.documentElement.hasAttribute('data-pagolin-vertical');
  // A vertical document's pages are measured from its root's box, which the view shows from
  // its left edge.
  const across = vertical ? -document.documentElement.getBoundingClientRect().left : scrollX;
  if (Math.abs(across) > 0.5 && vertical) problems.push('the view stands ' + across + ' across');
  function check(rect, zoom, what) {
    if (rect.width < 1 || rect.height < 1) return;
    const left = rect.left * zoom + across, right = rect.right * zoom + across;
    const top = rect.top * zoom + scrollY, bottom = rect.bottom * zoom + scrollY;
    const outside = vertical ? function () {
      const start = Math.floor(top / g.pageHeight) * g.pageHeight + g.top;
      return top < start - 1 || bottom > start + g.pageHeight - 2 * g.top + 1 ||
             left < g.side - 1 || right > g.side + span + 1;
    } : function () {
      const start = Math.floor(left / g.pageWidth) * g.pageWidth + g.side;
      return left < start - 1 || right > start + g.column + 1 || top < g.top - 1 ||
             bottom > g.pageHeight - g.top + 1;
    };
    if (outside())
      problems.push(what + ' at ' + [left, right, top, bottom].map(Math.round).join(','));
  }
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  const range = document.createRange();
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (!/\S/.test(node.data)) continue;
    range.selectNodeContents(node);
    for (const rect of range.getClientRects())
      check(rect, zoomAt(node), JSON.stringify(node.data.trim().slice(0, 20)));
  }
  for (const e of document.body.querySelectorAll('img, table, svg, pre'))
    for (const rect of e.getClientRects()) check(rect, zoomAt(e), e.localName);
  return problems.slice(0, 5);
})(%1)
)js")
                               .arg(g.toScript());
    return evaluate(view, script).toStringList();
}

/// The picture of what `view` shows, taken once its page is painted (as --render takes it); a
/// null picture when it is not painted in time.
inline QImage paintedPicture(HtmlView& view) {
    PagePicture taking(view, 30000);
    QImage picture;
    bool done = false;
    QObject::connect(&taking, &PagePicture::taken, [&](const QImage& taken) {
        picture = taken;
        done = true;
    });
    QObject::connect(&taking, &PagePicture::failed, [&done] { done = true; });
    taking.take();
    waitUntil([&done] { return done; }, 40000);
    return picture;
}
