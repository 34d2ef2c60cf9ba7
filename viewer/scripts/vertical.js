// Pages of a document written vertically (lines running top to bottom, following each other
// from right to left or from left to right).
//
// Such a document flows in columns too, but the columns of a vertical flow follow each other
// downwards: the root keeps the text's writing mode, its block size (its width) is the text area
// of the view and its inline size (its height) the height of a page's text, so every column is
// one view and the columns stand one view height apart. The engine breaks between lines, so a
// page never cuts a line, and turning a page scrolls the document down by one view height.
//
// With two pages side by side, one column spans both pages: the half where the lines begin
// (the right for right-to-left lines) is the first page, the other half the next one. The two
// are only ever shown together, so the line that stands across the middle is cut by nothing.
//
// The functions take the page geometry `g` that layout.js describes.
(function () {
  'use strict';

  // The writing mode of a document laid out vertically, on its root: "vertical-rl" or
  // "vertical-lr". Absent for every other document.
  const MODE = 'data-pagolin-vertical';
  // What the layout keeps inside a page as a picture, and the mark of one it made narrower.
  const PICTURES = 'img, svg, video, canvas, object, embed, iframe';
  const NARROWED = 'data-pagolin-narrowed';

  function modeOf(doc) {
    const root = doc && doc.documentElement;
    return root ? root.getAttribute(MODE) || '' : '';
  }

  function isVertical(doc) {
    return modeOf(doc) !== '';
  }

  // Marks `doc` vertical when its text is laid out so by its own style sheets: the mode of the
  // body (which inherits the root's unless it has its own). Returns the mode, or ''.
  function detect(doc, win) {
    const root = doc.documentElement;
    if (root.hasAttribute(MODE)) root.removeAttribute(MODE);
    const element = doc.body || root;
    const mode = String(win.getComputedStyle(element).writingMode || '');
    if (mode !== 'vertical-rl' && mode !== 'vertical-lr') return '';
    root.setAttribute(MODE, mode);
    return mode;
  }

  // The width of the text of one view: a page's column, or both pages' columns and the gap
  // between them.
  function span(g) {
    return g.pages * g.pageWidth - 2 * g.side;
  }

  function textHeight(g) {
    return g.pageHeight - 2 * g.top;
  }

  // Rules that turn the column layout of layout.js (whose selectors they outweigh) into the
  // vertical one, for the screen only.
  function rules(g, mode, zoom) {
    const root = 'html[data-pagolin-paged][' + MODE + ']';
    const important = function (declarations) {
      return declarations.map(function (d) { return d + ' !important;'; }).join(' ');
    };
    const height = textHeight(g);
    return [
      '@media screen {',
      root + ' { ' + important([
        'writing-mode: ' + mode, 'width: ' + span(g) + 'px', 'height: ' + height + 'px',
        'column-width: ' + height + 'px', 'column-gap: ' + (2 * g.top) + 'px']) + ' }',
      root + ' > body { ' + important(['width: auto', 'min-width: 0', 'max-width: none']) + ' }',
      // A percentage of the block size means nothing in a flow that grows along it: pictures
      // get the text area in pixels.
      PICTURES.split(', ').map(function (s) { return root + ' ' + s; }).join(', ') + ' { ' +
        important([
        'max-width: ' + Math.max(1, Math.floor(span(g) / zoom)) + 'px',
        'max-height: ' + Math.max(1, Math.floor(height / zoom)) + 'px']) + ' }',
      '}',
    ].join('\n');
  }

  // Where the root's box begins in the view, across. The engine may let the view scroll
  // sideways over overflow that no box shows (a vertical root can stand a little left of the
  // view's edge); pages are measured from the root's box, not from the view.
  function rootLeft(doc) {
    return doc.documentElement.getBoundingClientRect().left;
  }

  // The point (document pixels, across from the root's left edge) of a client rectangle
  // reported under `zoom` where its content starts: its top, on the side where lines begin.
  function startOf(win, rect, zoom, mode) {
    const x = mode === 'vertical-rl' ? rect.right * zoom - 1 : rect.left * zoom + 1;
    return { x: x - rootLeft(win.document), y: rect.top * zoom + win.scrollY };
  }

  // The page (from 0) of a point in document pixels.
  function pageOfPoint(g, mode, x, y) {
    const column = Math.max(0, Math.floor(y / g.pageHeight));
    if (g.pages < 2) return column;
    let half = Math.min(g.pages - 1, Math.max(0, Math.floor(x / g.pageWidth)));
    if (mode === 'vertical-rl') half = g.pages - 1 - half;
    return column * g.pages + half;
  }

  function pageOfRect(win, g, rect, zoom) {
    const mode = modeOf(win.document);
    const start = startOf(win, rect, zoom, mode);
    return pageOfPoint(g, mode, start.x, start.y);
  }

  // The number of pages the laid-out body fills, at least one: the page where the text of
  // each of its column pieces ends.
  function countPages(doc, win, g, zoom) {
    const mode = modeOf(doc);
    let last = 0;
    const fragments = doc.body ? doc.body.getClientRects() : [];
    const left = rootLeft(doc);
    for (let i = 0; i < fragments.length; ++i) {
      const r = fragments[i];
      const x = (mode === 'vertical-rl' ? r.left * zoom + 1 : r.right * zoom - 1) - left;
      last = Math.max(last, pageOfPoint(g, mode, x, r.top * zoom + 1 + win.scrollY));
    }
    return last + 1;
  }

  // The style of the mark that makes the document scrollable down to the view of its last
  // page.
  function endMarkStyle(g, count) {
    const views = Math.max(1, Math.ceil(count / g.pages));
    return 'position: absolute; left: 0; top: ' + (views * g.pageHeight - 1) + 'px; ' +
           'width: 1px; height: 1px; margin: 0; padding: 0; border: 0; visibility: hidden; ' +
           'pointer-events: none';
  }

  // Shows the view that holds page `index`; returns the first page it shows.
  function showPage(win, g, index) {
    const view = Math.floor(Math.max(0, index) / g.pages);
    const y = view * g.pageHeight;
    win.scrollTo(win.scrollX, y);
    // The root's box fills the view across.
    const left = rootLeft(win.document);
    if (Math.abs(left) >= 0.5) win.scrollTo(win.scrollX + left, y);
    return Math.round(win.scrollY / g.pageHeight) * g.pages;
  }

  // The room that the margins, borders and padding across of `element` and of the blocks
  // around it up to the body take from a view's text, in pixels; `sides` remembers it for
  // each block.
  function sidesAround(element, win, sides) {
    if (!element || element === element.ownerDocument.documentElement) return 0;
    let total = sides.get(element);
    if (total === undefined) {
      const s = win.getComputedStyle(element);
      const own = ['marginLeft', 'marginRight', 'borderLeftWidth', 'borderRightWidth',
                   'paddingLeft', 'paddingRight'].reduce(function (sum, name) {
        return sum + (parseFloat(s[name]) || 0);
      }, 0);
      total = own + sidesAround(element.parentElement, win, sides);
      sides.set(element, total);
    }
    return total;
  }

  // A picture may be as wide as the text of a view less what the blocks around it take: a
  // share of the flow's width would mean nothing in a flow that grows across, and a picture
  // that does not fit beside a margin would leave the page before it empty.
  function narrowPictures(doc, g, zoom) {
    const win = doc.defaultView;
    const sides = new Map();
    const widest = Math.floor(span(g) / zoom);
    for (const element of doc.body.querySelectorAll(PICTURES)) {
      if (element.hasAttribute(NARROWED)) {
        element.style.removeProperty('max-width');
        element.removeAttribute(NARROWED);
      }
      const room = Math.floor(widest - sidesAround(element.parentElement, win, sides) -
                              (parseFloat(win.getComputedStyle(element).marginLeft) || 0) -
                              (parseFloat(win.getComputedStyle(element).marginRight) || 0));
      if (room < widest) {
        element.setAttribute(NARROWED, '');
        element.style.setProperty('max-width', Math.max(1, room) + 'px', 'important');
      }
    }
  }

  // Scales down what does not fit in one view once the text has wrapped: a piece of it wider
  // than the text of a view or taller than a page's text.
  function fitLargeContent(doc, g, zoomAt) {
    narrowPictures(doc, g, g.zoom > 0 ? g.zoom : 1);
    const height = textHeight(g);
    for (const element of doc.body.querySelectorAll('table, pre, svg, math, figure')) {
      if (element.hasAttribute('data-pagolin-fitted')) {
        element.style.removeProperty('zoom');
        element.removeAttribute('data-pagolin-fitted');
      }
      const zoom = zoomAt(element);
      let scale = 1;
      for (const r of element.getClientRects())
        scale = Math.min(scale, span(g) / Math.max(1, r.width * zoom),
                         height / Math.max(1, r.height * zoom));
      if (scale < 0.999) {
        element.setAttribute('data-pagolin-fitted', '');
        element.style.setProperty('zoom', String(Math.max(0.1, scale)));
      }
    }
  }

  window.pagolinVertical = {
    isVertical: isVertical,
    detect: detect,
    rules: rules,
    pageOfRect: pageOfRect,
    countPages: countPages,
    endMarkStyle: endMarkStyle,
    showPage: showPage,
    fitLargeContent: fitLargeContent,
  };
})();
