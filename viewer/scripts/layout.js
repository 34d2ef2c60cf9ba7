// Lays out a document of the book in pages and tells where things are on them.
//
// A page is one column of the document: the root element flows in columns exactly one page high
// and one text column wide, side by side, one page width apart. The engine then breaks between
// lines, so a page never cuts a line; turning a page scrolls the document sideways by one page
// width. Two pages side by side are two columns in one view.
//
// Every function takes the document and its window, so that the view's own document and a
// document in a measuring frame are treated alike, and the page geometry `g` the reader
// computed for the view:
//   pages       pages side by side in the view (1 or 2)
//   pageWidth   width of one page, margins included, in pixels
//   pageHeight  height of one page (the view's height)
//   column      width of the text column
//   side        margin left and right of the text column
//   top         margin above and below the text
//   zoom        zoom of the document's text
(function () {
  'use strict';

  const XHTML = 'http://www.w3.org/1999/xhtml';
  const SVG = 'http://www.w3.org/2000/svg';
  const STYLE_ID = 'pagolin-page-style';
  const END_ID = 'pagolin-page-end';
  // Marks a document laid out in pages.
  const PAGED = 'data-pagolin-paged';

  function isBookDocument(doc) {
    const root = doc.documentElement;
    return !!root && root.namespaceURI === XHTML && !!doc.body &&
        !String(doc.contentType || '').startsWith('image/');
  }

  function zoomOf(g) {
    return g.zoom > 0 ? g.zoom : 1;
  }

  // The engine reports the boxes of something zoomed (the body, a table scaled to fit) in its
  // own pixels: a page pixel is the product of the zooms around it of them.
  function zoomAt(node) {
    let zoom = 1;
    let element = node && node.nodeType === 1 ? node : node && node.parentElement;
    for (; element; element = element.parentElement) {
      const z = parseFloat(element.ownerDocument.defaultView.getComputedStyle(element).zoom);
      if (z > 0) zoom *= z;
    }
    return zoom;
  }

  function textHeight(g) {
    return g.pageHeight - 2 * g.top;
  }

  // The page layout, for the screen only: printing lays the document out its own way. The root
  // flows in columns one page apart; the rules keep the content inside its column: pictures no
  // larger than a page's text area, long lines of preformatted text and long words wrapped,
  // headings kept with what follows.
  function pageRules(g) {
    const zoom = zoomOf(g);
    const height = textHeight(g);
    const maxHeight = Math.max(1, Math.floor(height / zoom));
    const root = 'html[' + PAGED + ']';
    const important = function (declarations) {
      return declarations.map(function (d) { return d + ' !important;'; }).join(' ');
    };
    return [
      '@media screen {',
      root + ' { ' + important([
        'box-sizing: content-box', 'margin: 0', 'border: 0',
        'padding: ' + g.top + 'px ' + g.side + 'px',
        'width: ' + g.column + 'px', 'height: ' + height + 'px',
        'min-width: 0', 'max-width: none', 'min-height: 0', 'max-height: none',
        'column-width: ' + g.column + 'px', 'column-gap: ' + (2 * g.side) + 'px',
        'column-count: auto', 'column-fill: auto', 'overflow: hidden']) + ' }',
      // A body stretched to the page height would be one page long whatever it holds.
      root + ' > body { ' + important([
        'overflow: visible', 'border-style: none', 'height: auto', 'min-height: 0',
        'max-height: none', 'zoom: ' + zoom]) + ' overflow-wrap: break-word; }',
      root + ' img, ' + root + ' svg, ' + root + ' video, ' + root + ' canvas, ' + root +
        ' object, ' + root + ' embed, ' + root + ' iframe { ' +
        important(['max-width: 100%', 'max-height: ' + maxHeight + 'px']) +
        ' object-fit: contain; box-sizing: border-box; break-inside: avoid; }',
      root + ' img { height: auto; }',
      root + ' pre, ' + root + ' pre * { ' +
        important(['white-space: pre-wrap', 'overflow-wrap: anywhere']) + ' }',
      root + ' td, ' + root + ' th { overflow-wrap: anywhere; }',
      root + ' :is(h1, h2, h3, h4, h5, h6) { break-after: avoid; break-inside: avoid; }',
      '}',
      '@media print { #' + END_ID + ' { display: none !important; } }',
    ].join('\n');
  }

  function installRules(doc, g) {
    let style = doc.getElementById(STYLE_ID);
    if (!style) {
      style = doc.createElementNS(XHTML, 'style');
      style.setAttribute('id', STYLE_ID);
      (doc.head || doc.documentElement).appendChild(style);
    }
    const text = pageRules(g);
    if (style.textContent !== text) style.textContent = text;
  }

  // Colours of the reading themes: page, text, links. The book's own colours ("book") are
  // left alone. Only colours change, so a theme never moves a line or a page break.
  const THEMES = {
    light: {page: '#ffffff', text: '#1a1a1a', link: '#1a4fa0', rule: '#c8c8c8'},
    sepia: {page: '#f4ecd8', text: '#4b3a26', link: '#7a4b12', rule: '#cdb892'},
    dark: {page: '#1e1e1e', text: '#d6d6d6', link: '#8ab4f8', rule: '#555555'},
  };
  const THEME_ID = 'pagolin-theme-style';

  // The theme's rules, for the screen only. The book's own backgrounds go, so that dark text
  // on a white block never stays on a dark page; pictures keep their own colours.
  function themeRules(name) {
    const t = THEMES[name];
    if (!t) return '';
    const root = 'html[' + PAGED + ']';
    return [
      '@media screen {',
      root + ' { background: ' + t.page + ' !important; color: ' + t.text + ' !important; }',
      root + ' > body, ' + root + ' > body * { background-color: transparent !important; ' +
        'color: inherit !important; border-color: ' + t.rule + ' !important; ' +
        'text-shadow: none !important; }',
      root + ' a[href], ' + root + ' a[href] * { color: ' + t.link + ' !important; }',
      root + ' svg text { fill: currentColor !important; }',
      root + ' ::selection { background-color: ' + t.link + ' !important; color: ' + t.page +
        ' !important; }',
      '}',
    ].join('\n');
  }

  function applyTheme(doc, name) {
    if (!doc.documentElement) return false;
    let style = doc.getElementById(THEME_ID);
    const text = themeRules(name);
    if (!text) {
      if (style) style.remove();
      return true;
    }
    if (!style) {
      style = doc.createElementNS(XHTML, 'style');
      style.setAttribute('id', THEME_ID);
    }
    if (style.textContent !== text) style.textContent = text;
    // Last in the document, so that the theme wins over the book's own rules of equal weight.
    const parent = doc.head || doc.documentElement;
    if (style.parentNode !== parent || style.nextSibling) parent.appendChild(style);
    return true;
  }

  // Scales down what is still wider than the column once the text has wrapped (a wide table,
  // a drawing with a fixed width), so that nothing spills into the next page.
  function fitWideContent(doc, g) {
    for (const element of doc.body.querySelectorAll('table, pre, svg, math, figure')) {
      if (element.hasAttribute('data-pagolin-fitted')) {
        element.style.removeProperty('zoom');
        element.removeAttribute('data-pagolin-fitted');
      }
      const width = element.getBoundingClientRect().width * zoomAt(element);
      if (width > g.column + 1) {
        element.setAttribute('data-pagolin-fitted', '');
        element.style.setProperty('zoom', String(Math.max(0.1, g.column / width)));
      }
    }
  }

  // Makes the document scrollable to the start of the view that shows its last page: without
  // it, the engine stops the scroll where the last column's text ends.
  function extendToWholeViews(doc, win, g, count) {
    let end = doc.getElementById(END_ID);
    if (!end) {
      end = doc.createElementNS(XHTML, 'div');
      end.setAttribute('id', END_ID);
      end.setAttribute('aria-hidden', 'true');
      doc.documentElement.appendChild(end);
    }
    const views = Math.max(1, Math.ceil(count / g.pages));
    end.setAttribute('style', 'position: absolute; top: 0; left: ' +
                     (views * g.pages * g.pageWidth - 1) + 'px; width: 1px; height: 1px; ' +
                     'margin: 0; padding: 0; border: 0; visibility: hidden; pointer-events: none');
  }

  // The number of columns the laid-out document fills, at least one.
  function countColumns(doc, win, g) {
    let last = 0;
    const body = doc.body;
    if (body) {
      const zoom = zoomAt(body);
      const fragments = body.getClientRects();
      for (let i = 0; i < fragments.length; ++i) {
        const r = fragments[i];
        last = Math.max(last, pageOfRect(win, g, r, zoom));
      }
    }
    return last + 1;
  }

  function layout(doc, win, g) {
    if (!isBookDocument(doc)) return presentOther(doc, win);
    doc.documentElement.setAttribute(PAGED, '');
    installRules(doc, g);
    fitWideContent(doc, g);
    const count = countColumns(doc, win, g);
    extendToWholeViews(doc, win, g, count);
    return count;
  }

  // A picture or drawing shown as a page of its own: one page, on white, no scroll bars, and
  // a drawing larger than the view scaled down to fit it whole.
  function presentOther(doc, win) {
    const root = doc.documentElement;
    if (root && root.style) root.style.setProperty('overflow', 'hidden');
    if (doc.body) {
      doc.body.style.setProperty('overflow', 'hidden');
      if (String(doc.contentType || '').startsWith('image/'))
        doc.body.style.setProperty('background-color', 'white');
    }
    if (root && root.namespaceURI === SVG) fitDrawing(root, win);
    return 1;
  }

  function fitDrawing(root, win) {
    root.style.removeProperty('zoom');
    const box = root.getBoundingClientRect();
    const scale = Math.min(1, win.innerWidth / Math.max(1, box.right),
                           win.innerHeight / Math.max(1, box.bottom));
    if (scale < 1) root.style.setProperty('zoom', String(scale));
  }

  function pageCount(doc, win, g) {
    if (!isBookDocument(doc)) return 1;
    return countColumns(doc, win, g);
  }

  // The first page (from 0) of the view that shows page `index`.
  function viewStart(g, index) {
    return index - (index % g.pages);
  }

  function showPage(doc, win, g, index) {
    win.scrollTo(viewStart(g, Math.max(0, index)) * g.pageWidth, 0);
    return Math.round(win.scrollX / g.pageWidth);
  }

  // The page (from 0) that a client rectangle, reported under `zoom`, lies on.
  function pageOfRect(win, g, rect, zoom) {
    return Math.max(0, Math.floor((rect.left * zoom + win.scrollX) / g.pageWidth));
  }

  function firstRect(target) {
    const rects = target.getClientRects();
    for (let i = 0; i < rects.length; ++i)
      if (rects[i].width > 0 || rects[i].height > 0) return rects[i];
    return rects.length ? rects[0] : target.getBoundingClientRect();
  }

  function pageOfElement(doc, win, g, id) {
    let element = doc.getElementById(id);
    if (!element) {
      const named = doc.getElementsByName(id);
      element = named.length ? named[0] : null;
    }
    if (!element) return -1;
    if (!element.getClientRects().length) {
      // An element without boxes of its own (an empty anchor): where it stands in the text.
      const range = doc.createRange();
      range.selectNode(element);
      return pageOfRect(win, g, range.getBoundingClientRect(), zoomAt(element.parentElement));
    }
    return pageOfRect(win, g, firstRect(element), zoomAt(element));
  }

  function pageOfSelection(doc, win, g) {
    const selection = win.getSelection();
    if (!selection || !selection.rangeCount) return -1;
    const range = selection.getRangeAt(0);
    return pageOfRect(win, g, firstRect(range), zoomAt(range.startContainer));
  }

  // A place in a document is the share of its text that comes before it (0 at the start,
  // 1 at the end), whatever the layout: it survives a new size, zoom or page display.
  function textNodes(doc) {
    return doc.createTreeWalker(doc.body, NodeFilter.SHOW_TEXT);
  }

  function textLength(doc) {
    let total = 0;
    for (let walker = textNodes(doc), node = walker.nextNode(); node; node = walker.nextNode())
      total += node.length;
    return total;
  }

  function placeOfPage(doc, win, g, index) {
    if (!isBookDocument(doc)) return 0;
    // Text nodes that show something, with the characters before each; blank ones between
    // blocks have no boxes to find.
    const nodes = [], starts = [];
    let total = 0;
    for (let walker = textNodes(doc), node = walker.nextNode(); node; node = walker.nextNode()) {
      if (/\S/.test(node.data)) {
        nodes.push(node);
        starts.push(total);
      }
      total += node.length;
    }
    if (nodes.length === 0) {
      const count = countColumns(doc, win, g);
      return count > 1 ? index / count : 0;
    }
    const left = index * g.pageWidth + g.side;
    const range = doc.createRange();
    const reaches = function (node) {
      range.selectNodeContents(node);
      const rects = range.getClientRects();
      const end = rects.length ? rects[rects.length - 1] : null;
      return !!end && end.right * zoomAt(node) + win.scrollX > left;
    };
    // Text flows from page to page: the first text that reaches the page is found by halving.
    let low = 0, high = nodes.length;
    while (low < high) {
      const middle = (low + high) >> 1;
      if (reaches(nodes[middle])) high = middle; else low = middle + 1;
    }
    if (low === nodes.length) return 1;
    const node = nodes[low];
    return (starts[low] + firstOffsetFrom(doc, win, node, zoomAt(node), left)) / total;
  }

  function firstOffsetFrom(doc, win, node, zoom, left) {
    let low = 0, high = node.length;
    const range = doc.createRange();
    while (low < high) {
      const middle = (low + high) >> 1;
      range.setStart(node, middle);
      range.setEnd(node, Math.min(node.length, middle + 1));
      const r = range.getBoundingClientRect();
      if (r.right * zoom + win.scrollX > left) high = middle; else low = middle + 1;
    }
    return low;
  }

  function pageOfPlace(doc, win, g, fraction) {
    if (!isBookDocument(doc)) return 0;
    const total = textLength(doc);
    const count = countColumns(doc, win, g);
    if (total === 0) return Math.min(count - 1, Math.floor(fraction * count));
    let target = Math.min(total - 1, Math.max(0, Math.floor(fraction * total)));
    for (let walker = textNodes(doc), node = walker.nextNode(); node; node = walker.nextNode()) {
      if (target < node.length) {
        const range = doc.createRange();
        range.setStart(node, target);
        range.setEnd(node, Math.min(node.length, target + 1));
        return Math.min(count - 1,
                        pageOfRect(win, g, range.getBoundingClientRect(), zoomAt(node)));
      }
      target -= node.length;
    }
    return count - 1;
  }

  // The first `words` words of the text from the place `fraction` on, for a bookmark's caption.
  function wordsAtPlace(doc, win, g, fraction, words) {
    if (!isBookDocument(doc)) return '';
    // The small step keeps a place that is the start of a word from landing one character early
    // through rounding.
    let skip = Math.floor(Math.max(0, Math.min(1, fraction)) * textLength(doc) + 1e-6);
    let text = '';
    let partial = false;
    for (let walker = textNodes(doc), node = walker.nextNode(); node && text.length < 400;
         node = walker.nextNode()) {
      if (skip >= node.length) { skip -= node.length; continue; }
      // A place inside a word starts with the next one.
      if (!text && skip > 0) partial = /\S/.test(node.data.charAt(skip - 1));
      text += node.data.substring(skip) + ' ';
      skip = 0;
    }
    const all = text.split(/\s+/).filter(function (w) { return w.length > 0; });
    if (partial && /^\S/.test(text)) all.shift();
    return all.slice(0, words).join(' ');
  }

  // Finds `text` after the selection (from the start of the document when nothing is
  // selected), ignoring letter case, and selects it; false when it is not there.
  function findAfterSelection(doc, win, g, text) {
    const selection = win.getSelection();
    const saved = selection.rangeCount ? selection.getRangeAt(0).cloneRange() : null;
    if (saved) selection.collapseToEnd();
    else if (doc.body) selection.collapse(doc.body, 0);
    else return false;
    if (!win.find(text, false, false, false, false, false, false)) {
      selection.removeAllRanges();
      if (saved) selection.addRange(saved);
      return false;
    }
    return true;
  }

  window.pagolin = {
    layout: layout,
    pageCount: pageCount,
    showPage: showPage,
    pageOfElement: pageOfElement,
    pageOfSelection: pageOfSelection,
    placeOfPage: placeOfPage,
    pageOfPlace: pageOfPlace,
    findAfterSelection: findAfterSelection,
    applyTheme: applyTheme,
    wordsAtPlace: wordsAtPlace,
    zoomAt: zoomAt,
  };
})();
