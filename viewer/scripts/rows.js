// Rows of pictures across a page (a strip of drawings, a scroll of scenes side by side) that
// are wider than the page's text column.
//
// Beside each other they would stand out of their column into the margin and the next page,
// and the view would cut them off. Instead, the block that holds such a row lets its pictures
// wrap: a row that does not wrap (white-space, a row of flexible boxes) wraps, and a block wider
// than the column becomes as wide as the column. The pictures then follow each other down the
// page and on to the next pages, every one whole. What is still too wide after that (a grid of
// fixed tracks) is scaled down to the column.
//
// The functions take the page geometry `g` that layout.js describes.
(function () {
  'use strict';

  // Marks a block whose row of pictures wraps, with what it was made to do: "nowrap" (its
  // lines wrap), "flex" (its boxes wrap); and a block that is scaled down to the column.
  const ROW = 'data-pagolin-row';
  const SCALED = 'data-pagolin-row-scaled';

  // Rules for the marked blocks, for the screen only.
  function rules() {
    return [
      '@media screen {',
      'html[data-pagolin-paged] [' + ROW + '] { max-width: 100% !important; }',
      'html[data-pagolin-paged] [' + ROW + '~="nowrap"] { white-space: normal !important; }',
      'html[data-pagolin-paged] [' + ROW + '~="flex"] { flex-wrap: wrap !important; }',
      '}',
    ].join('\n');
  }

  // Whether a box of `element` is wider than a column.
  function wider(element, g, zoomAt) {
    const zoom = zoomAt(element);
    const rects = element.getClientRects();
    for (let i = 0; i < rects.length; ++i)
      if (rects[i].width * zoom > g.column + 1) return true;
    return false;
  }

  // Whether `picture` stands out of the text column of the page it starts on.
  function standsOut(picture, g, zoomAt) {
    const win = picture.ownerDocument.defaultView;
    const zoom = zoomAt(picture);
    const rects = picture.getClientRects();
    for (let i = 0; i < rects.length; ++i) {
      const left = rects[i].left * zoom + win.scrollX;
      const start = Math.floor(left / g.pageWidth) * g.pageWidth + g.side;
      if (rects[i].right * zoom + win.scrollX > start + g.column + 1) return true;
    }
    return false;
  }

  // The blocks around the pictures that stand out of their column and that keep them there:
  // a block that does not wrap its row, or one wider than the column. Each once.
  function rowsOfPictures(doc, g, zoomAt) {
    const rows = [];
    const seen = new Set();
    for (const picture of doc.body.querySelectorAll('img, svg, video, canvas')) {
      const parent = picture.parentElement;
      if (!parent || parent.closest('svg') || !standsOut(picture, g, zoomAt)) continue;
      for (let e = parent; e && e !== doc.body && !seen.has(e); e = e.parentElement) {
        seen.add(e);
        if (kindsOf(e) || wider(e, g, zoomAt)) rows.push(e);
      }
    }
    return rows;
  }

  // What keeps the pictures of `block` side by side.
  function kindsOf(block) {
    const style = block.ownerDocument.defaultView.getComputedStyle(block);
    const kinds = [];
    if (style.whiteSpace === 'nowrap') kinds.push('nowrap');
    if (/flex/.test(style.display) && !/column/.test(style.flexDirection)) kinds.push('flex');
    return kinds.join(' ');
  }

  function unmark(doc) {
    for (const element of Array.from(doc.querySelectorAll('[' + ROW + ']')))
      element.removeAttribute(ROW);
    for (const element of Array.from(doc.querySelectorAll('[' + SCALED + ']'))) {
      element.style.removeProperty('zoom');
      element.removeAttribute(SCALED);
    }
  }

  // Lets the rows of pictures of `doc` that stand out of their column wrap; returns the
  // number of blocks changed.
  function unfold(doc, g, zoomAt) {
    unmark(doc);
    const rows = rowsOfPictures(doc, g, zoomAt);
    for (const block of rows) block.setAttribute(ROW, kindsOf(block));
    for (const block of rows) {
      if (!wider(block, g, zoomAt)) continue;
      const width = block.getBoundingClientRect().width * zoomAt(block);
      block.setAttribute(SCALED, '');
      block.style.setProperty('zoom', String(Math.max(0.1, g.column / width)));
    }
    return rows.length;
  }

  window.pagolinRows = { rules: rules, unfold: unfold };
})();
